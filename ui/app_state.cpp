#include "ui/app_state.h"

#include <utility>

#include "core/hub_config.h"
#include "core/settings_store.h"
#include "install/install_state.h"
#include "ui/dash.h"
#include "ui/game_page.h"
#include "ui/game_settings.h"
#include "ui/home_screen.h"

namespace qst::hub {

AppState::AppState(LauncherOptions options_in, CreateTextureFn create_texture_in, SDL_Window* window_in)
    : options(std::move(options_in)), create_texture(create_texture_in), window(window_in) {}

AppState::~AppState() = default;

bool AppState::ValidGame(int index) const { return index >= 0 && index < static_cast<int>(games.size()); }

void AppState::OpenHome(int row) {
  RefreshInstallStates();
  if (row >= 0) {
    FocusHomeGame(row);
  } else if (row == -2) {
    FocusHomeProjectsCard();
  }
  view = View::Home;
}

void AppState::OpenGamePage(int index) {
  if (!ValidGame(index)) return;
  game = index;
  RefreshInstallStates();
  ResetGamePageFocus();
  view = View::GamePage;
}

void AppState::OpenGameSettings(int index, const char* section) {
  if (!ValidGame(index)) return;
  game = index;
  games[index]->settings->Load();  // the port may have changed it since
  // PENDING(achievements): mark the game's achievements not loaded.
  // Opened at a named section, the page shows that section's rows with the focus on them.
  SectionsPageState& page = games[index]->settings_page;
  page.rows_focused = false;
  const int found = FindSection(*this, index, section);
  if (found >= 0) {
    page.selected = found;
    page.rows_focused = true;
  }
  view = View::GameSettings;
}

void AppState::OpenInstallScreen(int index) {
  if (!ValidGame(index)) return;
  game = index;
  view = View::Install;
}

void AppState::OpenLauncherSettings() {
  settings_page.rows_focused = false;  // the section chosen last stays chosen
  view = View::LauncherSettings;
}

void AppState::OpenProjects() { view = View::Projects; }

void AppState::RefreshInstallStates() {
  install_states.resize(games.size(), kNotInstalled);
  installed_versions.resize(games.size());
  for (std::size_t i = 0; i < games.size(); ++i) {
    installed_versions[i] = InstalledVersion(Games()[i]);
    const int state = InstallState(Games()[i]);
    if (state != install_states[i]) {
      // PENDING(achievements): a game whose state changed gets its achievements marked not loaded.
      install_states[i] = state;
    }
  }
}

void AppState::Toast(const std::string& text, bool error) { dash::ShowToast(text, error); }

}  // namespace qst::hub
