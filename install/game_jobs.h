#pragma once
// Each game's one job slot: the download and update of its port from the releases, and the install of its data
// from the user's own copy. Starters and PollJobs run on the interface thread; the job bodies run on the slot's
// task and touch only their own copies, the task, and (for a download) the slot's `check` and `report`.
#include <cstdint>
#include <string>

#include "core/hub_config.h"
#include "core/task.h"
#include "update/updater_config.h"
#include "install/install_state.h"

namespace qst::hub {

// Values of GameJobs::kind.
inline constexpr int kJobNone = 0;
inline constexpr int kJobDownload = 1;
inline constexpr int kJobInstall = 3;

struct GameJobs {
  int kind = kJobNone;            // what the task is or was doing
  std::string message;            // the outcome shown to the user; cleared by every starter
  bool error = false;             // the message reports a failure
  bool automatic = false;         // started by the automatic update at start-up
  std::string installed_version;  // InstalledVersion when the download started; "" when not installed
  UpdateCheckResult check;        // written by the download job, read after Task::Finish
  UpdateReport report;            // written by the download job, read after Task::Finish
  Task task;
};

// Each starter does nothing at all while the slot's task runs.
// Fetches and installs the newest release of the game's port.
void StartDownload(const GameInfo& game, GameJobs& jobs, bool automatic);
// Copies the files of an Xbox 360 disc image into the game's data folder.
void StartDiscInstall(const GameInfo& game, const std::string& path, GameJobs& jobs);
// Copies an Xbox 360 package file, or a folder the game was extracted to, found at or below `path`.
void StartPackageInstall(const GameInfo& game, const std::string& path, GameJobs& jobs);
// Copies a PlayStation disc image (a .cue, or a lone .bin, .iso or .img) into the game's data folder.
void StartPsxDiscInstall(const GameInfo& game, const std::string& path, GameJobs& jobs);
// The install that suits the game's kind of copy.
void StartInstallFromSource(const GameInfo& game, const std::string& path, GameJobs& jobs);

// Collects an ended job and turns its outcome into `message` and `error`; true exactly when a job ended here.
bool PollJobs(const GameInfo& game, GameJobs& jobs);

// Everything one check and update of the game's port needs.
UpdaterConfig MakeUpdaterConfig(const GameInfo& game);

// The download job's body: the release check into jobs->check, then the update into jobs->report.
std::string RunDownload(Task& task, const UpdaterConfig& config, GameJobs* jobs);

// A readable name for an Xbox 360 title id: a catalogue game's title, or the id in hexadecimal.
std::string DescribeTitleId(std::uint32_t title_id, bool package);

// For the pages that show a slot: the job is running; a running download can be cancelled (an install cannot
// be, from there); CancelDownload sets the cancel flag of a running download and nothing else.
bool IsJobRunning(const GameJobs& jobs);
bool IsDownloadRunning(const GameJobs& jobs);
void CancelDownload(GameJobs& jobs);

}  // namespace qst::hub
