#include "ui/rows.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "core/sounds.h"
#include "ui/dash.h"
#include "ui/input_snapshot.h"
#include "ui/modal.h"
#include "ui/nav.h"

namespace qst::hub::dash {
namespace {

// Layout, in layout units.
constexpr float kClipMargin = 8.0f;      // drawing may spill this far outside the list (focus glow, knobs)
constexpr float kWheelStep = 90.0f;      // scroll per wheel step
constexpr float kTextX = 24.0f;          // left edge of labels and texts
constexpr float kRightInset = 24.0f;     // right edge of values
constexpr float kLabelSize = 17.0f;
constexpr float kHighlightRadius = 8.0f;
constexpr float kHighlightRate = 22.0f;  // fraction of the distance per second the highlight glides
constexpr float kSeparatorInset = 4.0f;
constexpr float kScrollMargin = 8.0f;    // space kept above or below a row scrolled into view
constexpr float kScrollbarX = 14.0f;
constexpr float kScrollbarWidth = 3.0f;

constexpr float kHeadingTop = 14.0f;
constexpr float kHeadingBottom = 32.0f;
constexpr float kParagraphPad = 18.0f;
constexpr float kInfoHeight = 44.0f;
constexpr float kInfoValueRoom = 220.0f;  // the label's share of an Info row
constexpr float kLinkHeight = 60.0f;
constexpr float kKeyHeight = 60.0f;
constexpr float kProgressHeight = 58.0f;
constexpr float kAchievementHeight = 76.0f;
constexpr float kIconSide = 52.0f;

constexpr const char* kKeyBindingHelp = "Press A, or click, then press the key to use.";

}  // namespace

void DrawTintedImage(const Texture& texture, ImVec2 min, ImVec2 max, ImU32 tint, float corner_radius_px) {
  if (texture.id == 0) return;
  const ImTextureID id = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(texture.id));
  GetDashContext().draw_list->AddImageRounded(id, min, max, ImVec2(0, 0), ImVec2(1, 1), tint, corner_radius_px);
}

Rows::Rows(RowsState& state_in, ImVec2 min_in, ImVec2 max_in, bool active_in, SettingsStore* store_in)
    : state(state_in), min(min_in), max(max_in), active(active_in), store(store_in) {
  // 1. The frame's scale; every flag starts false.
  const DashContext& c = GetDashContext();
  scale = c.scale;

  // 2. The list takes the moves it uses, so no later widget of the frame sees them.
  if (active) {
    nav_up = NavPressed(NavUp);
    nav_down = NavPressed(NavDown);
    nav_left = NavPressed(NavLeft);
    nav_right = NavPressed(NavRight);
    nav_accept = NavPressed(NavA);
    nav_default = NavPressed(NavX);
    for (NavAction a : {NavUp, NavDown, NavLeft, NavRight, NavA, NavX}) ConsumeNav(a);
    const int last = std::max(state.row_count - 1, 0);
    if (nav_up) state.focused = std::max(state.focused - 1, 0);
    if (nav_down) state.focused = std::min(state.focused + 1, last);
    left_unused = nav_left;
  }

  // 3. The rows may have changed since the last frame: the focus stays on its position, within the count.
  state.focused = std::clamp(state.focused, 0, std::max(state.row_count - 1, 0));

  // 4. The wheel scrolls freely; the destructor brings the scroll back into range.
  const float wheel = MouseWheel().y;
  if (!IsModalOpen() && wheel != 0.0f && IsMousePosValid()) {
    const ImVec2 p = MousePos();
    if (p.x >= min.x && p.x < max.x && p.y >= min.y && p.y < max.y) state.scroll -= wheel * kWheelStep * scale;
  }

  // 5.
  cursor_y = min.y - state.scroll;

  // 6. Rows scrolled out of the rectangle are cut off, leaving room for the highlight's outline.
  const float m = kClipMargin * scale;
  c.draw_list->PushClipRect(ImVec2(min.x - m, min.y - m), ImVec2(max.x + m, max.y + m), true);
}

Rows::~Rows() {
  DashContext& c = GetDashContext();
  // 1.
  c.draw_list->PopClipRect();

  // 2. What the next frame's focus and scroll work with.
  state.row_count = row_index;
  state.content_height = cursor_y - (min.y - state.scroll);
  const float view = max.y - min.y;

  // 3. Only a move by Up or Down brings the focused row into view; the wheel leaves it where it is.
  if ((nav_up || nav_down) && focused_top >= 0.0f) {
    if (focused_top < state.scroll) state.scroll = focused_top - kScrollMargin * scale;
    if (focused_bottom > state.scroll + view) state.scroll = focused_bottom - view + kScrollMargin * scale;
  }

  // 4. A list that became shorter scrolls back into range.
  state.scroll = std::clamp(state.scroll, 0.0f, std::max(state.content_height - view, 0.0f));

  // 5. The scrollbar, only when the content does not fit.
  if (state.content_height > view + 1.0f) {
    const float thumb = view * view / state.content_height;
    const float top = min.y + state.scroll / (state.content_height - view) * (view - thumb);
    const float x = max.x + kScrollbarX * scale;
    c.draw_list->AddRectFilled(ImVec2(x, top), ImVec2(x + kScrollbarWidth * scale, top + thumb), White(89),
                               2.0f * scale);
  }
}

bool Rows::Row(float height, const std::string& label, const std::string& help) {
  const DashContext& c = GetDashContext();
  ImDrawList* dl = c.draw_list;

  // 1. Place the row; each kind moves cursor_y itself after drawing.
  const int index = row_index++;
  row_height = height * scale;
  row_top = cursor_y;
  const float bottom = row_top + row_height;

  // 2. The mouse, over the visible part of the row only.
  clicked = false;
  if (min.y < bottom && row_top < max.y && !IsModalOpen() && IsMousePosValid()) {
    const ImVec2 p = MousePos();
    const float top = std::max(min.y, row_top), low = std::min(max.y, bottom);
    if (p.x >= min.x && p.x < max.x && p.y >= top && p.y < low) {
      if (MouseMoved() && state.focused != index) {
        state.focused = index;
        mouse_focused = true;
        PlayDashSound(kSoundMove, 1.0f);
      }
      if (IsMouseClicked(0)) {
        clicked = true;
        PlayDashSound(kSoundActivate, 1.0f);
        state.focused = index;
        mouse_focused = true;
      }
    }
  }

  // 3. The focused row tells the caller its texts and where it stands.
  row_focused = index == state.focused;
  const float content_top = min.y - state.scroll;
  if (row_focused) {
    focused_label = label;
    focused_help = help;
    focused_top = row_top - content_top;
    focused_bottom = focused_top + row_height;
  }

  // 4. The highlight glides to the focused row; the other rows get a faint separator.
  if (row_focused && (active || mouse_focused)) {
    const float y = row_top - content_top;
    float& hy = state.highlight_y;
    if (hy < 0.0f) hy = y;
    hy += (y - hy) * std::min(ImGui::GetIO().DeltaTime * kHighlightRate, 1.0f);
    if (std::fabs(y - hy) < 0.5f) hy = y;
    const ImVec2 a(min.x, content_top + hy), b(max.x, content_top + hy + row_height);
    dl->AddRectFilled(a, b, White(35), kHighlightRadius * scale);
    dl->AddRect(a, b, White(255), kHighlightRadius * scale, 0, 2.0f * scale);
  } else {
    const float y = bottom - 0.5f;
    dl->AddLine(ImVec2(min.x + kSeparatorInset * scale, y), ImVec2(max.x - kSeparatorInset * scale, y), White(17),
                1.0f);
  }

  // 5.
  if (!label.empty()) {
    const ImVec2 size = MeasureText(c.font, kLabelSize, label.c_str());
    DrawText(c.font, kLabelSize, ImVec2(min.x + kTextX * scale, Centre() - size.y / 2.0f), White(255), label.c_str());
  }

  // 6.
  return row_focused && active;
}

float Rows::Heading(const std::string& text) {
  const DashContext& c = GetDashContext();
  cursor_y += kHeadingTop * scale;
  DrawText(c.font_semibold, 14.0f, ImVec2(min.x + kTextX * scale, cursor_y), White(140), text.c_str());
  cursor_y += kHeadingBottom * scale;
  return cursor_y;
}

float Rows::Paragraph(const std::string& text, bool dim) {
  const DashContext& c = GetDashContext();
  float wrap = (max.x - min.x) / scale - 2.0f * kTextX;
  if (wrap <= 0.0f) wrap = 0.0f;  // no room to wrap in: one line
  DrawText(c.font, 15.0f, ImVec2(min.x + kTextX * scale, cursor_y + 6.0f * scale), White(dim ? 158 : 229),
           text.c_str(), wrap);
  cursor_y += kParagraphPad * scale + MeasureText(c.font, 15.0f, text.c_str(), wrap).y;
  return cursor_y;
}

void Rows::Info(const std::string& label, const std::string& value) {
  const DashContext& c = GetDashContext();
  const float centre = cursor_y + kInfoHeight * scale / 2.0f;
  const ImVec2 ls = MeasureText(c.font, 15.0f, label.c_str());
  DrawText(c.font, 15.0f, ImVec2(min.x + kTextX * scale, centre - ls.y / 2.0f), White(153), label.c_str());
  // A long value shrinks, down to size 10, to leave the label its room.
  const float room = (max.x - min.x) - kInfoValueRoom * scale;
  float size = 15.0f;
  while (size > 10.0f && MeasureText(c.font, size, value.c_str()).x > room) size -= 1.0f;
  const ImVec2 vs = MeasureText(c.font, size, value.c_str());
  DrawTextRight(c.font, size, ImVec2(Right() - kRightInset * scale, centre - vs.y / 2.0f), White(234),
                value.c_str());
  cursor_y += kInfoHeight * scale;
}

bool Rows::Link(const std::string& label, const std::string& help, const std::string& value) {
  const DashContext& c = GetDashContext();
  const bool f = Row(kLinkHeight, label, help);
  const bool activated = (f && nav_accept) || clicked;
  DrawChevron(ImVec2(Right() - 26.0f * scale, Centre()), 6.0f, White(153));
  if (!value.empty()) {
    const ImVec2 vs = MeasureText(c.font, 16.0f, value.c_str());
    DrawTextRight(c.font, 16.0f, ImVec2(Right() - 44.0f * scale, Centre() - vs.y / 2.0f), White(183),
                  value.c_str());
  }
  cursor_y += kLinkHeight * scale;
  return activated;
}

bool Rows::KeyBinding(const std::string& label, const std::string& binding_text) {
  const DashContext& c = GetDashContext();
  ImDrawList* dl = c.draw_list;
  const bool f = Row(kKeyHeight, label, kKeyBindingHelp);
  const bool activated = (f && nav_accept) || clicked;
  const ImVec2 ts = MeasureText(c.font_semibold, 14.0f, binding_text.c_str());
  const float right = Right() - kRightInset * scale;
  const float left = right - ts.x - 24.0f * scale;
  const ImVec2 a(left, Centre() - 15.0f * scale), b(right, Centre() + 15.0f * scale);
  dl->AddRectFilled(a, b, White(25), 6.0f * scale);
  dl->AddRect(a, b, White(89), 6.0f * scale, 0, 1.2f * scale);
  DrawText(c.font_semibold, 14.0f, ImVec2(left + 12.0f * scale, Centre() - ts.y / 2.0f), White(234),
           binding_text.c_str());
  cursor_y += kKeyHeight * scale;
  return activated;
}

float Rows::Progress(const std::string& label, float fraction) {
  const DashContext& c = GetDashContext();
  const float x = min.x + kTextX * scale;
  const float right = Right() - kRightInset * scale;
  DrawText(c.font, 15.0f, ImVec2(x, cursor_y + 8.0f * scale), White(216), label.c_str());
  if (fraction >= 0.0f) {
    char percent[32];
    std::snprintf(percent, sizeof(percent), "%.0f%%", static_cast<double>(fraction) * 100.0);
    DrawTextRight(c.font, 15.0f, ImVec2(right, cursor_y + 8.0f * scale), White(153), percent);
  }
  DrawProgressBar(ImVec2(x, cursor_y + 36.0f * scale), ImVec2(right, cursor_y + 42.0f * scale), fraction,
                  White(255));
  cursor_y += kProgressHeight * scale;
  return cursor_y;
}

float Rows::AchievementRow(const Texture& icon, const AchievementRowData& a) {
  const DashContext& c = GetDashContext();
  ImDrawList* dl = c.draw_list;
  // 1. A locked achievement may keep its real description a secret.
  const std::string help(a.unlocked || a.unachieved_description.empty() ? a.description : a.unachieved_description);
  // 2.
  Row(kAchievementHeight, std::string(), help);
  // 3. The icon, greyed while locked; a translucent square without one.
  const ImVec2 i0(min.x + 16.0f * scale, row_top + 12.0f * scale);
  const ImVec2 i1(i0.x + kIconSide * scale, i0.y + kIconSide * scale);
  if (icon.id != 0) {
    const ImU32 tint = a.unlocked ? White(255) : IM_COL32(80, 80, 80, 110);
    DrawTintedImage(icon, i0, i1, tint, 6.0f * scale);
  } else {
    dl->AddRectFilled(i0, i1, White(25), 6.0f * scale);
  }
  // 4. Name and text.
  const float tx = i1.x + 16.0f * scale;
  const std::string name(a.label);
  DrawText(c.font_semibold, 16.0f, ImVec2(tx, i0.y + 2.0f * scale), a.unlocked ? White(255) : White(153),
           name.c_str());
  const float wrap = (max.x - tx) / scale - 110.0f;
  DrawText(c.font, 14.0f, ImVec2(tx, i0.y + 26.0f * scale), White(140), help.c_str(), wrap > 0.0f ? wrap : 0.0f);
  // 5.
  if (a.gamerscore > 0) {
    char score[32];
    std::snprintf(score, sizeof(score), "%d G", a.gamerscore);
    DrawTextRight(c.font_semibold, 15.0f, ImVec2(Right() - kRightInset * scale, i0.y + 16.0f * scale),
                  White(a.unlocked ? 229 : 102), score);
  }
  // 6.
  if (a.unlocked)
    dl->AddCircleFilled(ImVec2(i1.x - 2.0f * scale, i1.y - 2.0f * scale), 8.0f * scale, IM_COL32(93, 194, 30, 255),
                        16);
  // 7.
  cursor_y += kAchievementHeight * scale;
  return cursor_y;
}

}  // namespace qst::hub::dash
