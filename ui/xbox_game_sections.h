#pragma once
// An Xbox 360 port's settings page: "Display", "Graphics", "Controller" (when the record has it), "Keyboard and
// mouse", "Audio" and "Achievements", then the sections every game shares. The rows are bound to the game's
// settings file, which is the port's own: the port reads these keys itself, so nothing is translated at Play.
// The record's five flags choose the rows that fit the port at hand. Keys the port reads under its prefix are
// made by PrefixedKey. Interface thread only.
#include <vector>

#include "ui/sections_page.h"

namespace qst::hub {

class AppState;

// The port's own sections of `game`, followed by the shared ones.
std::vector<Section> GameSections(AppState& app, int game);

// Window mode, the size the game is drawn or windowed at, monitor, vertical sync, frame rate and the picture's
// shape.
Section XboxDisplaySection(AppState& app, int game);
// Upscaler with its mode, or the render resolution; anti aliasing and texture filtering.
Section XboxGraphicsSection(AppState& app, int game);
// The camera, the sticks, vibration, and what each button acts as.
Section XboxControllerSection();
// Playing with keyboard and mouse: the mouse, and the keys bound to each controller input.
Section XboxKeyboardMouseSection(AppState& app, int game);
// The game's sound.
Section XboxAudioSection();

}  // namespace qst::hub
