// The launcher's own update: its configuration, the clean-up at start, the check at start, the automatic
// download, install and restart that ask the user nothing, and the check, install and restart that the settings
// page asks for.
#include "app/app.h"

#include "core/hub_config.h"
#include "core/install_layout.h"
#include "app/command_line.h"
#include "core/settings_store.h"
#include "ui/modal.h"
#include "update/cleanup_old_files.h"
#include "update/release_check.h"
#include "update/restart_self.h"
#include "update/run_update.h"
#include "platform/platform_names.h"

namespace qst::hub {
namespace {

constexpr const char* kCannotRestart = "Could not restart by itself. Close the launcher and start it again.";

}  // namespace

void App::InitSelfUpdate() {
  const HubConfig& hub = GetHubConfig();
  self_update = UpdaterConfig{};
  self_update.repo = hub.repo;
  self_update.asset_glob = plat::ReleaseAssetGlob(hub.app_name);
  self_update.tag_prefix = hub.release_tag_prefix;
  self_update.current_version = hub.version;
  self_update.game_folder = BaseDir();
  self_update.program_file = plat::ProgramFileName(hub.exe_stem);
  // The games, the backups, the caches and the launcher's own settings live beside the program and are
  // never the release's to replace.
  self_update.protected_paths = {"games", "save-backups", "cache", hub.id + ".txt"};
  self_update.state_file = BaseDir() + "/update-state.txt";
  if (!ReleaseServerOverride.empty()) self_update.api_base = ReleaseServerOverride;

  // What an earlier self-update left behind: the old program, old copies, or a half-done install.
  CleanupOldFiles(self_update);
}

void App::StartSelfUpdateCheck() {
  if (settings && settings->GetBool("update_check", true)) StartUpdateCheck(updates, self_update, "stable", false);
}

void App::PollSelfUpdate() {
  // 1. A check or an update ended.
  std::string result;
  const int end = updates.task.Finish(&result);
  if (end != 0) {
    if (updates.checking) {
      updates.checking = false;
      if (end == Task::kDone) {
        updates.message = updates.check.message;
      } else {
        updates.message = result.empty() ? "Cancelled." : result;
      }
    } else if (updates.updating) {
      updates.updating = false;
      updates.installed = updates.report.installed;
      if (updates.installed) {
        updates.message = updates.report.message;
        updates.check.release.reset();  // not offered again
      } else {
        updates.message = result.empty() ? "Cancelled." : result;
      }
    }
  }

  // 2. The automatic update, only while the user lets the launcher look for updates.
  if (!settings || !settings->GetBool("update_check", true)) return;

  // Start: a newer release found by the check at start is downloaded and installed at once. What a check from
  // the settings page found is offered there instead.
  if (!self_update_started && !update_by_user && updates.CanUpdate()) {
    self_update_started = true;
    StartSelfUpdateJob();
  }

  // Restart: only once nothing the user is doing would be cut off.
  if (updates.installed && self_update_started && !update_by_user) {
    if (IsGameRunning() || dash::IsModalOpen()) return;
    for (const auto& state : games) {
      if (state->jobs.task.state.load() == Task::kRunning) return;
    }
    RestartLauncher();
    self_update_started = false;
  }
}

void App::CheckLauncherUpdate() {
  update_by_user = true;
  StartUpdateCheck(updates, self_update, "stable", false);
}

void App::InstallLauncherUpdate() {
  if (!updates.CanUpdate()) return;
  update_by_user = true;
  StartSelfUpdateJob();
}

void App::StartSelfUpdateJob() {
  if (!updates.CanUpdate()) return;
  updates.updating = true;
  updates.message.clear();
  // The job works on copies: the state's records may change while it runs.
  const ReleaseInfo release = *updates.check.release;
  const UpdaterConfig config = self_update;
  UpdateReport* report = &updates.report;
  updates.task.Start("Downloading version " + release.version, [config, release, report](Task& task) {
    return RunUpdate(task, config, release, report);
  });
}

void App::RestartLauncher() {
  if (RestartSelf()) {
    quit = true;  // the frame loop ends and the new version runs
  } else {
    updates.message = kCannotRestart;
  }
}

}  // namespace qst::hub
