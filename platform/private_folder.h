#pragma once
// Folders of our own: made private inside a folder that others may write to, and the user's own folder for the
// launcher's temporary files.
#include <string>

namespace qst::plat {

// The system's temporary folder as UTF-8, without a trailing separator. Every user may write there.
std::string SystemTempFolder();

// The launcher's folder for temporary files in a place of the user's own, where no other user can make or
// take a name first (the shared temporary folder is no such place): "qst-launcher" in $XDG_RUNTIME_DIR when that
// is an absolute path to a folder of this user's that nobody else may enter, else in $XDG_CACHE_HOME when that is
// absolute, else in ~/.cache. "" when there is no home folder either. Only named here.
std::string UserTempFolder();

// Creates UserTempFolder(), with a cache folder above it that is missing, and makes it private as
// MakePrivateFolder does. False when it cannot be made so.
bool MakeUserTempFolder();

// Makes `path` a folder only this user may enter: creates it with that access when it is missing, and
// otherwise accepts it only when it is a real folder (not a link) owned by this user, whose access is then
// narrowed to the user alone. False when it cannot be made so.
bool MakePrivateFolder(const std::string& path);

}  // namespace qst::plat
