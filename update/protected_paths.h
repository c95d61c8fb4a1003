#pragma once
// Paths inside a game folder that installing and retiring never touch: the game's data, settings, saves,
// caches and the update's own staging folder. Each entry is relative to the game folder, lower-case and
// '/'-separated, with no leading "./" and no trailing '/'.
#include <string>
#include <string_view>
#include <vector>

namespace qst {

// Lower-cases `path` (ASCII), turns '\' into '/', drops leading "./" and trailing '/', and appends it unless
// nothing is left.
void AddProtectedPath(std::vector<std::string>& list, std::string_view path);

// True when `path` equals an entry or lies under one ("games" protects "games/x" but not "games2").
bool IsProtectedPath(const std::vector<std::string>& list, std::string_view path);

// The protected list for `folder`: relative paths are taken as they are; absolute ones are made relative to
// the folder, and dropped when they lie outside it or name the folder itself.
std::vector<std::string> RelativeToGameFolder(const std::vector<std::string>& paths, const std::string& folder);

}  // namespace qst
