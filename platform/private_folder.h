#pragma once
// Folders of our own inside a folder that every user may write to (the system's temporary folder).
#include <string>

namespace qst::plat {

// The system's temporary folder as UTF-8, without a trailing separator.
std::string SystemTempFolder();

// Makes `path` a folder only this user may enter: creates it with that access when it is missing, and
// otherwise accepts it only when it is a real folder (not a link) owned by this user, whose access is then
// narrowed to the user alone. False when it cannot be made so.
bool MakePrivateFolder(const std::string& path);

}  // namespace qst::plat
