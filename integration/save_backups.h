#pragma once
// A game's saves: backed up into zips in the game's backups folder, restored from one, deleted, and the game's
// install folder removed. The zips are made and unpacked by the system's tar tool; the launcher has no archive
// code of its own. The four jobs run on the game's saves task; ListBackups and BackupLabel on the interface
// thread.
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "core/hub_config.h"

namespace qst {
class Task;
}

namespace qst::hub {

// What the saves jobs tell the user; each is written once and shared by the jobs and their tests.
inline constexpr const char* kNoSavesFolder = "The game's saves folder cannot be found.";
inline constexpr const char* kNoSavesToBackUp = "There are no saves to back up yet.";
inline constexpr const char* kBackupNotWritten = "The backup could not be written.";
inline constexpr const char* kBackupBeforeRestoreFailed =
    "Your current saves could not be backed up first, so nothing was changed. ";
inline constexpr const char* kBackupNotRestored = "The backup could not be restored.";
inline constexpr const char* kBackupUnsafe =
    "This backup holds something other than files and folders inside the saves folder, so nothing was changed.";
inline constexpr const char* kNoSavesToDelete = "There are no saves to delete.";
inline constexpr const char* kBackupBeforeDeleteFailed =
    "Your saves could not be backed up first, so nothing was deleted. ";
inline constexpr const char* kSavesNotDeleted = "Some saves could not be deleted (is the game running?).";
inline constexpr const char* kGameNotRemoved = "Some files could not be removed (is the game running?).";
inline constexpr const char* kCloseGameFirst = "Close the game first.";
inline constexpr const char* kWaitForGameJob = "Wait until the game's download or install has finished.";

// One backup as listed.
struct BackupEntry {
  std::string path;        // the zip, UTF-8 with '/' separators
  std::string label;       // its date and time, from BackupLabel
  std::uint64_t size = 0;  // bytes; all ones when it cannot be read
};

// Job bodies: "" on success, else the sentence for the user. Each sets the task's status once.
// Zips the saves folder, all but its top-level "cache", into a new backup named by the local time.
std::string BackupSaves(Task& task, const GameInfo& game);
// BackupSaves with the stamp of `now`, so that tests can hold the clock still.
std::string BackupSavesAt(Task& task, const GameInfo& game, std::time_t now);
// Backs up the current saves first (when there are any), then puts the backup's files into the saves folder:
// files of the zip replace files of the same name, other files stay. A zip whose entries are not all plain
// files and folders inside the saves folder is refused before anything changes.
std::string RestoreBackup(Task& task, const GameInfo& game, const std::string& zip_path);
// Backs up the saves, then removes everything directly inside the saves folder except its top-level "cache".
std::string DeleteSaves(Task& task, const GameInfo& game);
// Removes the game's install folder; its saves and backups lie elsewhere and stay.
std::string RemoveGameFolder(Task& task, const GameInfo& game);

// Why the game's saves or install folder must not be changed now, "" when they may: the game holds its files
// open while it runs, and its download or install job writes into its folder. Restore, delete and remove are
// started only when this is empty.
std::string SavesChangeRefusal(bool game_running, bool game_job_running);

// The saves folder exists, is a folder (links followed) and is not empty; one whose emptiness cannot be read
// counts as holding saves.
bool HasSaves(const GameInfo& game);
// The game's backups, newest first. A folder that cannot be read gives what was listed before the error.
std::vector<BackupEntry> ListBackups(const GameInfo& game);
// "1 May 2024  12:30" for the stem "<id>_2024-05-01_12-30-45"; the stem itself when it holds no such stamp.
std::string BackupLabel(const std::string& stem);

// Runs the system's tar tool with `arguments` and waits for it; its exit code, -1 when it could not be started
// or a signal ended it. Zero is success.
int RunSystemTar(const std::vector<std::string>& arguments);

}  // namespace qst::hub
