#include "integration/save_backups.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "core/decimal_number.h"
#include "core/file_helpers.h"
#include "core/install_layout.h"
#include "core/task.h"
#include "platform/local_time.h"
#include "platform/process.h"
#include "platform/system_tar.h"
#include "update/download.h"

namespace qst::hub {
namespace {

namespace fs = std::filesystem;

// The one entry of the saves folder that is neither backed up nor deleted: what the port makes again by itself.
constexpr const char* kCacheEntry = "cache";
// tar's pattern for that entry alone: '^' anchors it to the top of the saves folder, where a plain "cache" would
// also leave out every folder of that name deeper down.
constexpr const char* kCacheExclusion = "^cache";
// tar writes the zip under this suffix and only a finished zip takes its name, so a failed run never leaves a
// damaged backup behind or touches one made before.
constexpr const char* kPartialSuffix = ".part";
// Backups made within one second get "~02" to "~99" after their stamp; '~' sorts after the '.' of the first
// one's ".zip", so the newest still comes first.
constexpr int kMaxBackupsPerSecond = 99;

constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Anything under the name, a dangling link included, or a name that cannot be looked at.
bool NameIsTaken(const std::string& path) {
  std::error_code ec;
  return fs::symlink_status(PathFromUtf8(path), ec).type() != fs::file_type::not_found;
}

// "<folder>/<id>_<stamp>.zip" for a backup made at `now`, with a count after the stamp when a backup of that
// second is there already; "" when no name is free.
std::string NewBackupPath(const std::string& folder, const GameInfo& game, std::time_t now) {
  std::tm local{};
  char stamp[32] = "";
  if (!plat::LocalTime(now, local) || std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local) == 0) {
    return "";
  }
  const std::string base = folder + "/" + game.id + "_" + stamp;
  for (int n = 1; n <= kMaxBackupsPerSecond; ++n) {
    char count[8] = "";
    if (n > 1) std::snprintf(count, sizeof count, "~%02d", n);
    const std::string path = base + count + ".zip";
    if (!NameIsTaken(path)) return path;
  }
  return "";
}

// What sscanf's "%d-%d-%d" reads, with a number beyond the int range stopped at its limit instead of overflowing.
bool ReadDate(std::string_view text, int (&parts)[3]) {
  for (int k = 0; k < 3; ++k) {
    if (k > 0) {
      if (text.empty() || text.front() != '-') return false;
      text.remove_prefix(1);
    }
    std::size_t end = 0;
    const std::int64_t value = ReadDecimalNumber(text, &end);
    if (end == 0) return false;
    parts[k] = static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
    text.remove_prefix(end);
  }
  return true;
}

}  // namespace

int RunSystemTar(const std::vector<std::string>& arguments) {
  std::string start_error;
  const int code = plat::RunAndWait(plat::SystemTarSpec(arguments), nullptr, &start_error);
  return code < 0 ? -1 : code;
}

bool HasSaves(const GameInfo& game) {
  const std::string saves = SavesDir(game);
  if (saves.empty()) return false;
  const fs::path folder = PathFromUtf8(saves);
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return false;
  fs::directory_iterator first(folder, ec);
  if (ec) return true;  // what cannot be looked into may hold saves
  return first != fs::directory_iterator();
}

std::string BackupSaves(Task& task, const GameInfo& game) { return BackupSavesAt(task, game, std::time(nullptr)); }

std::string BackupSavesAt(Task& task, const GameInfo& game, std::time_t now) {
  const std::string saves = SavesDir(game);
  if (saves.empty()) return kNoSavesFolder;
  if (!HasSaves(game)) return kNoSavesToBackUp;
  task.SetStatus("Backing up your saves");

  const std::string folder = SaveBackupsDir(game);
  std::error_code ignored;  // a folder that cannot be made shows as a failed tar run
  fs::create_directories(PathFromUtf8(folder), ignored);
  const std::string zip = NewBackupPath(folder, game, now);
  if (zip.empty()) return kBackupNotWritten;

  // The zip holds the saves folder's content with names relative to it, all but its top-level cache.
  const std::string partial = zip + kPartialSuffix;
  RemoveFile(partial);  // a stale one, or a link planted under its name, is replaced rather than written through
  const int code =
      RunSystemTar({"--format", "zip", "-c", "-f", partial, "-C", saves, "--exclude", kCacheExclusion, "."});
  if (code != 0 || !MoveReplace(partial, zip)) {
    RemoveFile(partial);
    return kBackupNotWritten;
  }
  return "";
}

std::string RestoreBackup(Task& task, const GameInfo& game, const std::string& zip_path) {
  const std::string saves = SavesDir(game);
  if (saves.empty()) return kNoSavesFolder;

  // 1. A zip that could write outside the saves folder, or leave a link in it, is refused before anything
  //    changes, the safety backup included.
  switch (CheckArchiveEntries(zip_path)) {
    case ArchiveCheck::kSafe: break;
    case ArchiveCheck::kUnsafe: return kBackupUnsafe;
    case ArchiveCheck::kUnreadable: return kBackupNotRestored;
  }

  // 2. The saves it replaces can be had back from the backup made here.
  if (HasSaves(game)) {
    const std::string error = BackupSaves(task, game);
    if (!error.empty()) return kBackupBeforeRestoreFailed + error;
  }

  // 3. Files of the zip replace files of the same name; the others stay.
  task.SetStatus("Restoring the backup");
  std::error_code ignored;  // a folder that cannot be made shows as a failed tar run
  fs::create_directories(PathFromUtf8(saves), ignored);
  if (RunSystemTar({"-x", "-f", zip_path, "-C", saves}) != 0) return kBackupNotRestored;
  return "";
}

std::string DeleteSaves(Task& task, const GameInfo& game) {
  const std::string saves = SavesDir(game);
  if (saves.empty()) return kNoSavesFolder;
  if (!HasSaves(game)) return kNoSavesToDelete;

  // 1. Nothing is deleted that cannot be restored.
  const std::string error = BackupSaves(task, game);
  if (!error.empty()) return kBackupBeforeDeleteFailed + error;
  task.SetStatus("Deleting your saves");

  // 2. The entries are listed first, so that the removals never run under the listing; the top-level cache stays.
  std::vector<fs::path> entries;
  std::error_code ec;
  fs::directory_iterator it(PathFromUtf8(saves), ec);
  if (ec) return "";  // a folder that cannot be opened has nothing to delete
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (it->path().filename() != kCacheEntry) entries.push_back(it->path());
  }
  if (ec) return kSavesNotDeleted;

  // 3. The first entry that cannot be removed ends the job; those removed before it stay removed.
  for (const fs::path& entry : entries) {
    std::error_code remove_error;
    fs::remove_all(entry, remove_error);
    if (remove_error) return kSavesNotDeleted;
  }
  return "";
}

std::string RemoveGameFolder(Task& task, const GameInfo& game) {
  task.SetStatus(std::string("Removing ") + game.title);
  std::error_code ec;
  fs::remove_all(PathFromUtf8(GameDir(game)), ec);  // a folder that is not there is no error
  return ec ? kGameNotRemoved : "";
}

std::string SavesChangeRefusal(bool game_running, bool game_job_running) {
  if (game_running) return kCloseGameFirst;
  if (game_job_running) return kWaitForGameJob;
  return "";
}

std::vector<BackupEntry> ListBackups(const GameInfo& game) {
  std::vector<BackupEntry> backups;
  // Runs on the interface thread: no error of the folder may end the launcher, and what was found is shown.
  try {
    std::error_code ec;
    fs::directory_iterator it(PathFromUtf8(SaveBackupsDir(game)), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
      const fs::path& path = it->path();
      if (PathToUtf8(path.extension()) != ".zip") continue;
      std::error_code entry_error;
      if (!fs::is_regular_file(it->status(entry_error)) || entry_error) continue;  // links followed
      BackupEntry entry;
      entry.path = PathToUtf8(path);
      entry.label = BackupLabel(PathToUtf8(path.stem()));
      const std::uintmax_t size = fs::file_size(path, entry_error);
      entry.size = entry_error ? UINT64_MAX : static_cast<std::uint64_t>(size);
      backups.push_back(std::move(entry));
    }
  } catch (...) {
  }
  // The stamp is fixed-width, so the largest name is the newest.
  std::sort(backups.begin(), backups.end(),
            [](const BackupEntry& a, const BackupEntry& b) { return a.path > b.path; });
  return backups;
}

std::string BackupLabel(const std::string& stem) {
  const std::size_t underscore = stem.rfind('_');
  if (underscore == std::string::npos || underscore < 11) return stem;
  const std::string_view date = std::string_view(stem).substr(underscore - 10, 10);
  const std::string_view time = std::string_view(stem).substr(underscore + 1, 5);
  // Without a whole "HH-MM" there is no time to show.
  if (time.size() < 5) return stem;
  int parts[3] = {};  // year, month, day
  if (!ReadDate(date, parts) || parts[1] < 1 || parts[1] > 12) return stem;
  char label[48];
  std::snprintf(label, sizeof label, "%d %s %d  %c%c:%c%c", parts[2], kMonths[parts[1] - 1], parts[0], time[0],
                time[1], time[3], time[4]);
  return label;
}

}  // namespace qst::hub
