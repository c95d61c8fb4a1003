#include "ui/sections_page.h"

#include <algorithm>

#include "ui/dash.h"
#include "ui/nav.h"

namespace qst::hub {
namespace {

using dash::DashContext;
using dash::GetDashContext;
using dash::NavPressed;
using dash::White;

// Layout, in layout units from the dash's top-left corner.
constexpr float kEntryLeft = 48.0f;
constexpr float kEntryRight = 328.0f;
constexpr float kEntryTop = 96.0f;
constexpr float kEntryPitch = 54.0f;  // from one entry's top to the next one's
constexpr float kEntryHeight = 48.0f;
constexpr float kEntryRadius = 8.0f;
constexpr float kEntryTextX = 20.0f;  // from the entry's left edge
constexpr float kEntryTextSize = 17.0f;
constexpr int kSelectedRowsFocusedAlpha = 40;  // the chosen entry while the rows have the focus
constexpr int kHoveredAlpha = 20;
constexpr int kOtherNameAlpha = 183;
constexpr ImU32 kDarkText = IM_COL32(17, 17, 20, 255);  // on the white fill

constexpr float kTitleX = 396.0f;
constexpr float kTitleY = 90.0f;
constexpr float kTitleSize = 28.0f;

constexpr float kRowsLeft = 372.0f;
constexpr float kRowsTop = 146.0f;
constexpr float kRowsRight = 940.0f;
constexpr float kRowsBottomGap = 70.0f;  // above the dash's bottom edge

constexpr float kHelpX = 972.0f;
constexpr float kHelpY = 146.0f;
constexpr float kHelpWidthLess = 1020.0f;  // the panel takes the dash's width less this
constexpr float kHelpMinWidth = 200.0f;
constexpr float kHelpInset = 18.0f;
constexpr float kHelpTextY = 46.0f;
constexpr float kHelpPad = 64.0f;  // the panel's height beyond its help text
constexpr float kHelpAlpha = 0.07f;

dash::Rect EntryRect(int j) {
  const DashContext& c = GetDashContext();
  const float s = c.scale;
  const float top = c.min.y + (kEntryTop + kEntryPitch * static_cast<float>(j)) * s;
  return dash::Rect{ImVec2(c.min.x + kEntryLeft * s, top), ImVec2(c.min.x + kEntryRight * s, top + kEntryHeight * s)};
}

// The column of section names, with the chosen one filled.
void DrawSectionList(const SectionsPageState& state, const std::vector<Section>& sections) {
  const DashContext& c = GetDashContext();
  const float s = c.scale;
  for (int j = 0; j < static_cast<int>(sections.size()); ++j) {
    const dash::Rect r = EntryRect(j);
    const bool chosen = j == state.selected;
    if (chosen) {
      c.draw_list->AddRectFilled(r.min, r.max, White(state.rows_focused ? kSelectedRowsFocusedAlpha : 255),
                                 kEntryRadius * s);
    } else if (dash::IsHovered(r.min, r.max)) {
      c.draw_list->AddRectFilled(r.min, r.max, White(kHoveredAlpha), kEntryRadius * s);
    }
    const bool dark = chosen && !state.rows_focused;
    ImFont* font = dark ? c.font_semibold : c.font;
    const ImU32 colour = dark ? kDarkText : chosen ? White(255) : White(kOtherNameAlpha);
    const char* name = sections[j].name;
    const float h = dash::MeasureText(font, kEntryTextSize, name).y;
    dash::DrawText(font, kEntryTextSize, ImVec2(r.min.x + kEntryTextX * s, (r.min.y + r.max.y - h) / 2.0f), colour,
                   name);
  }
}

// The label and help of the focused row, beside the list.
void DrawHelpPanel(const std::string& label, const std::string& help) {
  const DashContext& c = GetDashContext();
  const float s = c.scale;
  const float w = std::max(c.size.x / s - kHelpWidthLess, kHelpMinWidth);
  const float wrap = w - 2.0f * kHelpInset;
  const ImVec2 text = dash::MeasureText(c.font, 15.0f, help.c_str(), wrap);
  const ImVec2 p0(c.min.x + kHelpX * s, c.min.y + kHelpY * s);
  dash::DrawPanel(p0, ImVec2(p0.x + w * s, p0.y + kHelpPad * s + text.y), kHelpAlpha);
  dash::DrawText(c.font_semibold, 16.0f, ImVec2(p0.x + kHelpInset * s, p0.y + kHelpInset * s), White(255),
                 label.c_str(), wrap);
  dash::DrawText(c.font, 15.0f, ImVec2(p0.x + kHelpInset * s, p0.y + kHelpTextY * s), White(168), help.c_str(),
                 wrap);
}

}  // namespace

int IndexOfSection(const std::vector<Section>& sections, std::string_view name) {
  for (std::size_t i = 0; i < sections.size(); ++i) {
    if (std::string_view(sections[i].name) == name) return static_cast<int>(i);
  }
  return -1;
}

bool DrawSectionsPage(SectionsPageState& state, const std::vector<std::string>& breadcrumb,
                      const std::vector<Section>& sections, SettingsStore* store, const Texture& backdrop) {
  const DashContext& c = GetDashContext();
  const float s = c.scale;

  // 1. A page without sections is only its frame, and B leaves it.
  const int n = static_cast<int>(sections.size());
  if (n == 0) {
    state.rows_focused = false;
    dash::DrawSettingsBackdrop(backdrop);
    dash::DrawHeader(breadcrumb, false);
    dash::DrawHintBar({{dash::NavB, "Back"}});
    return NavPressed(dash::NavB);
  }
  state.selected = std::clamp(state.selected, 0, n - 1);
  if (state.lists.size() < sections.size()) state.lists.resize(sections.size());

  // 2. LB and RB go round the sections, whichever side has the focus.
  if (NavPressed(dash::NavLB)) state.selected = (state.selected + n - 1) % n;
  if (NavPressed(dash::NavRB)) state.selected = (state.selected + 1) % n;
  dash::ConsumeNav(dash::NavLB);
  dash::ConsumeNav(dash::NavRB);

  // 3. The section list moves without wrapping and hands the focus to rows that were counted last frame; Right
  // and A are taken either way, so that the rows opened below in this frame do not act on them too.
  bool leave = false;
  if (!state.rows_focused) {
    if (NavPressed(dash::NavUp)) state.selected = std::max(state.selected - 1, 0);
    if (NavPressed(dash::NavDown)) state.selected = std::min(state.selected + 1, n - 1);
    const bool enter = NavPressed(dash::NavRight) || NavPressed(dash::NavA);
    for (dash::NavAction a : {dash::NavUp, dash::NavDown, dash::NavRight, dash::NavA}) dash::ConsumeNav(a);
    if (enter && state.lists[state.selected].row_count > 0) state.rows_focused = true;
    leave = NavPressed(dash::NavB);
  } else if (NavPressed(dash::NavB)) {
    dash::ConsumeNav(dash::NavB);
    state.rows_focused = false;
  }

  // 4.
  dash::DrawSettingsBackdrop(backdrop);
  dash::DrawHeader(breadcrumb, false);

  // 5. A click on a name chooses that section and gives the focus to the list; the column is drawn after it, so
  // that the click shows in this frame.
  for (int j = 0; j < n; ++j) {
    const dash::Rect r = EntryRect(j);
    if (dash::IsClicked(r.min, r.max)) {
      state.selected = j;
      state.rows_focused = false;
    }
  }
  DrawSectionList(state, sections);

  // 6.
  const Section& section = sections[state.selected];
  dash::DrawText(c.font_semibold, kTitleSize, ImVec2(c.min.x + kTitleX * s, c.min.y + kTitleY * s), White(255),
                 section.name);

  // 7. The chosen section's rows. The mouse moving onto a row or clicking one gives the rows the focus; Left that
  // no row used (a toggle, link or key row) hands it back to the section list.
  std::string label;
  std::string help;
  bool mouse_focused = false;
  bool left_unused = false;
  {
    dash::Rows rows(state.lists[state.selected], ImVec2(c.min.x + kRowsLeft * s, c.min.y + kRowsTop * s),
                    ImVec2(c.min.x + kRowsRight * s, c.max.y - kRowsBottomGap * s), state.rows_focused, store);
    if (section.rows) section.rows(rows);
    label = rows.focused_label;
    help = rows.focused_help;
    mouse_focused = rows.mouse_focused;
    left_unused = rows.left_unused;
  }
  if (mouse_focused) state.rows_focused = true;
  if (left_unused) state.rows_focused = false;

  // 8.
  if (state.rows_focused && !label.empty() && !help.empty()) DrawHelpPanel(label, help);

  // 9.
  if (state.rows_focused) {
    dash::DrawHintBar({{dash::NavA, "Change"},
                       {dash::NavX, "Default"},
                       {dash::NavB, "Back"},
                       {dash::NavLB, ""},
                       {dash::NavRB, "Section"}});
  } else {
    dash::DrawHintBar({{dash::NavA, "Select"}, {dash::NavB, "Back"}, {dash::NavLB, ""}, {dash::NavRB, "Section"}});
  }

  // 10.
  return leave;
}

}  // namespace qst::hub
