#pragma once
// The "Achievements" section of an Xbox 360 port's settings page: how the port's own pop-up for an unlocked
// achievement behaves (when the record has those settings), with a sample of it, and the game's achievements
// with the player's progress. Interface thread only.
#include "ui/sections_page.h"

namespace qst::hub {

class AppState;

Section XboxAchievementsSection(AppState& app, int game);

}  // namespace qst::hub
