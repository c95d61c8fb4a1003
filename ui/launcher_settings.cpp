/*
 * Builds the three sections of the launcher's settings and hands them to the page that draws them.
 * Each section wraps one of the row functions below in a lambda. A row is drawn and answers in the
 * same call: when it returns true, the code behind it acts at once, within that frame. The update
 * rows keep nothing of their own and read app.updates afresh on each call, so what they offer
 * follows the state of the job.
 */
#include "ui/launcher_settings.h"

#include <string>
#include <vector>

#include "core/file_helpers.h"
#include "core/hub_config.h"
#include "core/install_layout.h"
#include "core/settings_store.h"
#include "core/sounds.h"
#include "core/task.h"
#include "ui/app_state.h"
#include "ui/home_screen_sources.h"
#include "ui/rows.h"

namespace qst::hub {
namespace {

constexpr const char* kArtService = "SteamGridDB";

// A setting as the file holds it now: what a row just saved.
bool StoredBool(const AppState& app, const char* key) { return app.settings && app.settings->GetBool(key, true); }

void GeneralRows(AppState& app, dash::Rows& rows) {
  // Read at the next start: nothing to do at once.
  rows.Toggle("Install game updates by themselves", "New versions of the games download and install when the "
              "launcher starts.", "auto_update", true);
  rows.Toggle("Install launcher updates by themselves", "A new version of this launcher downloads when it starts, "
              "then it restarts into it.", "update_check", true);
  if (rows.Toggle("Interface sounds", "Soft sounds as you move around the launcher.", "ui_sounds", true))
    SetUiSoundsEnabled(StoredBool(app, "ui_sounds"));
  if (rows.Toggle("Fullscreen", "The launcher fills the screen. F11 switches at any time.", "fullscreen", true))
    app.ApplyFullscreen(StoredBool(app, "fullscreen"));
}

void UpdatesRows(AppState& app, dash::Rows& rows) {
  UpdatesState& updates = app.updates;
  // 1.
  rows.Info("Version", GetHubConfig().version);

  // 2. One way on, decided from this frame's state. A job that ended but is not collected yet still counts as
  // running: a new start now would drop its outcome.
  const bool busy = updates.task.state.load() == Task::kRunning || updates.checking || updates.updating;
  // The order of the branches matters: a busy job hides the links, so no second one starts from
  // here, and a finished install offers its restart before another check.
  if (busy) {
    rows.Progress(updates.task.Status(), updates.task.Progress());
  } else if (updates.installed) {
    if (rows.Link("Restart now", "Starts the new version of the launcher.", "")) app.RestartLauncher();
  } else if (updates.CanUpdate()) {
    // The label dereferences check.release, so it must stay behind CanUpdate().
    if (rows.Link("Install version " + updates.check.release->version,
                  "Downloads the new launcher and puts it in place. Your games, saves and settings stay as they "
                  "are.",
                  ""))
      app.InstallLauncherUpdate();
  } else if (rows.Link("Check for updates", "Looks for a new version of the launcher now.", "")) {
    app.CheckLauncherUpdate();
  }

  // 3. The outcome of the last check or update.
  if (!updates.message.empty()) rows.Paragraph(updates.message, true);
}

void AboutRows(dash::Rows& rows) {
  const HubConfig& hub = GetHubConfig();
  if (!hub.description.empty()) rows.Paragraph(hub.description, true);
  rows.Info("Version", hub.version);
  rows.Info("Game art", kArtService);
  if (rows.Link("Open the launcher folder", "Where the games, backups and cached art are kept.", ""))
    RevealInExplorer(BaseDir());
}

}  // namespace

Section LauncherGeneralSection(AppState& app) {
  // The lambda holds app by reference, so a section must not outlive it.
  return Section{"General", [&app](dash::Rows& rows) { GeneralRows(app, rows); }};
}

Section LauncherUpdatesSection(AppState& app) {
  return Section{"Updates", [&app](dash::Rows& rows) { UpdatesRows(app, rows); }};
}

Section LauncherAboutSection() { return Section{"About", [](dash::Rows& rows) { AboutRows(rows); }}; }

void DrawCollection(AppState& app) {
  // Built anew on each call; what must last between frames is in app.settings_page.
  const std::vector<Section> sections = {LauncherGeneralSection(app), LauncherUpdatesSection(app),
                                         LauncherAboutSection()};
  if (DrawSectionsPage(app.settings_page, {"Home", "Settings"}, sections, app.settings.get(),
                       GameArtThumbnail(app, 0)))
    app.OpenHome(-1);
}

}  // namespace qst::hub
