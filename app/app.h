#pragma once
// The launcher's whole interface state: views, games, settings, icons and the started game. Lives on the
// interface thread; RunLauncher constructs it, calls Init once, Frame once per drawn frame, Shutdown after the
// loop and then destroys it.
#include <memory>
#include <string>
#include <vector>

#include "app/game_state.h"
#include "app/launcher_options.h"
#include "app/toml_settings.h"
#include "app/ui_fonts.h"
#include "app/textures.h"
#include "platform/process.h"
#include "update/updater_config.h"

struct SDL_Window;

namespace qst {
class SettingsStore;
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

// The frame's clear colour (RGBA, 0..1).
struct Rgba {
  float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;
};

class App {
 public:
  App(LauncherOptions options, CreateTextureFn create_texture, SDL_Window* window);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  void Init();
  // Draws one frame; false ends the frame loop.
  bool Frame();
  // Before the toolkit and the window go away: stops every worker and frees every texture.
  void Shutdown();

  void OpenHome(int row);
  void OpenGamePage(int index);
  void OpenGameSettings(int index, const char* section);
  void OpenInstallScreen(int index);
  void OpenLauncherSettings();
  void OpenProjects();

  void RefreshInstallStates();
  void Toast(const std::string& text, bool error);
  Rgba ClearColor() const;
  bool IsGameRunning() const;
  // n x n white pixels whose alpha is the mask, uploaded through create_texture.
  Texture MakeIconTexture(const unsigned char* mask, int n);
  // A file dropped on the window: used only while the install screen is shown.
  void OnFileDropped(const std::string& path);
  void PollSavesTask(int index);
  // Collects the launcher's own check and update, starts the automatic update and restarts into it.
  void PollSelfUpdate();
  // Watches the started game's process (app_play.cpp): once it has ended, the launcher comes back (or a
  // --test-play run ends) and what the port may have changed is read again; then collects every game's ended
  // job. Called every frame and while the window is minimised.
  void WatchGameProcess();

  // Playing a game (app_play.cpp). The game's main button: its label and its action (download, install
  // screen or Play) by the game's job and install state.
  std::string PrimaryLabel(int index) const;
  void PrimaryAction(int index);
  // Shows the one-time note on how to come back to the launcher, then starts the game.
  void Play(int index);
  // True when the port's process was created.
  bool StartGame(int index);
  bool LaunchProcess(const std::string& exe, const std::string& working_folder,
                     const std::vector<std::string>& arguments, const std::string& name, int running_index);
  // Starts the catalogue's second port (the projects page's Play button).
  bool PlayOtherPort();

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
  // PENDING(art cache): `art`.
  // PENDING(projects): `projects`.
  Texture picture;  // the record's built-in picture, zero until decoded
  // PENDING(PC searches): `disc_search` and `xbox_search`.
  UiFonts fonts;  // loaded at 18 pixels
  UpdaterConfig self_update;  // the launcher's own releases, filled by Init
  UpdatesState updates;       // the launcher's own check and update, on one task
  // PENDING(settings pages): `settings_page`.
  Texture community_icon;
  Texture steam_icon;
  // PENDING(Steam): `steam`.
  bool self_update_started = false;  // the automatic self-update was started in this run
  std::unique_ptr<plat::Process> game_process;  // the started game; null when none runs
  int running_game = -1;  // a game index, 100 for the catalogue's second port, -1 none

 private:
  bool ValidGame(int index) const;
  void ApplyTestSwitches();
  void ChooseFirstView();
  void FreeTextures();
  bool FinishTestRun(int index, const char* file_name);
  // The launcher's own update (app_self_update.cpp): its configuration and the clean-up of an earlier
  // update's leftovers, and the check at start.
  void InitSelfUpdate();
  void StartSelfUpdateCheck();
  // The game jobs of the App (app_jobs.cpp): the automatic update at start, and the collection of every
  // game's ended job with its toast.
  void StartAutomaticUpdates();
  void CollectGameJobs();
};

}  // namespace qst::hub
