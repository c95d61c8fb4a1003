#pragma once
// Whether a game is installed and playable, and which version of its port: read from what the installers leave
// in the game's folder (the port's program, the recorded disc or the copied data, the install manifest).
#include <string>

#include "core/hub_config.h"

namespace qst::hub {

// InstallState values.
inline constexpr int kNotInstalled = 0;  // the port's program is missing
inline constexpr int kNeedsGameData = 1; // the port is there, the game's data is not
inline constexpr int kReadyToPlay = 2;

// The port's program: for a PlayStation game the one in the installed disc's region folder (the first
// disc's when none is installed), otherwise <game folder>/<exe>.
std::string GameExePath(const GameInfo& game);

// kNotInstalled, kNeedsGameData or kReadyToPlay.
int InstallState(const GameInfo& game);

// The version line of the game folder's update-files.txt; "" when it is missing or damaged. Non-empty means
// the launcher installed the port.
std::string InstalledVersion(const GameInfo& game);

}  // namespace qst::hub
