#pragma once
// The render-resolution multiple behind an upscaler mode: how many 720-line steps the game draws at for an output
// height, so that the settings can tell the player what a mode means on their screen.
#include <string_view>

namespace qst::hub {

// For "native", "quality", "balanced" and "performance": the output height divided by the mode's factor, in
// steps of 720 lines, rounded and kept within 1..8; "performance" stays at least one step below "quality" unless
// that is 1 already. 0 for any other mode.
int RenderSteps(std::string_view mode, int output_height);

}  // namespace qst::hub
