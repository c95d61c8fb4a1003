#include "update/install_leftovers.h"

#include <optional>
#include <string_view>
#include <system_error>

#include "update/game_folder_ops.h"
#include "platform/paths.h"

namespace qst {
namespace {

void RemoveNewCopy(const std::string& target) {
  std::error_code ignored;
  if (IsRegularFileHere(target + ".new")) RemoveNonFolder(target + ".new", ignored);
}

}  // namespace

void PutBackOrRemoveOldCopy(const std::string& target) {
  const std::string old_copy = target + ".old";
  if (!IsRegularFileHere(old_copy)) return;
  std::error_code ignored;
  if (!ExistsHere(target)) {
    RenamePath(old_copy, target, ignored);
  } else {
    RemoveNonFolder(old_copy, ignored);
  }
}

void RemoveOldLeftovers(const std::string& folder, const UpdateManifest& manifest, MissingFile missing) {
  for (const ManifestEntry& entry : manifest.entries) {
    if (!IsSafePathInFolder(folder, entry.path)) continue;
    const std::string target = plat::JoinPath(folder, entry.path);
    RemoveNewCopy(target);
    if (missing == MissingFile::kPutBack) {
      PutBackOrRemoveOldCopy(target);
    } else if (IsRegularFileHere(target + ".old")) {
      std::error_code ignored;
      RemoveNonFolder(target + ".old", ignored);
    }
  }
}

bool RecoverInterruptedInstall(const std::string& folder, const std::string& manifest_name) {
  if (!IsSafeRelativePath(manifest_name)) return false;
  const std::string manifest = plat::JoinPath(folder, manifest_name);
  // Stopped between the manifest's own two moves: its old copy is the installed one.
  if (!ExistsHere(manifest) && IsRegularFileHere(manifest + ".old")) {
    std::error_code ignored;
    RenamePath(manifest + ".old", manifest, ignored);
  }
  if (!IsRegularFileHere(manifest + ".new")) return false;

  std::optional<UpdateManifest> installed = ReadManifestFile(manifest, nullptr);
  // The list's copy is the first an install writes, so it names every other copy that may be waiting. When
  // it was itself cut off, nothing else had been written yet.
  std::optional<UpdateManifest> interrupted = ReadManifestFile(manifest + ".new", nullptr);
  if (interrupted) {
    for (const ManifestEntry& entry : interrupted->entries) {
      if (!IsSafePathInFolder(folder, entry.path)) continue;
      const std::string target = plat::JoinPath(folder, entry.path);
      RemoveNewCopy(target);
      const std::string old_copy = target + ".old";
      if (!IsRegularFileHere(old_copy)) continue;
      std::error_code ignored;
      if (!ExistsHere(target)) {
        RenamePath(old_copy, target, ignored);
        continue;
      }
      // The target holds the new version's copy, so this install moved it in: the old copy goes back. An old
      // copy beside a file the install never reached is a leftover of an earlier one.
      const ManifestEntry* before = installed ? FindManifestEntry(*installed, entry.path) : nullptr;
      bool moved_in = FileMatchesEntry(target, entry) && !(before && FileMatchesEntry(target, *before));
      if (moved_in) {
        RenamePath(old_copy, target, ignored);
      } else {
        RemoveNonFolder(old_copy, ignored);
      }
    }
  }
  std::error_code ignored;
  RemoveNonFolder(manifest + ".new", ignored);
  return true;
}

}  // namespace qst
