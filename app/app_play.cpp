// The road from a game's main button to a running port and back: the button's label and action, the one-time
// note on how to come back, the port's command line and process, and the watch that brings the launcher back
// when the port ends.
#include <SDL.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "app/app.h"
#include "core/hub_config.h"
#include "core/install_layout.h"
#include "install/install_state.h"
#include "core/psx_port_settings.h"
#include "core/settings_store.h"
#include "core/sounds.h"
#include "install/disc_txt.h"
#include "install/game_jobs.h"
#include "install/psx_disc_serial.h"
#include "platform/process.h"
#include "ui/modal.h"
#include "update/projects.h"

namespace qst::hub {
namespace {

constexpr double kStaleBackups = -10.0;
constexpr const char* kReturnNoteSeen = "return_note_seen";
constexpr const char* kOtherPortName = "Gorlath Diroduredi";

}  // namespace

std::string App::PrimaryLabel(int index) const {
  if (ValidGame(index) && IsJobRunning(games[index]->jobs)) return "Please wait";
  if (ValidGame(index) && index == running_game) return "Playing";
  const bool known = index >= 0 && index < static_cast<int>(install_states.size());
  return known && install_states[index] != kNotInstalled ? "Play" : "Download";
}

void App::PrimaryAction(int index) {
  if (!ValidGame(index)) return;
  GameJobs& jobs = games[index]->jobs;
  if (IsJobRunning(jobs)) {
    Toast("Please wait until " + jobs.task.Status() + " finishes.", false);
    return;
  }
  const int state = index < static_cast<int>(install_states.size()) ? install_states[index] : kNotInstalled;
  if (state == kNotInstalled) {
    StartDownload(Games()[index], jobs, /*automatic=*/false);
  } else if (state == kNeedsGameData) {
    OpenInstallScreen(index);
  } else {
    Play(index);
  }
}

void App::Play(int index) {
  if (!ValidGame(index)) return;
  const GameInfo& info = Games()[index];
  const bool port_has_own_return = info.source_kind == kPlayStationSource || !GetHubConfig().launcher_argument.empty();
  if (!port_has_own_return || !settings || settings->GetBool(kReturnNoteSeen, false)) {
    StartGame(index);
    return;
  }
  dash::ShowChoice(
      "Coming back here",
      "To come back to the launcher while you play, hold Back and Start together on the controller for a second, "
      "or hold Esc on the keyboard.",
      "Play", [this, index] { StartGame(index); },
      "Play, and don't show this again",
      [this, index] {
        settings->SetBool(kReturnNoteSeen, true);
        settings->Save();
        StartGame(index);
      });
}

bool App::StartGame(int index) {
  if (!ValidGame(index)) return false;
  const GameInfo& info = Games()[index];
  GameState& state = *games[index];

  // One port at a time, and never while the game's own files are being replaced.
  if (game_process) {
    Toast(ValidGame(running_game) ? std::string(Games()[running_game].title) + " is already running."
                                  : std::string("A game is already running."),
          false);
    return false;
  }
  if (IsJobRunning(state.jobs)) {
    Toast("Please wait until the download finishes.", false);
    return false;
  }

  if (info.source_kind == kPlayStationSource) {
    const InstalledDisc installed = ReadDiscTxt(info);
    if (installed.disc == nullptr) {
      OpenInstallScreen(index);
      return false;
    }
    const std::string run_dir = PsxRunDir(info, *installed.disc);
    const std::string saves = SavesDir(info);
    std::error_code ignored;
    std::filesystem::create_directories(saves, ignored);  // the port reports a missing folder itself
    // The port still starts with the files it had: a settings file it cannot take is not worth a refused start.
    std::string problem;
    if (!WriteGameSettings(info, *state.settings, run_dir, &problem)) {
      Toast(problem.empty() ? "The game's settings could not be written; it starts with the ones it had."
                            : problem + " The game starts with the settings it had.",
            true);
    }
    const std::vector<std::string> arguments = {"--no-launcher", "--from-launcher", "--disc", installed.cue_path,
                                                "--memcard-dir", saves};
    return LaunchProcess(PsxExePath(info, *installed.disc), run_dir, arguments, info.title, index);
  }

  const HubConfig& hub = GetHubConfig();
  std::vector<std::string> arguments = {"--game_data_root=" + GameDataDir(info)};
  if (!hub.launcher_argument.empty()) arguments.push_back(hub.launcher_argument);
  // A test run keeps the port's saves and settings out of the user's own folders.
  if (options.test_play >= 0) arguments.push_back("--user_data_root=" + BaseDir() + "/test-userdata");
  if (hub.has_video_modes) {
    ApplyDisplayDefaults(*state.settings, info, 1920, 1080, /*only_if_unset=*/true);
  }
  return LaunchProcess(GameExePath(info), GameDir(info), arguments, info.title, index);
}

// The arguments go to the process layer as a vector, each one exactly as built: no shell and no command-line
// quoting lies between the launcher and the port.
bool App::LaunchProcess(const std::string& exe, const std::string& working_folder,
                        const std::vector<std::string>& arguments, const std::string& name, int running_index) {
  plat::ProcessSpec spec;
  spec.program = exe;
  spec.arguments = arguments;
  spec.working_dir = working_folder;
  auto process = std::make_unique<plat::Process>();
  std::string error;
  if (!process->Start(spec, &error)) {
    Toast(name + " could not be started.", true);
    return false;
  }
  PlayUiSound(kSoundGameStart, 1.0f);
  game_process = std::move(process);
  running_game = running_index;
  // The port has the screen to itself until it ends.
  if (window != nullptr) SDL_MinimizeWindow(window);
  return true;
}

void App::WatchGameProcess() {
  if (game_process) {
    int exit_code = 0;  // not used: how the port ended is its own business
    if (game_process->Poll(&exit_code)) {
      game_process.reset();
      if (ValidGame(running_game)) {
        // The port may have unlocked achievements and written saves: read both again when next asked for.
        games[running_game]->achievements.loaded = false;
        games[running_game]->backups_time = kStaleBackups;
      }
      running_game = -1;
      if (options.test_play >= 0) {
        quit = true;
      } else if (window != nullptr) {
        SDL_RestoreWindow(window);
        SDL_RaiseWindow(window);
      }
      RefreshInstallStates();
    }
  }

  // Every game's ended job becomes its message and a toast.
  CollectGameJobs();
}

bool App::PlayOtherPort() {
  if (game_process) {
    Toast("A game is already running.", false);
    return false;
  }
  return LaunchProcess(Projects::GorlathExePath(), Projects::GorlathDir(), {}, kOtherPortName, kSecondPortGame);
}

}  // namespace qst::hub
