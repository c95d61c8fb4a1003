/*
 * Appends fixed suffixes to the home folder.
 */
#include "platform/steam_install.h"

#include "platform/known_folders.h"

namespace qst::plat {

std::vector<std::string> SteamInstallFolders() {
  std::string home = HomeFolder();
  // An empty home would give paths from the root, such as /.steam/steam.
  if (home.empty()) return {};
  return {
      home + "/.steam/steam",
      home + "/.local/share/Steam",
      home + "/.var/app/com.valvesoftware.Steam/.local/share/Steam",
  };
}

}  // namespace qst::plat
