#pragma once
// What an install can leave behind in a game folder, and putting the folder right at the next start.
#include <string>

#include "update/manifest.h"

namespace qst {

// <target>.old, when it is a regular file, is moved back to <target> when that is missing, else deleted.
void PutBackOrRemoveOldCopy(const std::string& target);

// For each listed file: an orphaned <f>.new is removed; <f>.old is removed, or moved back to <f> when <f>
// is missing (the install stopped between moving the old copy aside and moving the new one in).
void RemoveOldLeftovers(const std::string& folder, const UpdateManifest& manifest);

// Puts the folder back to the installed version when an install stopped part-way (the process was killed,
// the machine went down). The manifest is moved in last, so while its new copy <manifest>.new still waits
// beside it the install did not finish: every file it had already moved in gets its old copy back and its
// waiting new copies go. True when such an install was found.
bool RecoverInterruptedInstall(const std::string& folder, const std::string& manifest_name);

}  // namespace qst
