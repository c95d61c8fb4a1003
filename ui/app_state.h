#pragma once
// What the screens share with the App: the state they draw and the view switches they ask for. The App
// (app/app.h) is built on it and adds start-up, the frame, the workers and the started game; a screen sees only
// this part, so the screens never depend on the layer that drives them. Interface thread only.
#include <memory>
#include <string>
#include <vector>

#include "core/launcher_options.h"
#include "core/textures.h"
#include "core/ui_fonts.h"
#include "install/disc_image_search.h"
#include "install/xbox_source_search.h"
#include "ui/game_state.h"
#include "update/art_cache.h"
#include "update/projects.h"
#include "update/updater_config.h"

struct SDL_Window;

namespace qst {
class SettingsStore;
struct SteamState;
}

namespace qst::hub {

// The screen that App::Frame draws.
enum class View : int {
  Home = 0,
  GamePage = 1,
  GameSettings = 2,
  Install = 3,
  LauncherSettings = 4,
  Projects = 5,
};

// `running_game` of the catalogue's second port, which is no game of the record.
inline constexpr int kSecondPortGame = 100;

class AppState {
 public:
  AppState(LauncherOptions options, CreateTextureFn create_texture, SDL_Window* window);
  virtual ~AppState();
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  // View switches. Each ignores a game index that is out of range.
  void OpenHome(int row);  // row >= 0 focuses that game's card, -2 the projects card; others keep the focus
  void OpenGamePage(int index);
  void OpenGameSettings(int index, const char* section);
  void OpenInstallScreen(int index);
  void OpenLauncherSettings();
  void OpenProjects();

  // Reads every game's install state and installed version again.
  void RefreshInstallStates();
  // The game's achievements, loaded first when they are not and the game is ready to play.
  GameAchievements& Achievements(int index);
  // The game's backups, newest first, listed again when the list is older than 3 seconds or was marked stale.
  const std::vector<BackupEntry>& Backups(int index);
  // Why the game's saves or install folder must not be changed now, "" when they may (save_backups.h).
  std::string SavesChangeRefusal(int index) const;
  void Toast(const std::string& text, bool error);
  bool ValidGame(int index) const;

  // What only the App can do: the game's main button (download, install screen or Play) and whether a started
  // game still runs.
  virtual std::string PrimaryLabel(int index) const = 0;
  virtual void PrimaryAction(int index) = 0;
  virtual bool IsGameRunning() const = 0;
  // The home screen's Steam button: opens Steam's library, says that Steam wasn't found, or asks whether to add
  // the collection. Does nothing before the probe at start has answered or while a run is under way.
  virtual void SteamPressed() = 0;
  // The launcher's own window and update, for its settings page: full screen on or off (nothing when the window
  // is in that form already); a check for a newer launcher whose find is offered, never installed by itself; the
  // install of the release the last check found, which restarts nothing; and the restart into an installed
  // update, which ends this run or leaves the reason in the update message.
  virtual void ApplyFullscreen(bool on) = 0;
  virtual void CheckLauncherUpdate() = 0;
  virtual void InstallLauncherUpdate() = 0;
  virtual void RestartLauncher() = 0;
  // Starts the catalogue's second port (the projects page's Play); false when it did not start.
  virtual bool PlayOtherPort() = 0;

  // Fields, public in the manner of the toolkit's own state records.
  LauncherOptions options;
  CreateTextureFn create_texture = nullptr;
  SDL_Window* window = nullptr;
  View view = View::Home;
  View previous_view = View::Home;  // a difference from `view` starts the page transition
  int game = 0;                     // the selected game
  bool quit = false;                // ends the frame loop
  std::vector<int> install_states;  // 0, 1 or 2 per game
  // The installed port's version per game, "" when none: read with the states, not by every frame that shows it.
  std::vector<std::string> installed_versions;
  std::vector<std::unique_ptr<GameState>> games;  // same index as Games()
  std::unique_ptr<SettingsStore> settings;        // the launcher's own settings file
  std::unique_ptr<ArtCache> art;  // every game's pictures; made by Init
  std::unique_ptr<Projects> projects;  // the catalogue's information and the second port's install; made by Init
  Texture picture;  // the record's built-in picture, zero until decoded
  // The searches of the PC for the user's copies, started by the install screen; the App's destructor stops them.
  DiscImageSearch disc_search;
  XboxSourceSearch xbox_search;
  UiFonts fonts;  // loaded at 18 pixels
  UpdaterConfig self_update;  // the launcher's own releases, filled by Init
  UpdatesState updates;       // the launcher's own check and update, on one task
  SectionsPageState settings_page;  // the launcher's settings page
  Texture community_icon;
  Texture steam_icon;
  std::shared_ptr<SteamState> steam;  // shared with the Steam threads; null until the probe starts
  int running_game = -1;  // a game index, kSecondPortGame for the catalogue's second port, -1 none
};

}  // namespace qst::hub
