#pragma once
// Where the system says the Steam client is installed, for the Steam integration to look in.
#include <string>
#include <vector>

namespace qst::plat {

// The folders the Steam client may be installed in, most likely first. On Windows: the current user's
// registry value, then the Program Files folders. Here: the client's folders in the user's home,
// ~/.steam/steam, ~/.local/share/Steam and the sandboxed ~/.var/app/com.valvesoftware.Steam/.local/share/Steam.
// Nothing is checked for existence; empty when the home folder is unknown.
std::vector<std::string> SteamInstallFolders();

}  // namespace qst::plat
