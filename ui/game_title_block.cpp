/*
 * Fits a logo into a box, turns a job's state into a status line and draws that line.
 * JobStatusLine fills the line or leaves it for the caller's own words, and DrawGameStatusLine
 * then picks the look from the running and error flags.
 */
#include "ui/game_title_block.h"

#include "core/hub_config.h"
#include "ui/dash.h"
#include "ui/home_screen.h"

namespace qst::hub {

using dash::White;

namespace {

constexpr ImU32 kErrorColour = IM_COL32(255, 130, 120, 255);

}  // namespace

bool FitLogo(const Texture& logo, float width, float height, ImVec2* size) {
  if (logo.id == 0 || logo.width <= 0 || logo.height <= 0) return false;
  const float w = static_cast<float>(logo.width), h = static_cast<float>(logo.height);
  *size = ImVec2(width, width * h / w);
  // Width is tried first: in a 320 x 170 box an 800 x 200 logo becomes 320 x 80, while a 400 x 400
  // one would be 320 high and so becomes 170 x 170.
  if (size->y > height) *size = ImVec2(height * w / h, height);
  return true;
}

bool JobStatusLine(const GameJobView& job, GameStatusLine& line) {
  if (job.running) {
    line.running = true;
    line.progress = job.progress;
    line.text = job.status + PercentText(job.progress);
    return true;
  }
  // An error without a message does not count, so the caller's words show instead of an empty
  // line.
  if (job.error && !job.message.empty()) {
    line.error = true;
    line.text = job.message;
    return true;
  }
  return false;
}

std::string AsksForGameDataText(const GameInfo& game) {
  const bool package = game.source_kind == kXboxPackageSource;
  return std::string("Play asks for your ") + (package ? "copy of the game" : "disc image") + " the first time";
}

void DrawGameStatusLine(const GameStatusLine& line, ImVec2 at, const GameStatusLineStyle& style) {
  const dash::DashContext& c = dash::GetDashContext();
  const float s = c.scale;
  if (line.running) {
    dash::DrawText(c.font, style.text_size, at, White(216), line.text.c_str());
    // The style's offsets are layout units and need the scale; at is already in pixels.
    dash::DrawProgressBar(ImVec2(at.x, at.y + style.bar_top * s),
                          ImVec2(c.min.x + style.bar_right * s, at.y + style.bar_bottom * s), line.progress, White(255));
  } else if (line.error) {
    dash::DrawText(c.font, style.text_size, at, kErrorColour, line.text.c_str(), style.error_wrap);
  } else {
    dash::DrawText(c.font, style.text_size, at, White(style.idle_alpha), line.text.c_str());
  }
}

}  // namespace qst::hub
