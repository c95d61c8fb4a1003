#pragma once
// Copying an Xbox 360 game's data from a source that FindXboxSource found (install/xbox_source.h): a folder the
// game was extracted to, copied file by file, or a package file, extracted by the package reader.
#include <string>

#include "install/xbox_source.h"

namespace qst {
class Task;
}

namespace qst::hub {

// Copies `source` into `destination` (created when missing), on the task's thread: the task's done and total
// counters show the bytes, and its cancel flag stops the copy with "Cancelled.". Only regular files are copied
// from a folder; a folder that holds `destination` is refused. Returns the sentence for the user, "" on success.
// What was copied before a failure stays in `destination`, which the caller's staging removes.
std::string InstallGameSource(Task& task, const GameSource& source, const std::string& destination);

}  // namespace qst::hub
