#pragma once
// The launcher's entry in Steam's list of non-Steam games (userdata/<account>/config/shortcuts.vdf): finding it,
// adding or repairing it with its grid pictures in every account, and telling whether it is there. Runs on the
// Add-to-Steam worker and the probe thread, with Steam closed while a list is changed.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "integration/binary_vdf.h"
#include "integration/steam_art.h"
#include "integration/steam_folders.h"

namespace qst {

struct SteamAddResult {
  bool ok = false;     // every account's list was written
  int art_count = 0;   // the fewest pictures written for one account (0 to 5)
  std::string message; // the sentence for the user when not ok
};

// The standard CRC-32 of exe_text followed by app_name, with the top bit set: the id Steam gives the shortcut,
// and the number its grid pictures are named after. exe_text is the program path as the entry's "exe" holds it,
// in double quotes.
std::uint32_t ShortcutAppId(std::string_view exe_text, std::string_view app_name);

// The build's product title, the name the shortcut shows in Steam.
std::string ShortcutAppName();

// <steam>/userdata/<account>/config/shortcuts.vdf
std::string ShortcutsVdfPath(const std::string& steam_folder, const std::string& account);

// The running launcher's own program, the one the shortcut starts; "" when it cannot be had.
std::string OwnExePath();

// The first entry of the "shortcuts" map that is a map whose "exe" string names the same file as `exe` (quotes
// removed, compared as the system compares paths); null when there is none.
VdfNode* FindShortcutEntry(std::vector<VdfNode>& entries, const std::string& exe);
const VdfNode* FindShortcutEntry(const std::vector<VdfNode>& entries, const std::string& exe);

// The key of a new entry: one more than the largest key made only of decimal digits ("0" when there is none),
// counted in decimal text so that no key is too long to count past.
std::string NextShortcutKey(const std::vector<VdfNode>& entries);

// A new entry under `key` with its 18 children in Steam's order.
VdfNode MakeShortcutEntry(std::string_view key, std::uint32_t app_id, std::string_view exe_text,
                          std::string_view start_text);

// True when `steam` lists an account and every account's list can be read and holds the launcher's entry.
bool IsAddedToSteam(const SteamLocation& steam);

// Adds or repairs the launcher's entry in every account of `steam`, writes the downloaded pictures of `art`
// into its grid folder and switches Steam's controller configuration off for it. Each list is kept as its
// backup first and replaced in one move. Stops at the first account whose list cannot be read or saved; the
// accounts before it keep their changes.
SteamAddResult AddToSteam(const SteamLocation& steam, const std::vector<SteamArtFile>& art);

}  // namespace qst
