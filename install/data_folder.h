#pragma once
// A game's data folder is only ever replaced whole, by the copy that an install filled and checked in its staging
// folder beside it (`<data folder>.part`): by renames, so that no failure leaves the game without its old data.
#include <string>

namespace qst::hub {

// Removes a folder with everything in it. Errors are ignored: every install clears what an earlier one left.
void RemoveTree(const std::string& path);

// Puts the checked copy in `staging` in place of the data folder `destination`: the old folder steps aside as
// ".old", the copy takes its name, and only then is the old one removed. When the copy cannot take its place,
// the old folder is moved back. Returns the system's text of a failure, "" on success.
std::string ReplaceDataFolder(const std::string& staging, const std::string& destination);

}  // namespace qst::hub
