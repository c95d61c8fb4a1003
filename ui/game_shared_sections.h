#pragma once
// The three sections that end every game's settings page, whatever its port: "Saves and install", "Updates" and
// "About". Each captures the App and the game's index. What changes the saves or the game's folder runs on the
// game's saves task and asks first through the one confirmation dialog, whose Cancel is selected first; restore,
// delete and remove are refused, with the reason as a notice, while the game or its download or install runs.
// Interface thread only; the jobs run on the saves task's worker.
#include <string>
#include <vector>

#include "core/hub_config.h"
#include "ui/sections_page.h"

namespace qst {
class SettingsStore;
}

namespace qst::hub {

class AppState;
struct GameState;

// Appends "Saves and install", "Updates" and "About" to the port's own sections of `game`.
void AddSharedSections(AppState& app, int game, std::vector<Section>& sections);

// The saves with their backups, and the game's folder: open, reinstall, remove.
Section SavesAndInstallSection(AppState& app, int game);
// The installed version, the check for a newer one and the release notes.
Section GameUpdatesSection(AppState& app, int game);
// What the game is and which copies it takes, its settings file, and the reset of every setting.
Section GameAboutSection(AppState& app, int game);

// The "Installed disc" of a PlayStation game's About: the region and serial of the disc in its folder, or
// "None yet".
std::string InstalledDiscText(const GameInfo& game);

// Every key goes from the game's settings file, so each row shows its default.
void ResetAllSettings(SettingsStore& store);

// The jobs of the game's saves task. Each does nothing while the task runs; each takes copies of what it needs,
// so that it may be started from a dialog's action after the section's rows are gone.
void StartBackupJob(GameState& state, const GameInfo& game);
void StartRestoreJob(GameState& state, const GameInfo& game, std::string zip_path);
void StartDeleteSavesJob(GameState& state, const GameInfo& game);
void StartRemoveGameJob(GameState& state, const GameInfo& game);

}  // namespace qst::hub
