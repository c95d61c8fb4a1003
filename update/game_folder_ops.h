#pragma once
// The small file operations that installing, retiring and cleaning up share inside a game folder. None of
// them follows a symbolic link at the path it is given, removes a folder that holds anything, or throws.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/paths.h"
#include "update/manifest.h"

namespace qst {

// The path itself, not what a link there points to.
bool IsRegularFileHere(const std::string& path);
bool ExistsHere(const std::string& path);

// Removes a file or a link; a folder is refused whether or not it is empty. False with `error` set on failure.
bool RemoveNonFolder(const std::string& path, std::error_code& error);

// Renames `from` to `to`, replacing a file at `to`. False with `error` set on failure.
bool RenamePath(const std::string& from, const std::string& to, std::error_code& error);

// True when the regular file at `path` (links followed) has the entry's size and digest.
bool FileMatchesEntry(const std::string& path, const ManifestEntry& entry);

// Removes `dir` and then its parents while each is an empty folder, stopping below `root`, which is never
// removed; nothing outside `root` is touched.
void RemoveEmptyDirs(const std::string& root, const std::string& dir);

}  // namespace qst
