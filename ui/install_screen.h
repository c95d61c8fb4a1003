#pragma once
// The install screen: where the user gives a game its data from their own copy. A list of what the port needs,
// the choosers that open the file window (or a dropped file), and while the install job runs its progress and a
// Cancel row; beside it a panel describing the supported disc or package. Drawn anew each frame from the App's
// state; it starts the install jobs and collects their end itself. Interface thread only.
#include <imgui.h>

#include <cstdint>
#include <string>

#include "core/hub_config.h"

namespace qst::hub {

class AppState;
namespace dash {
class Rows;
}  // namespace dash

// The whole screen for `game`; App::Frame calls it while the view is Install.
void DrawInstallScreen(AppState& app, int game);
// The list's rows for an Xbox 360 package game.
void DrawPackageSource(AppState& app, int game, dash::Rows& rows);

// The information panel beside the list: position in pixels, width in layout units. A PlayStation game's panel
// is DrawSupportedDiscs.
void DrawSourceInfo(const GameInfo& game, ImVec2 position, float width);
void DrawSupportedDiscs(const GameInfo& game, ImVec2 position, float width);

// The regions of the game's discs as a sentence: "USA", "USA or Europe", "USA, Europe or Japan".
std::string DiscRegionsText(const GameInfo& game);
// A disc image's size: "700 MB" below 1 GiB, "1.0 GB" from there on.
std::string DiscSizeText(std::uint64_t bytes);
// A package's size: "0.50 GB".
std::string PackageSizeText(std::uint64_t bytes);

}  // namespace qst::hub
