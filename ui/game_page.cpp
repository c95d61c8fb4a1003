#include "ui/game_page.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/file_helpers.h"
#include "app/hub_config.h"
#include "app/install_layout.h"
#include "app/sounds.h"
#include "install/game_jobs.h"
#include "ui/dash.h"
#include "ui/home_screen.h"
#include "ui/home_screen_sources.h"
#include "ui/nav.h"

namespace qst::hub {
namespace {

using dash::DashContext;
using dash::GetDashContext;

// Layout, in layout units from the dash's top-left corner.
constexpr float kLeft = 48.0f;
constexpr float kTitleTop = 88.0f;
constexpr float kLogoWidth = 340.0f;
constexpr float kLogoHeight = 180.0f;
constexpr float kLogoGap = 26.0f;
constexpr float kTitleSize = 54.0f;
constexpr float kTitleBlock = 80.0f;
constexpr float kButtonHeight = 48.0f;
constexpr float kButtonGap = 14.0f;
constexpr float kStatusTop = 72.0f;  // below the buttons' top
constexpr float kStatusSize = 15.0f;
constexpr float kErrorWrap = 620.0f;
constexpr float kBarTop = 28.0f, kBarBottom = 34.0f, kBarRight = 468.0f;
constexpr float kCardsBottom = 78.0f;  // above the dash's bottom
constexpr float kCardsTop = 268.0f;    // above the dash's bottom
constexpr float kCardGap = 14.0f;
constexpr float kFirstCardShare = 1.1f;  // the first card is 1.1 times as wide as each of the others
constexpr float kCardRingRadius = 10.0f;

constexpr int kItems = 6;
constexpr int kColumns = 3;
constexpr int kSourcePackage = 1;
constexpr int kSourcePsxDisc = 2;

constexpr ImU32 kErrorColour = IM_COL32(255, 130, 120, 255);
constexpr const char* kSavesSection = "Saves and install";
constexpr const char* kAchievementsSection = "Achievements";

GamePageFocus g_focus;

ImU32 White(int alpha) { return IM_COL32(255, 255, 255, alpha); }

// The logo fitted into its box, or the title; returns the block's height in layout units.
float DrawTitleBlock(App& app, int game) {
  const DashContext& c = GetDashContext();
  const float s = c.scale;
  const ImVec2 at(c.min.x + kLeft * s, c.min.y + kTitleTop * s);
  const Texture logo = GameArtOf(app, game).logo;
  if (logo.id != 0 && logo.width > 0 && logo.height > 0) {
    float w = kLogoWidth, h = kLogoWidth * static_cast<float>(logo.height) / static_cast<float>(logo.width);
    if (h > kLogoHeight) {
      h = kLogoHeight;
      w = kLogoHeight * static_cast<float>(logo.width) / static_cast<float>(logo.height);
    }
    dash::DrawImageCover(logo, at, ImVec2(at.x + w * s, at.y + h * s), 1.0f, 0.5f, 0.0f);
    return h + kLogoGap;
  }
  dash::DrawText(c.font_bold, kTitleSize, at, White(255), Games()[game].title);
  return kTitleBlock;
}

void DrawStatusLine(App& app, int game, float y) {
  const DashContext& c = GetDashContext();
  const float s = c.scale;
  const float x = c.min.x + kLeft * s;
  const GamePageStatusLine line = GamePageStatus(app, game);
  if (line.running) {
    dash::DrawText(c.font, kStatusSize, ImVec2(x, y), White(216), line.text.c_str());
    dash::DrawProgressBar(ImVec2(x, y + kBarTop * s), ImVec2(c.min.x + kBarRight * s, y + kBarBottom * s),
                          line.progress, White(255));
  } else if (line.error) {
    dash::DrawText(c.font, kStatusSize, ImVec2(x, y), kErrorColour, line.text.c_str(), kErrorWrap);
  } else {
    dash::DrawText(c.font, kStatusSize, ImVec2(x, y), White(168), line.text.c_str());
  }
}

}  // namespace

GamePageFocus& GetGamePageFocus() { return g_focus; }

void ResetGamePageFocus() { g_focus = GamePageFocus(); }

std::string ReleasesPageAddress() { return "https://github.com/" + GetHubConfig().repo + "/releases"; }

GamePageStatusLine GamePageStatus(App& app, int game) {
  GamePageStatusLine line;
  if (game < 0 || game >= GameCount()) return line;
  const GameInfo& info = Games()[game];
  const GameJobView job = ViewGameJob(app, game);
  if (job.running) {
    line.running = true;
    line.progress = job.progress;
    line.text = job.status + PercentText(job.progress);
    return line;
  }
  if (job.error && !job.message.empty()) {
    line.error = true;
    line.text = job.message;
    return line;
  }
  const std::string version = InstalledVersion(info);
  switch (InstallStateOf(app, game)) {
    case kNotInstalled:
      line.text = "Not on this PC yet. Download gets the newest version.";
      break;
    case kNeedsGameData:
      line.text = (version.empty() ? std::string("Ready") : "Version " + version) + kStatusSeparator +
                  "Play asks for your " + (info.source_kind == kSourcePackage ? "copy of the game" : "disc image") +
                  " the first time";
      break;
    default:
      line.text = "Installed";
      if (!version.empty()) line.text += kStatusSeparator + std::string("Version ") + version;
      break;
  }
  return line;
}

void ActivateGamePageItem(App& app, int game, int item) {
  switch (item) {
    case 0:
      RunPrimaryAction(app, game);
      break;
    case 1:
      app.OpenGameSettings(game, nullptr);
      break;
    case 2:
    case 5:
      app.OpenGameSettings(game, kSavesSection);
      break;
    case 3:
      app.OpenGameSettings(game, Games()[game].source_kind == kSourcePsxDisc ? kSavesSection : kAchievementsSection);
      break;
    case 4:
      ShellOpen(ReleasesPageAddress());
      break;
    default:
      break;
  }
}

void DrawGamePage(App& app, int game) {
  const int games = GameCount();
  if (game < 0 || game >= games) return;
  DashContext& c = GetDashContext();
  ImDrawList* dl = c.draw_list;
  const float s = c.scale;

  // 1. Leaving the page ends the frame here; the other keys move the focus.
  if (dash::NavPressed(dash::NavB)) {
    app.OpenHome(game);
    return;
  }
  if (dash::NavPressed(dash::NavLB) || dash::NavPressed(dash::NavRB)) {
    const int step = dash::NavPressed(dash::NavLB) ? games - 1 : 1;
    app.OpenGamePage((game + step) % games);
    return;
  }
  if (dash::NavPressed(dash::NavUp)) g_focus.page_row = 0;
  if (dash::NavPressed(dash::NavDown)) g_focus.page_row = 1;
  if (dash::NavPressed(dash::NavLeft)) g_focus.page_column = std::max(g_focus.page_column - 1, 0);
  if (dash::NavPressed(dash::NavRight)) g_focus.page_column = std::min(g_focus.page_column + 1, kColumns - 1);
  const GameJobView job = ViewGameJob(app, game);
  const bool cancellable = job.running && job.kind != kJobInstall;
  if (dash::NavPressed(dash::NavX) && cancellable) CancelGameJob(app, game);

  // 2. Background.
  dl->AddRectFilled(c.min, c.max, IM_COL32(8, 8, 10, 255));
  dash::DrawBackgroundArt(GameArtOf(app, game).hero, 1.0f, 0.72f);
  dash::DrawPageShade();

  // 3.
  dash::DrawHeader({"Home", Games()[game].title}, false);

  // 4-5. Title, then the button row under it.
  const float by = c.min.y + (kTitleTop + DrawTitleBlock(app, game)) * s;
  dash::Rect items[kItems];
  const std::string primary = PrimaryButtonLabel(app, game);
  const char* labels[kColumns] = {primary.c_str(), "Settings", kSavesSection};
  float x = c.min.x + kLeft * s;
  for (int i = 0; i < kColumns; ++i) {
    const bool focused = g_focus.page_row == 0 && g_focus.page_column == i;
    const bool play = i == 0 && primary == "Play";
    items[i] = dash::DrawButton(ImVec2(x, by), labels[i], i == 0, focused, play, kButtonHeight);
    x = items[i].max.x + kButtonGap * s;
  }

  // 6.
  DrawStatusLine(app, game, by + kStatusTop * s);

  // 7. The card row along the bottom.
  const float w = c.size.x / s - 2.0f * kLeft - 2.0f * kCardGap;
  const float widths[kColumns] = {w * kFirstCardShare / 3.1f, w / 3.1f, w / 3.1f};
  const float top = c.max.y - kCardsTop * s, bottom = c.max.y - kCardsBottom * s;
  x = c.min.x + kLeft * s;
  for (int i = 0; i < kColumns; ++i) {
    items[kColumns + i] = dash::Rect{ImVec2(x, top), ImVec2(x + widths[i] * s, bottom)};
    x += (widths[i] + kCardGap) * s;
  }
  const dash::Rect* cards = items + kColumns;
  if (Games()[game].source_kind == kSourcePsxDisc)
    DrawDiscCard(game, cards[0].min, cards[0].max);
  else
    DrawAchievementsPanel(app, game, cards[0].min, cards[0].max);
  DrawReleaseNotesCard(app, game, cards[1].min, cards[1].max);
  DrawSavesCard(app, game, cards[2].min, cards[2].max);
  if (g_focus.page_row == 1) {
    const dash::Rect& r = cards[g_focus.page_column];
    dash::DrawFocusRing(r.min, r.max, kCardRingRadius);
  }

  // 8. The mouse focuses the item it moves onto; of the items clicked, the last wins.
  int clicked = -1;
  for (int item = 0; item < kItems; ++item) {
    if (!dash::IsHovered(items[item].min, items[item].max)) continue;
    const bool focused = g_focus.page_row * kColumns + g_focus.page_column == item;
    if (dash::MouseMoved() && !focused) {
      g_focus.page_row = item / kColumns;
      g_focus.page_column = item % kColumns;
      dash::PlayDashSound(kSoundMove, 1.0f);
    }
    if (dash::IsClicked(items[item].min, items[item].max)) clicked = item;
  }

  // 9. Start runs the main action from anywhere, A opens the focused item, else a click; once per frame.
  int activate = clicked;
  if (dash::NavPressed(dash::NavA)) activate = g_focus.page_row * kColumns + g_focus.page_column;
  if (dash::NavPressed(dash::NavStart)) activate = 0;
  if (activate >= 0 && dash::ClaimActivation()) ActivateGamePageItem(app, game, activate);

  // 10.
  std::vector<dash::Hint> hints = {{dash::NavA, "Select"}, {dash::NavB, "Back"}};
  if (cancellable) hints.push_back({dash::NavX, "Cancel download"});
  hints.push_back({dash::NavLB, ""});
  hints.push_back({dash::NavRB, "Switch game"});
  dash::DrawHintBar(hints);
}

}  // namespace qst::hub
