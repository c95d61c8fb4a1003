/*
 * Fills the rows of the save, update and about sections and starts the work they ask for. A
 * section is a closure over the app and the game's index, so the app must outlive it. Each Link
 * call both draws its row and tells whether it was pressed. A press to restore or delete must pass
 * a busy test and SavesChangeAllowed, then opens a confirmation whose action starts a job on the
 * game's saves_task.
 */
#include "ui/game_shared_sections.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/file_helpers.h"
#include "core/install_layout.h"
#include "core/settings_store.h"
#include "core/task.h"
#include "install/disc_txt.h"
#include "install/game_jobs.h"
#include "install/install_state.h"
#include "integration/save_backups.h"
#include "ui/app_state.h"
#include "ui/game_page.h"
#include "ui/home_screen_sources.h"
#include "ui/modal.h"
#include "ui/rows.h"

namespace qst::hub {
namespace {

// The game's saves or folder may be changed now; otherwise the reason is shown and the press goes no further.
// Removing a game waits for any running game, not only its own, as the port it would delete might be that one.
bool SavesChangeAllowed(AppState& app, int game, bool any_game_counts) {
  // The game's own refusal takes precedence; the wider test only fills in when that one is empty.
  // An empty text means allowed, any other is shown as the notice.
  std::string refusal = app.SavesChangeRefusal(game);
  if (refusal.empty() && any_game_counts && app.IsGameRunning()) refusal = kCloseGameFirst;
  if (refusal.empty()) return true;
  app.Toast(refusal, false);
  return false;
}

// Changes only a to z, whatever the locale; the bytes of multi-byte UTF-8 characters pass through
// as they are.
std::string UpperAscii(std::string text) {
  for (char& ch : text) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  return text;
}

void SavesAndInstallRows(AppState& app, int game, dash::Rows& rows) {
  GameState& state = *app.games[game];
  const GameInfo& info = Games()[game];
  // Read once for the whole frame: every guarded press below goes by this reading. A job that ended but is not
  // collected yet still counts, so that a new start cannot drop its outcome.
  const bool saves_busy = state.saves_task.state.load() != Task::kIdle;

  // 1.
  if (saves_busy) rows.Progress(state.saves_task.Status(), state.saves_task.Progress());

  // 2-4. The saves and their backups, newest first.
  rows.Heading("SAVES");
  // Link stands first in the condition so that the row is drawn even while a job runs. With
  // saves_busy first, short-circuiting would make the row vanish; this way only the press is
  // dropped.
  if (rows.Link("Back up saves", "Makes a zip of your saves in the backups folder.", "Back up now") && !saves_busy)
    StartBackupJob(state, info);
  for (const BackupEntry& backup : app.Backups(game)) {
    // The row is drawn first, then a missing press, a running job or a refusal skips to the next
    // backup. SavesChangeAllowed comes last because it shows a notice, which may follow only a
    // real press.
    if (!rows.Link("Backup from " + backup.label,
                   "Puts this backup in place of your saves. Your current saves are backed up first.", "Restore") ||
        saves_busy || !SavesChangeAllowed(app, game, false))
      continue;
    // The action may run after this loop has ended, so the path and the GameInfo are copied into
    // it. The state is held by reference and must still exist when the dialog is answered.
    dash::ShowConfirm("Restore this backup?", "Your current saves are backed up first, so you can go back.",
                      "Restore", [&state, info, path = backup.path] { StartRestoreJob(state, info, path); });
  }

  // 5-7.
  const bool psx = info.source_kind == kPlayStationSource;
  if (rows.Link("Open the save folder",
                psx ? "Where the game keeps your memory cards."
                    : "Where the game keeps your profile, saves and achievements.",
                ""))
    RevealInExplorer(SavesDir(info));
  if (rows.Link("Open the backups folder", "Your save backups.", "")) RevealInExplorer(SaveBackupsDir(info));
  if (rows.Link("Delete saves", "Removes your saves. A backup is made first.", "") && !saves_busy &&
      SavesChangeAllowed(app, game, false)) {
    dash::ShowConfirm("Delete your saves?", "A backup is made first, so you can restore them later.", "Delete",
                      [&state, info] { StartDeleteSavesJob(state, info); });
  }

  // 8-11. The game's folder.
  rows.Heading("INSTALL");
  const bool package = info.source_kind == kXboxPackageSource;
  if (rows.Link("Open the game folder",
                package ? "The game's program files and the files from your copy."
                        : "The game's program files and the files from your disc.",
                ""))
    RevealInExplorer(GameDir(info));
  const int install_state = InstallStateOf(app, game);
  // Here the state test comes before Link, so the row is hidden, not just inert, unless the game
  // is ready to play.
  if (install_state == kReadyToPlay &&
      rows.Link(package ? "Reinstall from your copy" : "Reinstall from disc",
                package ? "Copies the game files from your package again."
                        : "Copies the game files from your disc image again.",
                ""))
    app.OpenInstallScreen(game);
  // A state that is neither kReadyToPlay nor kNotInstalled offers Remove without Reinstall.
  if (install_state != kNotInstalled &&
      rows.Link("Remove game", "Deletes the game from this PC. Your saves and backups stay.", "") && !saves_busy &&
      SavesChangeAllowed(app, game, true)) {
    dash::ShowConfirm(std::string("Remove ") + info.title + "?",
                      "The game is deleted from this PC. Your saves and backups are kept.", "Remove",
                      [&state, info] { StartRemoveGameJob(state, info); });
  }
}

void UpdatesRows(AppState& app, int game, dash::Rows& rows) {
  GameJobs& jobs = app.games[game]->jobs;
  // 1.
  const std::string version = InstalledVersionOf(app, game);
  rows.Info("Version", version.empty() ? "Not downloaded" : version);
  // 2-3. The running job, or the check and the last job's outcome.
  if (IsJobRunning(jobs)) {
    // While a job runs, its progress replaces the check link and the old message, so these rows
    // cannot start a second download.
    rows.Progress(jobs.task.Status(), jobs.task.Progress());
  } else {
    if (rows.Link("Check for updates", "Looks for a new version now and installs it.", ""))
      StartDownload(Games()[game], jobs, /*automatic=*/false);
    if (!jobs.message.empty()) rows.Paragraph(jobs.message, true);
  }
  // 4-5.
  if (rows.Link("Release notes", "What is new in each version, on GitHub.", "")) ShellOpen(ReleasesPageAddress());
  rows.Info("Releases from", GetHubConfig().repo);
}

void PsxAboutRows(const GameInfo& info, dash::Rows& rows) {
  // 1-3.
  rows.Paragraph(std::string(info.title) +
                     " for PC, made by static recompilation of the PlayStation game with stagewright. You need your "
                     "own disc.",
                 true);
  rows.Info("Game", info.title);
  rows.Info("Installed disc", InstalledDiscText(info));
  // 4. Every disc the game takes, installed or not.
  for (const DiscInfo& disc : info.discs) {
    rows.Heading(UpperAscii(std::string(disc.region) + " disc"));
    rows.Info("Serial", disc.serial);
    rows.Info("Disc image", std::string(disc.cue_name) + ", " + disc.size_text);
    rows.Info("SHA1", disc.sha1);
    rows.Info("MD5", disc.md5);
    rows.Info("CRC32", disc.crc32);
  }
}

void XboxAboutRows(const GameInfo& info, dash::Rows& rows) {
  // Any kind but kXboxDiscSource gets the package wording; AboutRows has already sent PlayStation
  // games to PsxAboutRows.
  const bool disc = info.source_kind == kXboxDiscSource;
  // 1-2.
  rows.Paragraph(std::string(info.title) +
                     " for PC, made by static recompilation of the Xbox 360 game. You need your own " +
                     (disc ? "disc." : "copy of the game."),
                 true);
  rows.Info("Game", info.title);
  // 3-7.
  char title_id[9];
  // Eight hex digits and the terminator fill the nine bytes exactly. Short IDs are padded with
  // zeros, so 0x1234AB shows as 001234AB.
  std::snprintf(title_id, sizeof title_id, "%08X", static_cast<unsigned>(info.xbox_title_id));
  rows.Info("Xbox 360 title ID", title_id);
  rows.Info("Media ID", info.media_id);
  rows.Info(disc ? "Disc version" : "Game version", info.version_text);
  rows.Info(disc ? "Disc image" : "Package", std::string(info.tested_image) + ", " + info.image_size_text);
  rows.Info("SHA1", info.sha1);
  rows.Info("MD5", info.md5);
  rows.Info("CRC32", info.crc32);
}

void AboutRows(AppState& app, int game, dash::Rows& rows) {
  const GameInfo& info = Games()[game];
  if (info.source_kind == kPlayStationSource)
    PsxAboutRows(info, rows);
  else
    XboxAboutRows(info, rows);
  rows.Info("Settings file", GameSettingsPath(info));
  if (rows.Link("Reset all settings", "Puts every setting of this game back to how it started.", "")) {
    // The dialog's action keeps this raw pointer while the game's state stays the owner, so the
    // store must not be replaced while the dialog is open.
    SettingsStore* store = app.games[game]->settings.get();
    dash::ShowConfirm("Reset all settings?", std::string("Every setting of ") + info.title + " goes back to how it "
                      "started.", "Reset", [store] { ResetAllSettings(*store); });
  }
}

}  // namespace

// Appends behind what the caller has put in, so the port's own sections keep their indexes.
void AddSharedSections(AppState& app, int game, std::vector<Section>& sections) {
  sections.push_back(SavesAndInstallSection(app, game));
  sections.push_back(GameUpdatesSection(app, game));
  sections.push_back(GameAboutSection(app, game));
}

Section SavesAndInstallSection(AppState& app, int game) {
  return Section{"Saves and install", [&app, game](dash::Rows& rows) { SavesAndInstallRows(app, game, rows); }};
}

Section GameUpdatesSection(AppState& app, int game) {
  return Section{"Updates", [&app, game](dash::Rows& rows) { UpdatesRows(app, game, rows); }};
}

Section GameAboutSection(AppState& app, int game) {
  return Section{"About", [&app, game](dash::Rows& rows) { AboutRows(app, game, rows); }};
}

std::string InstalledDiscText(const GameInfo& game) {
  const InstalledDisc installed = ReadDiscTxt(game);
  if (installed.disc == nullptr) return "None yet";
  return std::string(installed.disc->region) + " (" + installed.disc->serial + ")";
}

// Clearing comes first so that Save writes the emptied store; the other way round, the file would
// keep the old keys.
void ResetAllSettings(SettingsStore& store) {
  store.ClearAll();
  store.Save();
}

// The worker may run the lambda after this call has returned, so it captures a copy of the
// GameInfo, not the caller's reference.
void StartBackupJob(GameState& state, const GameInfo& game) {
  state.saves_task.Start("Backing up", [game](Task& task) { return BackupSaves(task, game); });
}

// The path comes by value and is moved into the job, so it lives as long as the job's lambda.
void StartRestoreJob(GameState& state, const GameInfo& game, std::string zip_path) {
  state.saves_task.Start("Restoring", [game, zip_path = std::move(zip_path)](Task& task) {
    return RestoreBackup(task, game, zip_path);
  });
}

void StartDeleteSavesJob(GameState& state, const GameInfo& game) {
  state.saves_task.Start("Deleting saves", [game](Task& task) { return DeleteSaves(task, game); });
}

// Runs on saves_task, not on the task in jobs, so that it cannot overlap a backup, restore or
// delete, and its progress shows in the same row.
void StartRemoveGameJob(GameState& state, const GameInfo& game) {
  state.saves_task.Start("Removing", [game](Task& task) { return RemoveGameFolder(task, game); });
}

}  // namespace qst::hub
