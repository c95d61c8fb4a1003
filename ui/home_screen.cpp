#include "ui/home_screen.h"

#include <algorithm>
#include <string>
#include <vector>

#include "ui/app_state.h"
#include "core/hub_config.h"
#include "core/sounds.h"
#include "ui/dash.h"
#include "ui/game_title_block.h"
#include "ui/home_screen_sources.h"
#include "ui/input_snapshot.h"
#include "ui/modal.h"
#include "ui/nav.h"

namespace qst::hub {
namespace {

using dash::DashContext;
using dash::GetDashContext;
using dash::Black;
using dash::White;

// Layout, in layout units from the dash's top-left corner.
constexpr float kLeft = 48.0f;
constexpr float kTopShadeHeight = 250.0f;
constexpr int kTopShadeAlpha = 183;
constexpr float kPictureWidth = 330.0f;
constexpr float kPictureTop = 4.0f;
constexpr float kTaglineSize = 14.0f;
constexpr float kTitleTop = 96.0f;
constexpr float kLogoWidth = 320.0f;
constexpr float kLogoHeight = 170.0f;
constexpr float kLogoGap = 22.0f;
constexpr float kTitleSize = 54.0f;
constexpr float kTitleAdvance = 76.0f;
constexpr float kProjectsTitleSize = 48.0f;
constexpr float kProjectsBlurbOffset = 70.0f;
constexpr float kStatusSize = 16.0f;
constexpr float kStatusWrap = 560.0f;
constexpr GameStatusLineStyle kStatusStyle{
    .text_size = kStatusSize, .bar_top = 30.0f, .bar_bottom = 36.0f, .bar_right = 428.0f, .error_wrap = kStatusWrap,
    .idle_alpha = 183};
constexpr float kTileBottom = 78.0f;  // above the dash's bottom
constexpr float kCardWidth = 132.0f, kCardGrowth = 28.0f, kCardAspect = 1.5f, kCardGap = 16.0f;
constexpr float kButtonSide = 104.0f, kButtonGrowth = 10.0f, kButtonGap = 12.0f, kButtonsApart = 22.0f;
constexpr float kFooterBottom = 34.0f;
constexpr float kFooterSize = 13.0f;

// Easing: weights move by rate x frame time of the remaining distance, only when frames are drawn often enough.
constexpr float kCardEase = 7.0f;
constexpr float kTileEase = 14.0f;
constexpr int kEaseMinFrames = 60;

constexpr ImU32 kSteamColour = IM_COL32(27, 40, 56, 255);
constexpr ImU32 kCommunityColour = IM_COL32(88, 101, 242, 255);

constexpr const char* kProjectsTitle = "Other QST Projects";

HomeState g_home;

void RunTileAction(AppState& app, int tile) {
  switch (g_home.home_rows[tile]) {
    case HomeGame:
      app.OpenGamePage(tile);
      break;
    case HomeProjectsCard:
      OpenProjectsTile(app);
      break;
    case HomeSteam:
      PressSteamTile(app);
      break;
    case HomeCommunity:
      OpenCommunityTile(app);
      break;
    case HomeSettings:
      app.OpenLauncherSettings();
      break;
    case HomeExit:
      app.quit = true;
      break;
  }
}

// The picture and tagline at the top.
void DrawPictureAndTagline(const AppState& app) {
  const DashContext& c = GetDashContext();
  const Texture& picture = app.picture;
  if (picture.id == 0 || picture.width <= 0 || picture.height <= 0) return;
  const float s = c.scale;
  const float w = kPictureWidth * s;
  const float h = static_cast<float>(picture.height) * kPictureWidth / static_cast<float>(picture.width) * s;
  const ImVec2 a(c.min.x + (c.size.x - w) / 2.0f, c.min.y + kPictureTop * s);
  dash::DrawImageCover(picture, a, ImVec2(a.x + w, a.y + h), 1.0f, 0.5f, 0.0f);
  const char* tagline = GetHubConfig().tagline.c_str();
  const float tw = dash::MeasureText(c.font_semibold, kTaglineSize, tagline).x;
  const ImVec2 t(c.min.x + (c.size.x - tw) / 2.0f, a.y + h);
  dash::DrawText(c.font_semibold, kTaglineSize, ImVec2(t.x + 1.0f, t.y + s), Black(153), tagline);
  dash::DrawText(c.font_semibold, kTaglineSize, t, White(216), tagline);
}

// The focused game's logo or title and its status line, or the projects card's title and blurb.
void DrawTitleBlock(AppState& app, int game, bool projects_current) {
  const DashContext& c = GetDashContext();
  const float s = c.scale;
  const float x = c.min.x + kLeft * s;
  float y = c.min.y + kTitleTop * s;
  if (projects_current) {
    dash::DrawText(c.font_bold, kProjectsTitleSize, ImVec2(x, y), White(255), kProjectsTitle);
    dash::DrawText(c.font, kStatusSize, ImVec2(x, y + kProjectsBlurbOffset * s), White(183), ProjectsBlurb().c_str(),
                   kStatusWrap);
    return;
  }
  const Texture logo = GameArtOf(app, game).logo;
  ImVec2 size;
  if (FitLogo(logo, kLogoWidth, kLogoHeight, &size)) {
    dash::DrawImageCover(logo, ImVec2(x, y), ImVec2(x + size.x * s, y + size.y * s), 1.0f, 0.5f, 0.0f);
    y += (size.y + kLogoGap) * s;
  } else {
    dash::DrawText(c.font_bold, kTitleSize, ImVec2(x, y), White(255), Games()[game].title);
    y += kTitleAdvance * s;
  }
  DrawGameStatusLine(HomeGameStatus(app, game), ImVec2(x, y), kStatusStyle);
}

}  // namespace

HomeState& GetHomeState() { return g_home; }

void ResetHomeState() { g_home = HomeState(); }

void BuildNavRows() {
  if (g_home.built) return;
  g_home.built = true;
  const HubConfig& hub = GetHubConfig();
  // 1-3. The cards: one per game, then the projects card.
  for (std::size_t k = 0; k < hub.games.size(); ++k) g_home.home_rows.push_back(HomeGame);
  if (!hub.projects.empty()) g_home.home_rows.push_back(HomeProjectsCard);
  g_home.card_count = static_cast<int>(g_home.home_rows.size());
  // 4. The round buttons; Steam and the community only when the build has their addresses.
  if (!hub.steam_art_base_url.empty()) g_home.home_rows.push_back(HomeSteam);
  if (!hub.community_url.empty()) g_home.home_rows.push_back(HomeCommunity);
  g_home.home_rows.push_back(HomeSettings);
  g_home.home_rows.push_back(HomeExit);
  // 5. The first card shows, the first tile is grown.
  g_home.card_weights.assign(g_home.card_count, 0.0f);
  g_home.row_weights.assign(g_home.home_rows.size(), 0.0f);
  if (!g_home.card_weights.empty()) g_home.card_weights[0] = 1.0f;
  g_home.row_weights[0] = 1.0f;
}

void FocusHomeGame(int game) {
  BuildNavRows();
  if (game >= 0 && game < GameCount()) g_home.home_focus = g_home.card_focus = game;
}

void FocusHomeProjectsCard() {
  BuildNavRows();
  const int games = GameCount();
  if (games < g_home.card_count) g_home.home_focus = g_home.card_focus = games;
}

void MoveHomeFocus(bool left, bool right, bool lb, bool rb) {
  const int n = static_cast<int>(g_home.home_rows.size());
  const int c = g_home.card_count;
  if (n == 0 || c == 0) return;
  int& focus = g_home.home_focus;
  if (left) focus = std::max(focus - 1, 0);
  if (right) focus = std::min(focus + 1, n - 1);
  // LB and RB go round the cards only; from a button, LB goes to the card before the last and RB to the first.
  if (lb) focus = (std::min(focus, c - 1) + c - 1) % c;
  if (rb) focus = focus < c - 1 ? focus + 1 : 0;
  if (focus < c) g_home.card_focus = focus;
}

void DrawHome(AppState& app) {
  DashContext& c = GetDashContext();
  ImDrawList* dl = c.draw_list;
  const float s = c.scale;

  // 1.
  BuildNavRows();
  const int n = static_cast<int>(g_home.home_rows.size());
  const int cards = g_home.card_count;
  const int games = GameCount();

  // 2. Keys and buttons.
  MoveHomeFocus(dash::NavPressed(dash::NavLeft), dash::NavPressed(dash::NavRight), dash::NavPressed(dash::NavLB),
                dash::NavPressed(dash::NavRB));

  // 3. What the background and title show: the last focused card, also while a button has the focus.
  const bool projects_current = games < cards && g_home.card_focus == games;
  const int shown = projects_current ? 0 : g_home.card_focus;

  // 4. Card weights.
  const bool ease = app.options.frames >= kEaseMinFrames;
  for (int k = 0; k < cards; ++k) dash::EaseWeight(g_home.card_weights[k], k == g_home.card_focus ? 1.0f : 0.0f, kCardEase, ease);

  // 5. Background: each card's art fades with its weight.
  dl->AddRectFilled(c.min, c.max, IM_COL32(8, 8, 10, 255));
  for (int k = 0; k < games && k < cards; ++k)
    dash::DrawBackgroundArt(GameArtOf(app, k).hero, g_home.card_weights[k], 0.72f);
  if (games < cards) dash::DrawBackgroundArt(ProjectHeroPicture(app, 0), g_home.card_weights[games], 0.6f);
  dash::DrawPageShade();

  // 6. Header with the gear, which opens the launcher's settings.
  bool settings_clicked = dash::DrawHeader({}, true);

  // 7-8. Top shade, picture and tagline.
  dl->AddRectFilledMultiColor(c.min, ImVec2(c.max.x, c.min.y + kTopShadeHeight * s), Black(kTopShadeAlpha),
                              Black(kTopShadeAlpha), Black(0), Black(0));
  DrawPictureAndTagline(app);

  // 9.
  if (games > 0) DrawTitleBlock(app, shown, projects_current);

  // 10. The tile row along the bottom.
  const float bottom = c.max.y - kTileBottom * s;
  float x = c.min.x + kLeft * s;
  int hovered = -1;
  for (int t = 0; t < n; ++t) {
    const bool card = t < cards;
    dash::EaseWeight(g_home.row_weights[t], t == g_home.home_focus ? 1.0f : 0.0f, kTileEase, ease);
    const float weight = g_home.row_weights[t];
    float w, h;
    if (card) {
      w = kCardWidth + kCardGrowth * weight;
      h = w * kCardAspect;
    } else {
      if (t == cards) x += kButtonsApart * s;
      w = kButtonSide + kButtonGrowth * weight;
      h = w;
    }
    const ImVec2 a(x, bottom - h * s), b(x + w * s, bottom);
    const bool focused = t == g_home.home_focus;
    switch (g_home.home_rows[t]) {
      case HomeGame:
        DrawGameCard(app, t, a, b, focused);
        break;
      case HomeProjectsCard:
        DrawProjectsCard(app, a, b, focused);
        break;
      case HomeSteam:
        DrawRoundButton(a, b, SteamTileLabel(app).c_str(), -1, focused, app.steam_icon, kSteamColour);
        break;
      case HomeCommunity:
        DrawRoundButton(a, b, "Discord", -1, focused, app.community_icon, kCommunityColour);
        break;
      case HomeSettings:
        DrawRoundButton(a, b, "Settings", 0, focused, Texture{}, std::nullopt);
        break;
      case HomeExit:
        DrawRoundButton(a, b, "Exit", 1, focused, Texture{}, std::nullopt);
        break;
    }
    if (dash::IsHovered(a, b)) hovered = t;
    x += w * s + (card ? kCardGap : kButtonGap) * s;
  }

  // 11-12. The mouse focuses the tile it moves onto; a click or A opens a tile, once per frame whichever came.
  int activate = -1;
  if (hovered >= 0) {
    if (dash::MouseMoved() && hovered != g_home.home_focus) {
      g_home.home_focus = hovered;
      if (hovered < cards) g_home.card_focus = hovered;
      dash::PlayDashSound(kSoundMove, 1.0f);
    }
    if (dash::IsMouseClicked(0) && !dash::IsModalOpen()) {
      g_home.home_focus = hovered;
      if (hovered < cards) g_home.card_focus = hovered;
      dash::PlayDashSound(kSoundActivate, 1.0f);
      activate = hovered;
    }
  }
  if (activate < 0 && dash::NavPressed(dash::NavA)) activate = g_home.home_focus;
  if (settings_clicked && dash::ClaimActivation()) app.OpenLauncherSettings();
  if (activate >= 0 && activate < n && dash::ClaimActivation()) RunTileAction(app, activate);

  // 13. Hints for what the focus is on.
  if (g_home.home_focus < cards)
    dash::DrawHintBar({{dash::NavA, "Open"}, {dash::NavLB, ""}, {dash::NavRB, "Switch game"}});
  else
    dash::DrawHintBar({{dash::NavA, "Select"}, {dash::NavLB, ""}, {dash::NavRB, "Games"}});

  // 14. Footer: what the art cache is doing, else the version.
  std::string footer = ArtStatusText(app);
  if (footer.empty()) footer = "Version " + GetHubConfig().version;
  dash::DrawText(c.font, kFooterSize, ImVec2(c.min.x + kLeft * s, c.max.y - kFooterBottom * s), White(102),
                 footer.c_str());
}

}  // namespace qst::hub
