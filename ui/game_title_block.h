#pragma once
// What the home screen and the game page both draw under a game's art: its logo fitted into a box, and the status
// line under the title (a running job's status with a progress bar, a failed job's message, or the screen's own
// words about the install state). Each screen keeps its own sizes and words. Interface thread only.
#include <imgui.h>

#include <string>

#include "core/hub_config.h"
#include "core/textures.h"
#include "ui/home_screen_sources.h"

namespace qst::hub {

// The size in layout units of the logo fitted into `width` x `height` with its aspect kept: as wide as the box
// unless that makes it too tall. False while the logo is not loaded.
bool FitLogo(const Texture& logo, float width, float height, ImVec2* size);

struct GameStatusLine {
  std::string text;
  bool running = false;    // a job runs: text is its status, with a progress bar below
  float progress = -1.0f;  // the job's progress while it runs
  bool error = false;      // the last job failed: text is its message
};

// The line of the game's job: while it runs its status and progress, after a failure its message until the next
// job starts. False, with the line untouched, when neither applies and the install state speaks instead.
bool JobStatusLine(const GameJobView& job, GameStatusLine& line);

// "Play asks for your copy of the game the first time" for an Xbox 360 package source, else the same with "disc
// image".
std::string AsksForGameDataText(const GameInfo& game);

// A screen's look of the line, in layout units.
struct GameStatusLineStyle {
  float text_size = 0;
  float bar_top = 0, bar_bottom = 0;  // the progress bar's edges below the line's top
  float bar_right = 0;                // its right edge from the dash's left
  float error_wrap = 0;
  int idle_alpha = 0;  // the install-state words are white at this alpha
};
// The line with its top-left corner at `at` (pixels).
void DrawGameStatusLine(const GameStatusLine& line, ImVec2 at, const GameStatusLineStyle& style);

}  // namespace qst::hub
