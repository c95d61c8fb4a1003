// The home screen's tiles: a game's card, the projects card and the round buttons.
#include <string>
#include <vector>

#include "ui/app_state.h"
#include "core/hub_config.h"
#include "ui/dash.h"
#include "ui/home_screen.h"
#include "ui/home_screen_sources.h"

namespace qst::hub {
namespace {

using dash::DashContext;
using dash::GetDashContext;
using dash::Black;
using dash::White;

constexpr float kCardRadius = 8.0f;
constexpr float kShadowRadius = 10.0f;
const ImVec2 kShadowOffset(4.0f, 8.0f);
constexpr int kShadowAlpha = 114;

constexpr float kCardTitleSize = 20.0f;
const ImVec2 kCardTitlePos(12.0f, 14.0f);

constexpr int kProjectSlices = 4;
constexpr float kSliceGap = 3.0f;
constexpr float kCaptionSize = 14.0f;
constexpr const char* kProjectsCaption = "Other QST Projects";

constexpr float kSymbolHeight = 0.42f;  // the symbol's centre, as a fraction of the tile's height
constexpr float kIconHalf = 17.0f;
constexpr float kButtonLabelSize = 13.0f;
constexpr float kLabelTop = 0.3f;       // the label's top above the tile's bottom, as a fraction of its height

void DrawShadow(ImVec2 min, ImVec2 max) {
  const DashContext& c = GetDashContext();
  const float s = c.scale;
  c.draw_list->AddRectFilled(ImVec2(min.x + kShadowOffset.x * s, min.y + kShadowOffset.y * s),
                             ImVec2(max.x + kShadowOffset.x * s, max.y + kShadowOffset.y * s), Black(kShadowAlpha),
                             kShadowRadius * s);
}

}  // namespace

void DrawGameCard(AppState& app, int game, ImVec2 min, ImVec2 max, bool focused) {
  const DashContext& c = GetDashContext();
  ImDrawList* dl = c.draw_list;
  const float s = c.scale;
  const GameInfo& info = Games()[game];
  // 1.
  DrawShadow(min, max);
  // 2. The grid picture, or the accent colour with the title.
  const Texture grid = GameArtOf(app, game).grid;
  if (grid.id != 0) {
    dash::DrawImageCover(grid, min, max, 1.0f, 0.5f, kCardRadius * s);
  } else {
    const ImVec4 accent(info.accent_color[0], info.accent_color[1], info.accent_color[2], info.accent_color[3]);
    dl->AddRectFilled(min, max, dash::ColorWithAlpha(accent, 0.8f), kCardRadius * s);
    dash::DrawText(c.font_bold, kCardTitleSize, ImVec2(min.x + kCardTitlePos.x * s, min.y + kCardTitlePos.y * s),
                   White(255), info.title, (max.x - min.x) / s - 2.0f * kCardTitlePos.x);
  }
  // 3. The badge with the game's status.
  const std::string status = GameStatusText(app, game);
  if (!status.empty()) {
    dash::DrawCornerBadge(min, max, status.c_str());
  }
  // 4.
  if (focused) dash::DrawFocusRing(min, max, kCardRadius);
}

void DrawProjectsCard(AppState& app, ImVec2 min, ImVec2 max, bool focused) {
  const DashContext& c = GetDashContext();
  ImDrawList* dl = c.draw_list;
  const float s = c.scale;
  // 1.
  DrawShadow(min, max);
  dl->AddRectFilled(min, max, IM_COL32(28, 29, 34, 255), kCardRadius * s);

  // 2. The first four projects with a card picture, as slices stacked from the top.
  std::vector<int> rows;
  const std::vector<ProjectEntry>& catalogue = GetHubConfig().projects;
  for (int i = 0; i < static_cast<int>(catalogue.size()) && static_cast<int>(rows.size()) < kProjectSlices; ++i)
    if (catalogue[i].card_art_url && *catalogue[i].card_art_url) rows.push_back(i);
  if (!rows.empty()) {
    const float k = static_cast<float>(rows.size());
    const float gap = kSliceGap * s;
    const float slice = (max.y - min.y - (k - 1.0f) * gap) / k;
    dl->PushClipRect(min, max, true);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const float top = min.y + static_cast<float>(i) * (slice + gap);
      dash::DrawImageFit(ProjectCardPicture(app, rows[i]), ImVec2(min.x, top), ImVec2(max.x, top + slice),
                         i == 0 ? kCardRadius * s : 0.0f);
    }
    dl->PopClipRect();
  }

  // 3. The caption over a shade that rises from the bottom.
  const float wrap = (max.x - min.x) / s - 16.0f;
  const ImVec2 cs = dash::MeasureText(c.font_semibold, kCaptionSize, kProjectsCaption, wrap);
  const float u = max.y - cs.y - 18.0f * s;
  dl->AddRectFilledMultiColor(ImVec2(min.x, u - 20.0f * s), max, Black(0), Black(0), Black(234), Black(234));
  dash::DrawText(c.font_semibold, kCaptionSize, ImVec2(min.x + 8.0f * s, u + 6.0f * s), White(255), kProjectsCaption,
                 wrap);
  // 4.
  if (focused) dash::DrawFocusRing(min, max, kCardRadius);
}

void DrawRoundButton(ImVec2 min, ImVec2 max, const char* label, int sign, bool focused, const Texture& icon,
                     std::optional<ImU32> colour) {
  const DashContext& c = GetDashContext();
  ImDrawList* dl = c.draw_list;
  const float s = c.scale;
  const float height = max.y - min.y;
  // 1. Fill, lighter while hovered.
  const bool hovered = dash::IsHovered(min, max);
  if (colour) {
    dl->AddRectFilled(min, max, *colour, kCardRadius * s);
    if (hovered) dl->AddRectFilled(min, max, White(20), kCardRadius * s);
  } else {
    dl->AddRectFilled(min, max, White(hovered ? 40 : 22), kCardRadius * s);
  }

  // 2-3. The icon, or the sign drawn in lines.
  const float cx = (min.x + max.x) / 2.0f;
  const float cy = min.y + kSymbolHeight * height;
  const ImU32 ink = White(216);
  const float thick = 1.8f * s;
  if (icon.id != 0) {
    dash::DrawImageCover(icon, ImVec2(cx - kIconHalf * s, cy - kIconHalf * s),
                         ImVec2(cx + kIconHalf * s, cy + kIconHalf * s), 1.0f, 0.5f, 0.0f);
  } else if (sign == 0) {
    // Sliders: three lines with their knobs left, right, left.
    const float knobs[3] = {-6.0f, 6.0f, -6.0f};
    for (int i = 0; i < 3; ++i) {
      const float y = cy + static_cast<float>(i - 1) * 9.0f * s;
      dl->AddLine(ImVec2(cx - 14.0f * s, y), ImVec2(cx + 14.0f * s, y), ink, thick);
      dl->AddCircleFilled(ImVec2(cx + knobs[i] * s, y), 3.5f * s, ink, 12);
    }
  } else {
    // Power: a ring open at the top with a stroke through the opening.
    dl->PathArcTo(ImVec2(cx, cy), 11.9f * s, -0.8707951f, 4.0123854f, 24);
    dl->PathStroke(ink, ImDrawFlags_None, thick);
    dl->AddLine(ImVec2(cx, cy - 14.0f * s), ImVec2(cx, cy - 2.0f * s), ink, thick);
  }

  // 4. The label under it, centred.
  const float wrap = (max.x - min.x) / s - 12.0f;
  const ImVec2 ls = dash::MeasureText(c.font, kButtonLabelSize, label, wrap);
  dash::DrawText(c.font, kButtonLabelSize, ImVec2(cx - ls.x / 2.0f, max.y - kLabelTop * height), White(229), label,
                 wrap);
  // 5.
  if (focused) dash::DrawFocusRing(min, max, kCardRadius);
}

}  // namespace qst::hub
