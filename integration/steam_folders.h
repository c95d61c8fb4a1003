#pragma once
// Where Steam is installed and which of its accounts the launcher's shortcut goes to, from Steam's own files:
// the numbered folders under "userdata" and the sign-in list config/loginusers.vdf.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qst {

struct SteamLocation {
  std::string folder;                 // the Steam installation folder, UTF-8 with '/'
  std::vector<std::string> accounts;  // account ids to change: decimal names of folders in userdata; never empty
};

// The folders Steam may be installed in, most likely first, each normalised lexically.
std::vector<std::string> SteamFolderCandidates();

// The first candidate with a "userdata" folder, and its accounts: the one loginusers.vdf names as signed in
// most recently, else every numbered folder. None when Steam or an account is not found. Reports nothing.
std::optional<SteamLocation> FindSteam();

// The account of `loginusers` (the text of loginusers.vdf) to change, among `folders` (the numbered userdata
// folders): the one marked "MostRecent" "1" first, then the largest "Timestamp", then the earliest listed.
// "" when no listed account has a folder. Safe on any bytes.
std::string ChooseSteamAccount(std::string_view loginusers, const std::vector<std::string>& folders);

}  // namespace qst
