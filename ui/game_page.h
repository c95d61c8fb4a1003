#pragma once
// One game's page: over the game's hero art its logo or title, a row of three buttons (the main action, Settings,
// Saves and install), a status line, and a row of three cards (achievements or, for a PlayStation game, its disc;
// the release notes; the saves). Up and Down move between the rows, Left and Right within one; A or a click opens
// the focused item, Start runs the main action from anywhere, X cancels a running download, B goes home, LB and RB
// switch games. Only the focus survives a frame. Interface thread only.
#include <imgui.h>

#include <string>

#include "ui/game_title_block.h"

namespace qst::hub {

class AppState;

// The focus: row 0 the buttons, row 1 the cards; column 0..2 within the row. Item = row x 3 + column:
// 0 main button, 1 Settings, 2 Saves and install, 3 first card, 4 release notes, 5 saves.
struct GamePageFocus {
  int page_row = 0;
  int page_column = 0;
};
GamePageFocus& GetGamePageFocus();
// Back to the main button; App::OpenGamePage and App::Init call it.
void ResetGamePageFocus();

// One frame of the page of `game`.
void DrawGamePage(AppState& app, int game);
// What an item does when it is activated.
void ActivateGamePageItem(AppState& app, int game, int item);

// The status line under the buttons.
GameStatusLine GamePageStatus(AppState& app, int game);

// The releases page of the record's repository on the code-hosting site.
std::string ReleasesPageAddress();

// The value under a card's caption and the line of text below it, as the achievements card (for a game that is
// not a PlayStation game) and the saves card show them; the line is empty where the card draws its icons.
struct CardText {
  std::string value;
  std::string line;
};
CardText AchievementsCardText(AppState& app, int game);
CardText SavesCardText(AppState& app, int game);

// The cards, and the two-line title they share.
void DrawCardTitle(ImVec2 min, const char* caption, const char* value);
void DrawAchievementsPanel(AppState& app, int game, ImVec2 min, ImVec2 max);
void DrawDiscCard(int game, ImVec2 min, ImVec2 max);
void DrawReleaseNotesCard(AppState& app, int game, ImVec2 min, ImVec2 max);
void DrawSavesCard(AppState& app, int game, ImVec2 min, ImVec2 max);

}  // namespace qst::hub
