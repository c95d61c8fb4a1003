// The second port of the catalogue: where it lives, its updater configuration, and its install job.
#include <filesystem>
#include <system_error>

#include "core/file_helpers.h"
#include "core/install_layout.h"
#include "platform/platform_names.h"
#include "update/projects.h"
#include "update/release_check.h"
#include "update/run_update.h"

namespace qst::hub {
namespace {

constexpr const char* kTitle = "Gorlath Diroduredi";
constexpr const char* kStem = "gorlath";
constexpr const char* kRepository = "Quarrystone/gorlath-recompiled";

}  // namespace

std::string Projects::GorlathDir() { return BaseDir() + "/games/" + kStem; }

std::string Projects::GorlathExePath() { return GorlathDir() + "/" + plat::ProgramFileName(kStem); }

bool Projects::IsGorlathInstalled() {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(PathFromUtf8(GorlathExePath()), ec));
}

UpdaterConfig GorlathUpdaterConfig() {
  UpdaterConfig config;
  config.repo = kRepository;
  // Any release is newer: the second port keeps no version of its own that the launcher reads.
  config.current_version = "0.0.0";
  config.asset_glob = plat::ReleaseAssetGlob(kStem);
  config.game_folder = Projects::GorlathDir();
  config.program_file = plat::ProgramFileName(kStem);
  config.manifest_name = "gl-files.txt";
  config.retired_name = "gl-retired.txt";
  // What the port and its own launcher keep in its folder.
  config.protected_paths = {"game", std::string(kStem) + ".toml", "logs", "cache", "saves", "sounds"};
  config.temp_dir = BaseDir() + "/cache/downloads/" + kStem;
  if (!ReleaseServerOverride.empty()) config.api_base = ReleaseServerOverride;
  return config;
}

std::string GorlathInstallJob(Task& task, const UpdaterConfig& config, UpdateCheckResult* check,
                              UpdateReport* report) {
  // 1. The folder may be new; when it cannot be made, the install says so in its own words.
  std::error_code ignored;
  std::filesystem::create_directories(PathFromUtf8(config.game_folder), ignored);

  // 2. The newest stable release.
  std::string error = RunUpdateCheck(task, config, "stable", false, check);
  if (!error.empty()) return error;

  // 3-4. Its install, or the reason there is none.
  if (!check->release) return std::string("No release of ") + kTitle + " was found.";
  const ReleaseInfo& release = *check->release;
  task.SetStatus(std::string("Downloading ") + kTitle + " " + release.version);
  return RunUpdate(task, config, release, report);
}

void Projects::StartGorlathInstall() {
  if (install_task.state.load() == Task::kRunning) return;
  check = UpdateCheckResult{};
  report = UpdateReport{};
  install_task.Start(std::string("Downloading ") + kTitle,
                     [config = GorlathUpdaterConfig(), this](Task& task) {
                       return GorlathInstallJob(task, config, &check, &report);
                     });
}

std::string Projects::InstallStatusText() {
  std::string result;
  switch (install_task.Finish(&result)) {
    case Task::kDone:
      install_failed = false;
      return std::string(kTitle) + " " + (check.release ? check.release->version : std::string()) +
             " is installed. Its own launcher asks for your disc when it first starts.";
    case Task::kFailed:
      install_failed = true;
      return result.empty() ? std::string(kTitle) + " could not be installed." : result;
    case Task::kCancelled:
      install_failed = false;
      return "Cancelled.";
    default:
      return "";
  }
}

}  // namespace qst::hub
