// The game page's three cards: achievements (or the PlayStation disc), release notes and saves.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/app_state.h"
#include "core/hub_config.h"
#include "core/install_layout.h"
#include "install/install_state.h"
#include "install/disc_txt.h"
#include "ui/dash.h"
#include "ui/game_page.h"
#include "ui/home_screen.h"
#include "ui/home_screen_sources.h"
#include "ui/rows.h"

namespace qst::hub {
namespace {

using dash::DashContext;
using dash::GetDashContext;
using dash::Black;
using dash::White;

constexpr float kPanelAlpha = 0.08f;
constexpr float kInset = 18.0f;
constexpr float kTextTop = 80.0f;
constexpr float kTextSize = 14.0f;
constexpr float kCardRadius = 10.0f;

constexpr float kIconTop = 84.0f;
constexpr float kIconSide = 44.0f;
// An icon of 44 plus a gap of 8.
constexpr float kIconPitch = 52.0f;
constexpr float kIconRadius = 6.0f;

// Lies 24 units below the card's text line at 80, so a running task's status appears in addition
// to the backup line.
constexpr float kSavesStatusTop = 104.0f;

// A line of text under a card's title.
void DrawCardText(ImVec2 min, ImVec2 max, const char* text) {
  // The width given to DrawText is in layout units, hence the division by the scale: a card 600
  // pixels wide at scale 1.5 leaves 400 - 36 = 364 units.
  const DashContext& c = GetDashContext();
  const float s = c.scale;
  dash::DrawText(c.font, kTextSize, ImVec2(min.x + kInset * s, min.y + kTextTop * s), White(153), text,
                 (max.x - min.x) / s - 2.0f * kInset);
}

}  // namespace

// Takes just the card's top left corner and passes no width on, so caption and value have to be
// short enough for the narrowest card.
void DrawCardTitle(ImVec2 min, const char* caption, const char* value) {
  const DashContext& c = GetDashContext();
  const float s = c.scale;
  dash::DrawText(c.font, 13.0f, ImVec2(min.x + kInset * s, min.y + 16.0f * s), White(158), caption);
  dash::DrawText(c.font_semibold, 26.0f, ImVec2(min.x + kInset * s, min.y + 34.0f * s), White(255), value);
}

// The install state is checked first, so a game that is not ready asks to be installed even if a
// summary exists. The empty line in the last return is the signal for DrawAchievementsPanel to
// draw icons and a bar, so a message added there would hide both.
CardText AchievementsCardText(AppState& app, int game) {
  if (InstallStateOf(app, game) != kReadyToPlay) return {"Not yet", "Install the game to see them."};
  const AchievementSummary summary = GameAchievementSummary(app, game);
  if (!summary.found) return {"Not yet", "Start the game once to see them."};
  return {std::to_string(summary.unlocked) + " of " + std::to_string(summary.total), ""};
}

CardText SavesCardText(AppState& app, int game) {
  const std::vector<std::string> backups = GameBackupLabels(app, game);
  const std::size_t n = backups.size();
  // Returning here also protects front() below, which needs at least one entry.
  if (n == 0) return {"No backups", "Back up your saves from here."};
  // The first label is shown as the last backup, which relies on GameBackupLabels listing the
  // newest first. One entry reads "1 backup", three read "3 backups".
  return {std::to_string(n) + (n == 1 ? " backup" : " backups"), "Last backup " + backups.front()};
}

void DrawAchievementsPanel(AppState& app, int game, ImVec2 min, ImVec2 max) {
  const float s = GetDashContext().scale;
  // 1.
  dash::DrawPanel(min, max, kPanelAlpha);
  const CardText text = AchievementsCardText(app, game);
  DrawCardTitle(min, "Achievements", text.value.c_str());

  // 3-4. Nothing to show yet.
  if (!text.line.empty()) {
    DrawCardText(min, max, text.line.c_str());
    return;
  }

  // 2. The icons (unlocked first) and a bar.
  const AchievementSummary summary = GameAchievementSummary(app, game);
  // Holds pointers into summary.items, so the summary must outlive this list and stay unchanged.
  // Two passes keep the original order within each group: locked A, unlocked B, unlocked C becomes
  // B, C, A.
  std::vector<const AchievementIcon*> order;
  for (const AchievementIcon& a : summary.items)
    if (a.unlocked) order.push_back(&a);
  for (const AchievementIcon& a : summary.items)
    if (!a.unlocked) order.push_back(&a);
  for (std::size_t k = 0; k < order.size(); ++k) {
    // The position comes from the index, not from the number of icons drawn. A card 410 units wide
    // fits seven: the icon at k = 6 ends at 18 + 312 + 44 = 374, within the limit of 392, and the
    // next would end at 426.
    const float x = min.x + (kInset + static_cast<float>(k) * kIconPitch) * s;
    // The strip stops where an icon would come closer than the margin to the card's edge.
    if (x + kIconSide * s > max.x - kInset * s) break;
    const AchievementIcon& a = *order[k];
    // An icon without a texture leaves its slot empty, and the ones after it keep their places.
    if (a.icon.id == 0) continue;
    const ImVec2 i0(x, min.y + kIconTop * s), i1(x + kIconSide * s, min.y + (kIconTop + kIconSide) * s);
    dash::DrawTintedImage(a.icon, i0, i1, a.unlocked ? White(255) : IM_COL32(80, 80, 80, 90), kIconRadius * s);
  }
  // A total of 0 gives an empty bar instead of a division by zero; 12 of 50 gives 0.24.
  const float fraction =
      summary.total > 0 ? static_cast<float>(summary.unlocked) / static_cast<float>(summary.total) : 0.0f;
  // Placed from the card's bottom, unlike the icons. In the page's 190-unit cards the bar starts
  // at 164, clear of the icons, which end at 84 + 44 = 128.
  dash::DrawProgressBar(ImVec2(min.x + kInset * s, max.y - 26.0f * s), ImVec2(max.x - kInset * s, max.y - 20.0f * s),
                        fraction, White(255));
}

void DrawDiscCard(int game, ImVec2 min, ImVec2 max) {
  dash::DrawPanel(min, max, kPanelAlpha);
  // Asked again on every draw, so the card keeps no copy of its own that would need refreshing
  // after an install.
  const InstalledDisc installed = ReadDiscTxt(Games()[game]);
  // A null disc means there is no region or serial to show, so this branch must return before the
  // lines below read them.
  if (installed.disc == nullptr) {
    DrawCardTitle(min, "Your disc", "Not yet");
    DrawCardText(min, max, "Play asks for your disc image.");
    return;
  }
  DrawCardTitle(min, "Your disc", installed.disc->region);
  const std::string text = std::string(installed.disc->serial) + kStatusSeparator + "memory cards are shared by every region";
  DrawCardText(min, max, text.c_str());
}

// The layers are painted in order: dark fill, hero picture, shade, then text. Moving the shade
// after the text would darken the words too.
void DrawReleaseNotesCard(AppState& app, int game, ImVec2 min, ImVec2 max) {
  const DashContext& c = GetDashContext();
  ImDrawList* dl = c.draw_list;
  const float s = c.scale;
  const float h = max.y - min.y;
  // 1-3. The hero picture under a shade that darkens towards the bottom.
  dl->AddRectFilled(min, max, IM_COL32(20, 20, 24, 255), kCardRadius * s);
  dash::DrawImageCover(GameArtOf(app, game).hero, min, max, 0.75f, 0.15f, kCardRadius * s);
  // The colours go clockwise from the top left, so the upper two corners are clear and the lower
  // two nearly black. On a card 190 units high the shade begins 57 units down.
  dl->AddRectFilledMultiColor(ImVec2(min.x, min.y + 0.3f * h), max, Black(0), Black(0), Black(224), Black(224));
  // 4-5.
  dash::DrawText(c.font, 13.0f, ImVec2(min.x + kInset * s, max.y - 66.0f * s), White(178), "What's new");
  const std::string version = InstalledVersionOf(app, game);
  // Version 1.2 gives "Version 1.2 release notes"; without an installed version the title is just
  // "Release notes".
  const std::string title = version.empty() ? "Release notes" : "Version " + version + " release notes";
  dash::DrawText(c.font_semibold, 17.0f, ImVec2(min.x + kInset * s, max.y - 46.0f * s), White(255), title.c_str());
}

void DrawSavesCard(AppState& app, int game, ImVec2 min, ImVec2 max) {
  const DashContext& c = GetDashContext();
  const float s = c.scale;
  // 1-4. The number of backups and the newest one's date.
  dash::DrawPanel(min, max, kPanelAlpha);
  const CardText text = SavesCardText(app, game);
  DrawCardTitle(min, "Saves", text.value.c_str());
  DrawCardText(min, max, text.line.c_str());
  // 5. A backup, restore or delete under way.
  const Task& saves = app.games[game]->saves_task;
  // The state is loaded atomically and the status text is kept in a local string, so the pointer
  // given to DrawText stays valid during the call.
  if (saves.state.load() == Task::kRunning) {
    const std::string status = saves.Status();
    dash::DrawText(c.font, kTextSize, ImVec2(min.x + kInset * s, min.y + kSavesStatusTop * s), White(216),
                   status.c_str());
  }
}

}  // namespace qst::hub
