#pragma once
// Switching the launcher's window between the centred window and borderless full screen.
#include <SDL_rect.h>

struct SDL_Window;
union SDL_Event;

namespace qst::hub {

// The usable area of a display (without task bars); 1600 x 900 at 0, 0 when it cannot be read.
SDL_Rect UsableDisplayBounds(int display);

// The centred window's size in a usable area: 90 % of each side, at most 1440 x 860.
void WindowedSize(const SDL_Rect& usable, int* width, int* height);

// The smallest size the window may be dragged to: 1024 x 640, or the window's own size where that is smaller.
void MinimumWindowSize(int width, int height, int* min_width, int* min_height);

// The key press that switches between the two forms: F11 going down, never its repeats while it is held.
bool IsFullscreenToggle(const SDL_Event& event);

// The window is borderless (the launcher's full-screen form).
bool IsFullscreen(SDL_Window* window);

// On: a borderless window over the whole display (no exclusive display mode). Off: a bordered, resizable window
// of WindowedSize, centred in the usable area.
void SetFullscreen(SDL_Window* window, bool on);

}  // namespace qst::hub
