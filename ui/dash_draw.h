#pragma once
// The small drawing operations the screens share. Sizes in layout units, positions in pixels; everything draws on
// the context's draw list (ui/dash.h). Colours are packed RGBA (IM_COL32).

#include <imgui.h>

#include <ctime>
#include <string>
#include <vector>

#include "core/textures.h"

namespace qst::hub::dash {

// White and black at the given alpha (0..255): the colours most of the dash is drawn in.
inline ImU32 White(int alpha) { return IM_COL32(255, 255, 255, alpha); }
inline ImU32 Black(int alpha) { return IM_COL32(0, 0, 0, alpha); }

// A rectangle in pixels.
struct Rect {
  ImVec2 min;
  ImVec2 max;
};

// Text with its top-left corner at `pos`; wrapped at wrap_width units when wrap_width > 0.
void DrawText(ImFont* font, float size, ImVec2 pos, ImU32 colour, const char* text, float wrap_width = 0.0f);
// Text whose right edge stands at pos.x (top at pos.y).
void DrawTextRight(ImFont* font, float size, ImVec2 pos, ImU32 colour, const char* text);
// Pixel size of the text, wrapped as DrawText would wrap it.
ImVec2 MeasureText(ImFont* font, float size, const char* text, float wrap_width = 0.0f);

// White rectangle at alpha (0..1), corner radius 10.
void DrawPanel(ImVec2 min, ImVec2 max, float alpha);
// A chevron opening to the left (">"), half height h.
void DrawChevron(ImVec2 centre, float h, ImU32 colour);

// The picture filling the rectangle, cropped; alignment 0 keeps its left edge, 0.5 the middle, 1 the right.
// Corner radius in pixels.
void DrawImageCover(const Texture& texture, ImVec2 min, ImVec2 max, float alpha, float alignment,
                    float corner_radius_px);
// Cover when the aspect ratios are within 15 %; otherwise the whole picture over a dimmed cover.
void DrawImageFit(const Texture& texture, ImVec2 min, ImVec2 max, float corner_radius_px);
// DrawImageCover over the whole dash.
void DrawBackgroundArt(const Texture& texture, float alpha, float alignment);
// The dark gradients laid over a full-screen picture so that text stays readable.
void DrawPageShade();
// The settings pages' background: dark fill, the dimmed picture, a four-corner shade.
void DrawSettingsBackdrop(const Texture& texture);
// Track and fill; a negative fraction shows a block sweeping left to right.
void DrawProgressBar(ImVec2 min, ImVec2 max, float fraction, ImU32 colour);

// Breadcrumb, optional gear button and clock along the top. True when the gear was clicked.
bool DrawHeader(const std::vector<std::string>& breadcrumb, bool show_gear);
// The local time, 12-hour clock: "9:05 PM", "10:30 AM".
std::string ClockText();
std::string ClockTextOf(const std::tm& local_time);

// A status badge in the rectangle's bottom-left corner: the text semibold at size 12, white on black at alpha 191,
// its box 8 units in from the left edge and 8 above the bottom, 7 x 3 units of padding, corner radius 4.
void DrawCornerBadge(ImVec2 min, ImVec2 max, const char* text);

// Width of a pill button in layout units.
float ButtonWidth(const char* label, bool play_icon);
// A pill button at `pos`, `height` units high. Reacts to nothing itself: the caller tests IsClicked on the
// returned rectangle and the navigation actions.
Rect DrawButton(ImVec2 pos, const char* label, bool primary, bool focused, bool play_icon, float height);

}  // namespace qst::hub::dash
