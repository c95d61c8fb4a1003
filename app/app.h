#pragma once
// The launcher's whole interface state and what drives it: start-up, the frame, the workers, the launcher's own
// update and the started game. The screens see only its AppState part (ui/app_state.h). Lives on the interface
// thread; RunLauncher constructs it, calls Init once, Frame once per drawn frame, Shutdown after the loop and then
// destroys it.
#include <memory>
#include <string>
#include <vector>

#include "core/launcher_options.h"
#include "core/textures.h"
#include "integration/steam_flow.h"
#include "platform/process.h"
#include "ui/app_state.h"

struct SDL_Window;

namespace qst::hub {

// The frame's clear colour (RGBA, 0..1).
struct Rgba {
  float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;
};

class App final : public AppState {
 public:
  App(LauncherOptions options, CreateTextureFn create_texture, SDL_Window* window);
  ~App() override;

  void Init();
  // Draws one frame; false ends the frame loop.
  bool Frame();
  // Before the toolkit and the window go away: stops every worker and frees every texture.
  void Shutdown();

  Rgba ClearColor() const;
  // True once nothing the background workers show will change any more until the user acts. A screenshot waits
  // for it, so that what it shows does not depend on how fast a worker was.
  bool ScreenshotReady() const;
  // A search of the PC runs: what the install screen lists may still grow.
  bool SearchesRunning() const;
  bool IsGameRunning() const override;
  void ApplyFullscreen(bool on) override;
  // n x n white pixels whose alpha is the mask, uploaded through create_texture.
  Texture MakeIconTexture(const unsigned char* mask, int n);
  // A file dropped on the window: used only while the install screen is shown.
  void OnFileDropped(const std::string& path);
  void PollSavesTask(int index);
  // Shows, once for each settings file too large to read whole, that its saves are refused.
  void TellSettingsRefusals();
  // Collects the launcher's own check and update, starts the automatic update and restarts into it.
  void PollSelfUpdate();
  // The settings page's part of the launcher's own update (app_self_update.cpp).
  void CheckLauncherUpdate() override;
  void InstallLauncherUpdate() override;
  void RestartLauncher() override;
  // Watches the started game's process (app_play.cpp): once it has ended, the launcher comes back (or a
  // --test-play run ends) and what the port may have changed is read again; then collects every game's ended
  // job. Called every frame and while the window is minimised.
  void WatchGameProcess();

  // Playing a game (app_play.cpp). The game's main button: its label and its action (download, install
  // screen or Play) by the game's job and install state.
  std::string PrimaryLabel(int index) const override;
  void PrimaryAction(int index) override;
  // Shows the one-time note on how to come back to the launcher, then starts the game.
  void Play(int index);
  // True when the port's process was created.
  bool StartGame(int index);
  bool LaunchProcess(const std::string& exe, const std::string& working_folder,
                     const std::vector<std::string>& arguments, const std::string& name, int running_index);
  // Starts the catalogue's second port (the projects page's Play button).
  bool PlayOtherPort() override;

  // Adding the collection to Steam (app_steam.cpp). The probe at start, with a fresh shared state.
  void StartSteamProbe();
  void SteamPressed() override;
  // The question's confirm action: a run on its own thread.
  void StartAddToSteam();
  // Shows a finished run's outcome once, as a toast; every frame.
  void PollSteamResult();

  bool self_update_started = false;  // the automatic self-update was started in this run
  // The launcher's update in hand was asked for on the settings page, its check or its install: what it finds is
  // offered there, not installed by itself, and what it installs is not restarted into by itself.
  bool update_by_user = false;
  std::unique_ptr<plat::Process> game_process;  // the started game; null when none runs
  SteamControl steam_control;  // the Steam client and clock that the button and its runs use
  SteamThreads steam_threads;  // the probe and the run, waited for when the App goes

 private:
  void ApplyTestSwitches();
  void ChooseFirstView();
  void FreeTextures();
  void LoadPicture();
  bool FinishTestRun(int index, const char* file_name);
  // The launcher's own update (app_self_update.cpp): its configuration and the clean-up of an earlier
  // update's leftovers, and the check at start.
  void InitSelfUpdate();
  void StartSelfUpdateCheck();
  // Downloads and installs the release the last check found, on the update task; restarts nothing.
  void StartSelfUpdateJob();
  // The game jobs of the App (app_jobs.cpp): the automatic update at start, and the collection of every
  // game's ended job with its toast.
  void StartAutomaticUpdates();
  void CollectGameJobs();
};

}  // namespace qst::hub
