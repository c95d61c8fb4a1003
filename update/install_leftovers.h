#pragma once
// What an install can leave behind in a game folder, and putting the folder right at the next start.
#include <string>

#include "update/manifest.h"

namespace qst {

// <target>.old, when it is a regular file, is moved back to <target> when that is missing, else deleted.
void PutBackOrRemoveOldCopy(const std::string& target);

// What becomes of an old copy whose file is missing.
enum class MissingFile {
  kPutBack,  // an installed file: the install stopped between moving the old copy aside and the new one in
  kRemove,   // a retired file: retiring it moved it aside because it could not be deleted, so it stays gone
};

// For each listed file: an orphaned <f>.new is removed; <f>.old is removed, or, with kPutBack, moved back to
// <f> when <f> is missing.
void RemoveOldLeftovers(const std::string& folder, const UpdateManifest& manifest,
                        MissingFile missing = MissingFile::kPutBack);

// Puts the folder back to the installed version when an install stopped part-way (the process was killed,
// the machine went down). The list's new copy is the first an install writes and the last it moves in, so
// while <manifest>.new waits beside the installed list the install did not finish, and it names every copy
// the install may have written: each waiting copy goes, and every file the install had already moved in gets
// its old copy back. Files the install added where none stood before stay. True when such an install was found.
bool RecoverInterruptedInstall(const std::string& folder, const std::string& manifest_name);

}  // namespace qst
