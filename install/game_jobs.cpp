/*
 * Runs one background job per game slot and turns its outcome into a sentence for the user. A
 * starter returns at once while the slot's task runs; otherwise it resets the slot, gathers the
 * job's inputs on the calling thread and hands them to the task in a lambda. A download also
 * writes `check` and `report` into the slot. PollJobs must be called afterwards to collect the
 * ended task, and it picks its wording from the kind, those two records and the version noted at
 * the start.
 */
#include "install/game_jobs.h"

#include <cstdio>
#include <filesystem>
#include <utility>

#include "core/file_helpers.h"
#include "core/hub_config.h"
#include "core/install_layout.h"
#include "install/install_state.h"
#include "update/updater_config.h"
#include "install/psx_disc_install.h"
#include "install/xbox_install.h"
#include "update/release_check.h"
#include "update/run_update.h"
#include "platform/platform_names.h"

namespace qst::hub {
namespace {


// What a PlayStation port keeps in each region's folder and an update must leave alone.
constexpr const char* kPsxRegionKeeps[] = {
    "settings.toml", "input.ini", "keybinds.ini", "overlay_captures.json", "overlay_captures.json.d", "cache",
    "saves",
};

// The start that every install starter shares; the slot must not be running.
void StartInstall(GameJobs& jobs, const char* label, Task::Job body) {
  // Set before the task starts: IsDownloadRunning takes every kind but kJobInstall for a download,
  // so a kind still at kJobNone would let CancelDownload stop an install.
  jobs.kind = kJobInstall;
  jobs.message.clear();
  jobs.error = false;
  jobs.task.Start(label, std::move(body));
}

}  // namespace

bool IsJobRunning(const GameJobs& jobs) { return jobs.task.state.load() == Task::kRunning; }

bool IsDownloadRunning(const GameJobs& jobs) { return IsJobRunning(jobs) && jobs.kind != kJobInstall; }

void CancelDownload(GameJobs& jobs) {
  if (IsDownloadRunning(jobs)) jobs.task.cancel.store(true);
}

UpdaterConfig MakeUpdaterConfig(const GameInfo& game) {
  const HubConfig& hub = GetHubConfig();
  UpdaterConfig config;
  if (!ReleaseServerOverride.empty()) config.api_base = ReleaseServerOverride;
  config.repo = hub.repo;
  config.tag_prefix = hub.release_tag_prefix;
  config.asset_glob = plat::ReleaseAssetGlob(game.stem);
  config.current_version = InstalledVersion(game);
  // Without a readable manifest the check compares against 0.0.0, while StartDownload keeps the
  // empty string, which PollJobs needs to tell a first download from an update.
  if (config.current_version.empty()) config.current_version = "0.0.0";
  config.game_folder = GameDir(game);
  config.program_file = game.exe;
  config.protected_paths = {"game", std::string(game.id) + ".toml", "logs", "fpe.log"};
  if (game.source_kind == kPlayStationSource) {
    // The program lives in each region's folder, so there is no one program file to look for.
    config.program_file.clear();
    // Each disc adds seven paths under its region key: with the keys "us" and "eu" the list grows
    // from 4 entries to 18, among them us/saves and eu/saves.
    for (const DiscInfo& disc : game.discs) {
      for (const char* keep : kPsxRegionKeeps) {
        config.protected_paths.push_back(std::string(disc.region_key) + "/" + keep);
      }
    }
  }
  // The game's id keeps the downloads of two games, which can run at once in separate slots, out
  // of each other's folder.
  config.temp_dir = BaseDir() + "/cache/downloads/" + game.id;
  config.state_file = GameDir(game) + "/update-state.txt";
  return config;
}

std::string RunDownload(Task& task, const UpdaterConfig& config, GameJobs* jobs) {
  // The folder may be new; when it cannot be made, the install says so in its own words.
  std::error_code ignored;
  std::filesystem::create_directories(PathFromUtf8(config.game_folder), ignored);

  std::string error = RunUpdateCheck(task, config, "stable", false, &jobs->check);
  if (!error.empty()) return error;
  // Also counts as success, so PollJobs tells it from a finished update by `report.installed`.
  if (!jobs->check.release) return "";  // nothing to install; the check's message says why

  const ReleaseInfo& release = *jobs->check.release;
  task.SetStatus("Downloading version " + release.version);
  return RunUpdate(task, config, release, &jobs->report);
}

void StartDownload(const GameInfo& game, GameJobs& jobs, bool automatic) {
  if (IsJobRunning(jobs)) return;
  jobs.automatic = automatic;
  jobs.kind = kJobDownload;
  jobs.message.clear();
  jobs.error = false;
  // Cleared so that PollJobs can't word this run's outcome from the release or report of the run
  // before.
  jobs.check = UpdateCheckResult{};
  jobs.report = UpdateReport{};
  // Noted now because a successful update changes what InstalledVersion reads.
  jobs.installed_version = InstalledVersion(game);
  GameJobs* slot = &jobs;
  // The configuration is built here and moves into the job by value; the slot goes in as a
  // pointer, so it must stay in place until the task has ended.
  jobs.task.Start(std::string("Downloading ") + game.title,
                  [config = MakeUpdaterConfig(game), slot](Task& task) { return RunDownload(task, config, slot); });
}

void StartDiscInstall(const GameInfo& game, const std::string& path, GameJobs& jobs) {
  if (IsJobRunning(jobs)) return;
  StartInstall(jobs, "Checking the disc image",
               [job = MakeXboxInstallJob(game, path)](Task& task) { return RunDiscInstall(task, job); });
}

void StartPackageInstall(const GameInfo& game, const std::string& path, GameJobs& jobs) {
  if (IsJobRunning(jobs)) return;
  StartInstall(jobs, "Looking at your copy of the game",
               [job = MakeXboxInstallJob(game, path)](Task& task) { return RunPackageInstall(task, job); });
}

void StartPsxDiscInstall(const GameInfo& game, const std::string& path, GameJobs& jobs) {
  if (IsJobRunning(jobs)) return;
  // The record's rows live for the whole run, so the job may keep a reference to them.
  const GameInfo* info = &game;
  StartInstall(jobs, "Checking the disc image", [info, path, destination = GameDataDir(game)](Task& task) {
    return RunPsxDiscInstall(task, *info, path, destination);
  });
}

void StartInstallFromSource(const GameInfo& game, const std::string& path, GameJobs& jobs) {
  if (IsJobRunning(jobs)) return;
  if (game.source_kind == kPlayStationSource) {
    StartPsxDiscInstall(game, path, jobs);
  } else if (game.source_kind == kXboxPackageSource) {
    StartPackageInstall(game, path, jobs);
  } else {
    StartDiscInstall(game, path, jobs);
  }
}

bool PollJobs(const GameInfo& game, GameJobs& jobs) {
  std::string result;
  const int end = jobs.task.Finish(&result);
  if (end == 0) return false;

  // Kept in a local because the slot's kind is reset before the message is chosen.
  const int kind = jobs.kind;
  jobs.kind = kJobNone;
  if (end == Task::kCancelled) {
    jobs.message = "Cancelled.";
    jobs.error = false;
  } else if (end == Task::kFailed) {
    jobs.message = result.empty() ? std::string("Something went wrong.") : result;
    jobs.error = true;
  } else {
    jobs.error = false;
    const std::string title = game.title;
    if (kind == kJobDownload) {
      if (jobs.report.installed) {
        const std::string version = InstalledVersion(game);
        // With 1.2.0 now installed, an empty earlier version gives "version 1.2.0 is downloaded."
        // and an earlier 1.1.0 gives "is updated to version 1.2.0."
        jobs.message = jobs.installed_version.empty() ? title + " version " + version + " is downloaded."
                                                      : title + " is updated to version " + version + ".";
      } else {
        jobs.message = jobs.check.message.empty() ? std::string("No release is out yet.") : jobs.check.message;
      }
    } else if (kind == kJobInstall) {
      jobs.message = "Installed. Your copy of " + title + " is ready to play.";
    }
  }
  return true;
}

std::string DescribeTitleId(std::uint32_t title_id, bool package) {
  for (const GameInfo& game : Games()) {
    if (game.xbox_title_id != title_id) continue;
    return package ? std::string(game.title) : std::string("the Xbox 360 disc of ") + game.title;
  }
  // Eight digits and the terminating null; a short id is padded with zeros, so 0x1A2B reads
  // 00001A2B.
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(title_id));
  return package ? std::string("another game (title ID ") + hex + ")"
                 : std::string("an Xbox 360 disc of another game (title ID ") + hex + ")";
}

}  // namespace qst::hub
