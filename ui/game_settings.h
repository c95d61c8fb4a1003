#pragma once
// A game's settings page: the sections of the game's port, then the sections every game shares, drawn as one
// sectioned page over the game's art. Interface thread only.
#include <vector>

#include "ui/sections_page.h"

namespace qst::hub {

class AppState;

// The sections of `game`'s page, in order, by the game's source kind.
std::vector<Section> SectionsForGame(AppState& app, int game);
// The index of the section of `game`'s page named exactly `name`, or -1.
int FindSection(AppState& app, int game, const char* name);
// One frame of the page; B from its section list goes back to the game's page.
void DrawGameSettings(AppState& app, int game);

}  // namespace qst::hub
