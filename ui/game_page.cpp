/*
 * Draws one game's page and acts on its input within a single call per frame. DrawGamePage handles
 * leaving and switching first, then moves the focus, draws the page from top to bottom, and uses
 * the rectangles it has just drawn for hover and click tests. Buttons and cards share one
 * numbering, so keys, mouse and Start all end in ActivateGamePageItem. The focus is kept in
 * g_focus between frames, while job, version and install state are asked for again on every draw.
 */
#include "ui/game_page.h"

#include <algorithm>
#include <string>
#include <vector>

#include "ui/app_state.h"
#include "core/file_helpers.h"
#include "core/hub_config.h"
#include "core/install_layout.h"
#include "install/install_state.h"
#include "core/sounds.h"
#include "install/game_jobs.h"
#include "ui/dash.h"
#include "ui/game_title_block.h"
#include "ui/home_screen.h"
#include "ui/home_screen_sources.h"
#include "ui/nav.h"

namespace qst::hub {
namespace {

using dash::DashContext;
using dash::GetDashContext;
using dash::White;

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
// Buttons are 48 high, so the status line starts 24 units under their lower edge.
constexpr float kStatusTop = 72.0f;  // below the buttons' top
constexpr GameStatusLineStyle kStatusStyle{
    .text_size = 15.0f, .bar_top = 28.0f, .bar_bottom = 34.0f, .bar_right = 468.0f, .error_wrap = 620.0f,
    .idle_alpha = 168};
constexpr float kCardsBottom = 78.0f;  // above the dash's bottom
// With kCardsBottom this makes the cards 268 - 78 = 190 units high, whatever the height of the
// dash.
constexpr float kCardsTop = 268.0f;    // above the dash's bottom
constexpr float kCardGap = 14.0f;
constexpr float kFirstCardShare = 1.1f;  // the first card is 1.1 times as wide as each of the others
constexpr float kCardRingRadius = 10.0f;

// Two rows of kColumns. The item numbers in ActivateGamePageItem rest on this product, so a new
// column means renumbering its cases.
constexpr int kItems = 6;
constexpr int kColumns = 3;

// Serves both as the third button's label and as the section name given to OpenGameSettings, so
// changing the text changes both.
constexpr const char* kSavesSection = "Saves and install";
constexpr const char* kAchievementsSection = "Achievements";

// DrawGamePage indexes the card array with page_column without checking it, so whoever writes
// through GetGamePageFocus must keep the row in 0..1 and the column in 0..2.
GamePageFocus g_focus;

// The logo fitted into its box, or the title; returns the block's height in layout units.
float DrawTitleBlock(AppState& app, int game) {
  const DashContext& c = GetDashContext();
  const float s = c.scale;
  const ImVec2 at(c.min.x + kLeft * s, c.min.y + kTitleTop * s);
  const Texture logo = GameArtOf(app, game).logo;
  ImVec2 size;
  // FitLogo gives the size in layout units, so it is multiplied by the scale for drawing but
  // returned unscaled.
  if (FitLogo(logo, kLogoWidth, kLogoHeight, &size)) {
    dash::DrawImageCover(logo, at, ImVec2(at.x + size.x * s, at.y + size.y * s), 1.0f, 0.5f, 0.0f);
    // The height varies with the logo, and the buttons follow it: a logo 100 units high gives 126
    // and puts them at 88 + 126 = 214, while a plain title puts them at 88 + 80 = 168.
    return size.y + kLogoGap;
  }
  dash::DrawText(c.font_bold, kTitleSize, at, White(255), Games()[game].title);
  return kTitleBlock;
}

}  // namespace

GamePageFocus& GetGamePageFocus() { return g_focus; }

void ResetGamePageFocus() { g_focus = GamePageFocus(); }

// The repository is inserted as configured, so it must already hold owner and name joined by a
// slash.
std::string ReleasesPageAddress() { return "https://github.com/" + GetHubConfig().repo + "/releases"; }

// A job's line takes precedence over the install state; the state is looked at only when
// JobStatusLine returns false. A game index out of range gives an empty line.
GameStatusLine GamePageStatus(AppState& app, int game) {
  GameStatusLine line;
  if (game < 0 || game >= GameCount()) return line;
  const GameInfo& info = Games()[game];
  if (JobStatusLine(ViewGameJob(app, game), line)) return line;
  const std::string version = InstalledVersionOf(app, game);
  switch (InstallStateOf(app, game)) {
    case kNotInstalled:
      line.text = "Not on this PC yet. Download gets the newest version.";
      break;
    case kNeedsGameData:
      // With version 1.2 the line begins "Version 1.2", without a known version it begins "Ready";
      // the request for game data follows in both cases.
      line.text = (version.empty() ? std::string("Ready") : "Version " + version) + kStatusSeparator +
                  AsksForGameDataText(info);
      break;
    // Any state other than the two above reads as installed, including one added later.
    default:
      line.text = "Installed";
      if (!version.empty()) line.text += kStatusSeparator + std::string("Version ") + version;
      break;
  }
  return line;
}

// The game index must be valid here, since case 3 looks the game up without a check; DrawGamePage
// has checked it. Unknown item numbers do nothing.
void ActivateGamePageItem(AppState& app, int game, int item) {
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
    // The first card shows the disc for a PlayStation game, which leads to the saves section; for
    // other games it shows achievements and leads to theirs.
    case 3: {
      const bool psx = Games()[game].source_kind == kPlayStationSource;
      app.OpenGameSettings(game, psx ? kSavesSection : kAchievementsSection);
      break;
    }
    case 4:
      ShellOpen(ReleasesPageAddress());
      break;
    default:
      break;
  }
}

void DrawGamePage(AppState& app, int game) {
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
    // Adding games - 1 steps back without a negative remainder: with 3 games, LB on game 0 gives
    // (0 + 2) % 3 = 2. LB wins if both are pressed.
    const int step = dash::NavPressed(dash::NavLB) ? games - 1 : 1;
    app.OpenGamePage((game + step) % games);
    return;
  }
  if (dash::NavPressed(dash::NavUp)) g_focus.page_row = 0;
  if (dash::NavPressed(dash::NavDown)) g_focus.page_row = 1;
  // Columns stop at the ends instead of wrapping, and a row change keeps the column: Down from
  // Settings lands on the release notes.
  if (dash::NavPressed(dash::NavLeft)) g_focus.page_column = std::max(g_focus.page_column - 1, 0);
  if (dash::NavPressed(dash::NavRight)) g_focus.page_column = std::min(g_focus.page_column + 1, kColumns - 1);
  const GameJobView job = ViewGameJob(app, game);
  // Read once per frame, so the X key and its hint below agree. An install job is excluded from
  // cancelling.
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
  // Must stay alive through the button loop, because labels holds a pointer into it.
  const std::string primary = PrimaryButtonLabel(app, game);
  const char* labels[kColumns] = {primary.c_str(), "Settings", kSavesSection};
  float x = c.min.x + kLeft * s;
  for (int i = 0; i < kColumns; ++i) {
    const bool focused = g_focus.page_row == 0 && g_focus.page_column == i;
    // The play look depends on the label's exact wording, so it must match what PrimaryButtonLabel
    // returns.
    const bool play = i == 0 && primary == "Play";
    items[i] = dash::DrawButton(ImVec2(x, by), labels[i], i == 0, focused, play, kButtonHeight);
    // Each button starts where the one before it ended, so a longer main label pushes the others
    // to the right.
    x = items[i].max.x + kButtonGap * s;
  }

  // 6.
  DrawGameStatusLine(GamePageStatus(app, game), ImVec2(c.min.x + kLeft * s, by + kStatusTop * s), kStatusStyle);

  // 7. The card row along the bottom.
  const float w = c.size.x / s - 2.0f * kLeft - 2.0f * kCardGap;
  // The divisor 3.1 is the sum of the shares 1.1 + 1 + 1 and must change with kFirstCardShare. In
  // a dash 1280 units wide, w is 1280 - 96 - 28 = 1156, giving about 410, 373 and 373.
  const float widths[kColumns] = {w * kFirstCardShare / 3.1f, w / 3.1f, w / 3.1f};
  const float top = c.max.y - kCardsTop * s, bottom = c.max.y - kCardsBottom * s;
  x = c.min.x + kLeft * s;
  for (int i = 0; i < kColumns; ++i) {
    // Cards go into slots 3 to 5 behind the buttons, so that one loop can test all items for the
    // mouse.
    items[kColumns + i] = dash::Rect{ImVec2(x, top), ImVec2(x + widths[i] * s, bottom)};
    x += (widths[i] + kCardGap) * s;
  }
  const dash::Rect* cards = items + kColumns;
  if (Games()[game].source_kind == kPlayStationSource)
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
    // Only a moving mouse takes the focus; one resting on an item would otherwise undo every key
    // press. The new focus shows in the next frame, as this one is already drawn.
    if (dash::MouseMoved() && !focused) {
      g_focus.page_row = item / kColumns;
      g_focus.page_column = item % kColumns;
      dash::PlayDashSound(kSoundMove, 1.0f);
    }
    if (dash::IsClicked(items[item].min, items[item].max)) clicked = item;
  }

  // 9. Start runs the main action from anywhere, A opens the focused item, else a click; once per frame.
  int activate = clicked;
  // Later lines override earlier ones, so Start beats A and A beats a click. ClaimActivation is
  // asked only when there is something to activate.
  if (dash::NavPressed(dash::NavA)) activate = g_focus.page_row * kColumns + g_focus.page_column;
  if (dash::NavPressed(dash::NavStart)) activate = 0;
  if (activate >= 0 && dash::ClaimActivation()) ActivateGamePageItem(app, game, activate);

  // 10.
  std::vector<dash::Hint> hints = {{dash::NavA, "Select"}, {dash::NavB, "Back"}};
  if (cancellable) hints.push_back({dash::NavX, "Cancel download"});
  // The LB hint has no words of its own; the text after RB speaks for both.
  hints.push_back({dash::NavLB, ""});
  hints.push_back({dash::NavRB, "Switch game"});
  dash::DrawHintBar(hints);
}

}  // namespace qst::hub
