#pragma once
// Reading and replacing Steam's own files. Steam must never see one half-written: new content goes to a
// sibling named after the build ("<path>.<id>-new") that then replaces the file in one move, and the old
// content is kept beside it ("<path>.<id>-backup") before a change.
#include <cstdint>
#include <string>

namespace qst {

// Steam's files that the launcher changes are a few megabytes at most; a larger one is not read.
inline constexpr std::uint64_t kMaxSteamFileBytes = 64ull << 20;

// path + "." + the build's id + "-new" / "-backup".
std::string SteamTempPath(const std::string& path);
std::string SteamBackupPath(const std::string& path);

// The whole regular file into `bytes`. False when it cannot be opened, fails mid-read or is larger than
// kMaxSteamFileBytes.
bool ReadFileBytes(const std::string& path, std::string& bytes);

// Writes `bytes` to SteamTempPath(path) and moves that over `path`. False when the write, its close or the
// move fails; the target then stays as it was and the temporary file is gone.
bool WriteFileReplacing(const std::string& path, const std::string& bytes);

// Keeps `old_bytes`, what `path` held before a change, as its backup, replacing an older backup.
bool WriteSteamBackup(const std::string& path, const std::string& old_bytes);

}  // namespace qst
