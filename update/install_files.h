#pragma once
// Putting an unpacked update into a game folder file by file, so that a failure leaves the folder as it was.
//
// Side files beside a target <f>: <f>.new (the new copy before it is moved in), <f>.old (the replaced file
// while the install runs, and afterwards when it could not be deleted), <f>.undo (a newly installed file
// that undo could not delete).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "update/manifest.h"

namespace qst {

// Receives one log line ("install: ...", "retire: ..."); may be empty.
using InstallLog = std::function<void(const std::string& line)>;

// Values of InstallResult::code.
inline constexpr int kInstalled = 0;
inline constexpr int kInstallMissingFile = 1;  // a planned file is missing from the update, or its path is unsafe
inline constexpr int kInstallWriteFailed = 2;  // writing a new copy failed
inline constexpr int kInstallMoveFailed = 3;   // moving a file failed (it is in use); everything was undone
inline constexpr int kInstallThroughLink = 4;  // a folder on the way to a planned file is a link; `path` names it

struct InstallResult {
  int code = kInstalled;
  // The file that failed (the link, for kInstallThroughLink), relative; empty on success, and when the disk
  // refused the new copies as a whole (their data is flushed together, so no one file is to blame).
  std::string path;
};

// The manifest's paths whose installed copy is missing, not a regular file, or differs in size or (for files
// up to `hash_size_limit` bytes) in SHA-256, in manifest order. Protected paths are never planned, and a
// path is planned at most once, letter case ignored: the first entry for it decides.
std::vector<std::string> PlanInstall(const std::string& folder, const UpdateManifest& manifest,
                                     const std::vector<std::string>& protected_paths, std::uint64_t hash_size_limit);

// Installs every planned path from `source` into `folder`: first every new copy is written beside its
// target (the last path's copy first: in an update that is the file list, which then names every waiting
// copy to a start after a crash), then each target in plan order is moved aside and its new copy moved in,
// and last the moved-aside copies are deleted. Any failure before the last step leaves the folder as it was.
// Every new copy is on the disk before the first target is moved, and every move before the first deletion.
// An installed file keeps the mode of the file it replaces, and `program_file` (a planned path, letter case
// ignored) is made executable.
InstallResult InstallFiles(const std::string& source, const std::string& folder, const std::vector<std::string>& plan,
                           const InstallLog& log, const std::string& program_file = "");

// A seam for tests that must stop an install at a chosen point (killing the process, say): called after a
// new copy was written, after a target was moved aside, after a new copy was moved in, and after an old copy
// was deleted, with the index of the file in the plan. Not for use outside tests.
enum class InstallStep { kNewCopyWritten, kMovedAside, kMovedIn, kOldRemoved };
void SetInstallStepHookForTesting(std::function<void(InstallStep step, std::size_t index)> hook);

}  // namespace qst
