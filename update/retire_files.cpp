#include "update/retire_files.h"

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <system_error>

#include "core/file_helpers.h"
#include "update/ascii_case.h"
#include "update/game_folder_ops.h"
#include "update/protected_paths.h"
#include "update/sha256.h"
#include "platform/paths.h"

namespace qst {
namespace {

namespace fs = std::filesystem;

void Log(const InstallLog& log, const std::string& line) {
  if (log) log(line);
}

}  // namespace

std::vector<std::string> RetireFiles(const std::string& folder, const UpdateManifest& candidates,
                                     const UpdateManifest& manifest, const std::vector<std::string>& protected_paths,
                                     const InstallLog& log) {
  // One group per path, letter case ignored, holding every version's entry for it.
  std::map<std::string, std::vector<const ManifestEntry*>> groups;
  for (const ManifestEntry& entry : candidates.entries) {
    if (FindManifestEntry(manifest, entry.path) != nullptr) continue;
    if (IsProtectedPath(protected_paths, entry.path)) continue;
    groups[LowerAscii(entry.path)].push_back(&entry);
  }

  std::vector<std::string> retired;
  std::set<std::string, std::greater<>> emptied;  // deeper folders sort before their parents
  for (const auto& [key, entries] : groups) {
    const std::string& path = entries.front()->path;
    // A link anywhere on the way could make the removal act outside the folder.
    if (!IsSafePathInFolder(folder, path)) continue;
    const std::string file = plat::JoinPath(folder, path);
    if (!IsRegularFileHere(file)) continue;
    std::error_code error;
    const std::uintmax_t size = fs::file_size(PathFromUtf8(file), error);
    if (error) continue;

    // Only entries of the file's own size can match; the file is hashed once, and only when one has it.
    bool match = false;
    std::string digest;
    bool hashed = false;
    for (const ManifestEntry* entry : entries) {
      if (entry->size != size) continue;
      if (!hashed) {
        digest = Sha256OfFile(file);
        hashed = true;
      }
      if (!digest.empty() && digest == entry->sha256) {
        match = true;
        break;
      }
    }
    if (!match) {
      Log(log, "retire: kept " + path + " (changed)");
      continue;
    }

    if (!RemoveNonFolder(file, error)) {
      std::error_code rename_error;
      if (!RenamePath(file, file + ".old", rename_error)) {
        Log(log, "retire: could not remove " + path + ": " + error.message());
        continue;
      }
    }
    retired.push_back(path);
    const std::size_t slash = path.find_last_of('/');
    if (slash != std::string::npos) emptied.insert(plat::JoinPath(folder, path.substr(0, slash)));
    Log(log, "retire: removed " + path);
  }

  for (const std::string& dir : emptied) RemoveEmptyDirs(folder, dir);
  return retired;
}

}  // namespace qst
