#include "install/pc_search.h"

#include <string_view>

#include "core/file_helpers.h"
#include "core/install_layout.h"
#include "install/psx_disc_text.h"
#include "update/ascii_case.h"

namespace qst::hub {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSkippedNames[] = {
    "windows",  "program files", "program files (x86)", "programdata", "appdata", "system volume information",
    "recovery", "node_modules",
};

bool IsMountPoint(const SearchRun& run, const fs::path& folder) {
  return !run.mount_points.empty() && run.mount_points.count(PathToUtf8(folder)) > 0;
}

}  // namespace

SearchRun PlanSearchRun(const std::vector<plat::KnownFolder>& known_folders, int depth_limit) {
  SearchRun run;
  // 1. The user's own folders first, where a copy most likely is; a folder the system cannot name is left out.
  for (const plat::KnownFolder folder : known_folders) {
    const std::string path = plat::KnownFolderPath(folder);
    if (!path.empty()) run.roots.push_back(SearchRoot{path, depth_limit});
  }
  // 2. Then every fixed drive from its top.
  for (const std::string& drive : plat::FixedDriveRoots()) run.roots.push_back(SearchRoot{drive, depth_limit});
  run.games = Games();
  run.games_folder = BaseDir() + "/games/";
  for (const std::string& point : plat::MountPoints()) run.mount_points.insert(point);
  return run;
}

bool IsSkippedFolder(const fs::path& folder) {
  const std::string name = LowerAscii(PathToUtf8(folder.filename()));
  if (name.empty() || name.front() == '$' || name.front() == '.') return true;
  for (const std::string_view skipped : kSkippedNames) {
    if (name == skipped) return true;
  }
  return false;
}

std::string SearchExtension(const std::string& file_name) {
  return file_name.rfind('.') == 0 ? std::string() : LowerExtension(file_name);
}

std::uint64_t FileSizeOrAllOnes(const std::string& path) {
  const std::int64_t size = FileSize(path);
  return size < 0 ? ~std::uint64_t{0} : static_cast<std::uint64_t>(size);
}

bool IsInGamesFolder(const SearchRun& run, const std::string& path) {
  return !run.games_folder.empty() && path.compare(0, run.games_folder.size(), run.games_folder) == 0;
}

void WalkSearchRoots(const SearchRun& run, const std::atomic<bool>& cancel, const std::function<void()>& on_entry,
                     const std::function<void(const fs::path& file)>& file) {
  for (const SearchRoot& root : run.roots) {
    if (cancel.load()) return;
    // A root that cannot be opened gives no entries; an error while moving on ends the root.
    std::error_code ec;
    fs::recursive_directory_iterator it(PathFromUtf8(root.folder), fs::directory_options::skip_permission_denied,
                                        ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (cancel.load()) return;
      if (on_entry) on_entry();
      const fs::directory_entry& entry = *it;
      const int level = it.depth();
      std::error_code type_error;
      // A folder (links followed) is never examined; it is entered only below the last level, and never when it
      // is a link (which may lead back up), a skipped name or another file system.
      if (entry.is_directory(type_error)) {
        if (level >= root.depth_limit - 1 || entry.is_symlink(type_error) || IsSkippedFolder(entry.path()) ||
            IsMountPoint(run, entry.path())) {
          it.disable_recursion_pending();
        }
        continue;
      }
      // Only a regular file is ever opened: a FIFO or a device would block the search or never end.
      if (level < root.depth_limit && entry.is_regular_file(type_error)) file(entry.path());
    }
  }
}

}  // namespace qst::hub
