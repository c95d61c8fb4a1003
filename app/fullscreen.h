#pragma once
// Switching the launcher's window between the centred window and borderless full screen.
#include <SDL_rect.h>

struct SDL_Window;

namespace qst::hub {

// The usable area of a display (without task bars); 1600 x 900 at 0, 0 when it cannot be read.
SDL_Rect UsableDisplayBounds(int display);

// The centred window's size in a usable area: 90 % of each side, at most 1440 x 860.
void WindowedSize(const SDL_Rect& usable, int* width, int* height);

// The window is borderless (the launcher's full-screen form).
bool IsFullscreen(SDL_Window* window);

// On: a borderless window over the whole display (no exclusive display mode). Off: a bordered, resizable window
// of WindowedSize, centred in the usable area.
void SetFullscreen(SDL_Window* window, bool on);

}  // namespace qst::hub
