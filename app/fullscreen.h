#pragma once
// Switching the launcher's window between the centred window and borderless full screen.
struct SDL_Window;

namespace qst::hub {

// The window is borderless (the launcher's full-screen form).
bool IsFullscreen(SDL_Window* window);

// On: a borderless window over the whole display (no exclusive display mode). Off: a bordered, resizable window
// of 90 % of the usable area, at most 1440 x 860, centred in it.
void SetFullscreen(SDL_Window* window, bool on);

}  // namespace qst::hub
