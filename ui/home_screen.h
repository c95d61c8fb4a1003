#pragma once
// The home screen: the focused game's art over the whole screen, the build's picture and tagline, the focused
// game's logo or title with its status, and one row of tiles along the bottom: a tall card per game, a card for the
// maker's other projects, and round buttons for Steam, the community, Settings and Exit. Left and Right walk the
// whole row, LB and RB cycle the cards, A or a click opens the focused tile. Interface thread only.
#include <imgui.h>

#include <optional>
#include <string>
#include <vector>

#include "core/textures.h"
#include "ui/game_title_block.h"

namespace qst::hub {

class AppState;

enum HomeRowKind : int {
  HomeGame = 0,
  HomeProjectsCard = 1,
  HomeSteam = 2,
  HomeCommunity = 3,
  HomeSettings = 4,
  HomeExit = 5,
};

// The screen's state between frames. Built once per run (BuildNavRows); the focus survives leaving the screen.
struct HomeState {
  bool built = false;
  std::vector<HomeRowKind> home_rows;  // the tiles in order
  int card_count = 0;                  // tiles below this position are cards, the others buttons
  int home_focus = 0;                  // the focused tile
  int card_focus = 0;                  // the last focused card
  std::vector<float> card_weights;     // how much of each card's background art shows (0..1)
  std::vector<float> row_weights;      // how much each tile is grown (0..1)
};

HomeState& GetHomeState();
// Forgets the tiles and the focus, so that the next BuildNavRows builds them again (tests).
void ResetHomeState();

// One frame of the screen.
void DrawHome(AppState& app);

// Fills the tiles from the record the first time it is called in a run; later calls do nothing.
void BuildNavRows();
// Focuses a game's card (App::OpenHome, --hover); ignored for an index that is no game.
void FocusHomeGame(int game);
// Focuses the projects card when there is one.
void FocusHomeProjectsCard();
// The focus moves of one frame: Left and Right along the row, LB and RB around the cards.
void MoveHomeFocus(bool left, bool right, bool lb, bool rb);

// The short status on a game's card ("Downloading  40%", "Needs your disc", ...); empty when ready.
std::string GameStatusText(const AppState& app, int game);
// "  40%" for 0.4; empty for a negative fraction.
std::string PercentText(float fraction);

// Between the parts of a status line: two spaces, a middle dot, two spaces.
inline constexpr const char* kStatusSeparator = "  \xC2\xB7  ";

// The line under the focused game's title.
GameStatusLine HomeGameStatus(AppState& app, int game);
// The line under the projects card's title.
std::string ProjectsBlurb();

// The tiles.
void DrawGameCard(AppState& app, int game, ImVec2 min, ImVec2 max, bool focused);
void DrawProjectsCard(AppState& app, ImVec2 min, ImVec2 max, bool focused);
// sign: -1 icon, 0 sliders, 1 power. Without an icon texture the sign's symbol is drawn.
void DrawRoundButton(ImVec2 min, ImVec2 max, const char* label, int sign, bool focused, const Texture& icon,
                     std::optional<ImU32> colour);

}  // namespace qst::hub
