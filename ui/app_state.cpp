#include "ui/app_state.h"

#include <imgui.h>

#include <utility>

#include "core/hub_config.h"
#include "core/settings_store.h"
#include "install/game_jobs.h"
#include "install/install_state.h"
#include "integration/achievements.h"
#include "integration/save_backups.h"
#include "ui/dash.h"
#include "ui/game_page.h"
#include "ui/game_settings.h"
#include "ui/home_screen.h"

namespace qst::hub {
namespace {

// A backup list older than this is read again: a backup made outside the launcher shows up soon enough.
constexpr double kBackupsRefreshSeconds = 3.0;

}  // namespace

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
  games[index]->achievements.loaded = false;  // and unlocked achievements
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
      // Installed or removed: what the achievements files say may have changed with it.
      games[i]->achievements.loaded = false;
      install_states[i] = state;
    }
  }
}

GameAchievements& AppState::Achievements(int index) {
  static GameAchievements none;  // what an index that is no game has
  if (!ValidGame(index)) return none;
  GameAchievements& achievements = games[index]->achievements;
  const bool ready = index < static_cast<int>(install_states.size()) && install_states[index] == kReadyToPlay;
  if (!achievements.loaded && ready) LoadAchievements(Games()[index], achievements, create_texture);
  return achievements;
}

const std::vector<BackupEntry>& AppState::Backups(int index) {
  static const std::vector<BackupEntry> none;
  if (!ValidGame(index)) return none;
  GameState& state = *games[index];
  const double now = ImGui::GetTime();
  if (now - state.backups_time > kBackupsRefreshSeconds) {
    state.backups = ListBackups(Games()[index]);
    state.backups_time = now;
  }
  return state.backups;
}

std::string AppState::SavesChangeRefusal(int index) const {
  if (!ValidGame(index)) return "";
  const bool game_running = IsGameRunning() && running_game == index;
  return hub::SavesChangeRefusal(game_running, IsJobRunning(games[index]->jobs));
}

void AppState::Toast(const std::string& text, bool error) { dash::ShowToast(text, error); }

}  // namespace qst::hub
