/*
 * Computes the launcher's window sizes and switches a window between its two forms. The border
 * flag of the SDL window is the only record of the current form: SetFullscreen changes it and
 * IsFullscreen reads it back, so a toggle needs no variable of its own.
 */
#include "app/fullscreen.h"

#include <SDL.h>

#include <algorithm>

namespace qst::hub {
namespace {

constexpr SDL_Rect kFallbackBounds = {0, 0, 1600, 900};
constexpr float kWindowShare = 0.9f;
constexpr int kMaxWindowWidth = 1440;
constexpr int kMaxWindowHeight = 860;
constexpr int kMinWindowWidth = 1024;
constexpr int kMinWindowHeight = 640;

}  // namespace

SDL_Rect UsableDisplayBounds(int display) {
  SDL_Rect bounds = kFallbackBounds;
  if (SDL_GetDisplayUsableBounds(display, &bounds) != 0) bounds = kFallbackBounds;
  return bounds;
}

// Fractions are cut off before the limits apply: 1366 x 728 gives 1229 x 655, while 1920 x 1040
// gives 1728 x 936 and is cut to 1440 x 860.
void WindowedSize(const SDL_Rect& usable, int* width, int* height) {
  *width = std::min(static_cast<int>(static_cast<float>(usable.w) * kWindowShare), kMaxWindowWidth);
  *height = std::min(static_cast<int>(static_cast<float>(usable.h) * kWindowShare), kMaxWindowHeight);
}

void MinimumWindowSize(int width, int height, int* min_width, int* min_height) {
  *min_width = std::min(width, kMinWindowWidth);
  *min_height = std::min(height, kMinWindowHeight);
}

bool IsFullscreenToggle(const SDL_Event& event) {
  return event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_F11 && event.key.repeat == 0;
}

bool IsFullscreen(SDL_Window* window) {
  return (SDL_GetWindowFlags(window) & SDL_WINDOW_BORDERLESS) != 0;
}

void SetFullscreen(SDL_Window* window, bool on) {
  int display = SDL_GetWindowDisplayIndex(window);
  // SDL reports a failed lookup as a negative index; the first display is used then.
  if (display < 0) display = 0;

  if (on) {
    SDL_Rect full = kFallbackBounds;
    if (SDL_GetDisplayBounds(display, &full) != 0) full = kFallbackBounds;
    // The border goes first, so that the position and size below are set on a window without a
    // frame.
    SDL_SetWindowBordered(window, SDL_FALSE);
    SDL_SetWindowResizable(window, SDL_FALSE);
    SDL_SetWindowPosition(window, full.x, full.y);
    SDL_SetWindowSize(window, full.w, full.h);
    return;
  }
  const SDL_Rect usable = UsableDisplayBounds(display);
  int width = 0;
  int height = 0;
  WindowedSize(usable, &width, &height);
  SDL_SetWindowBordered(window, SDL_TRUE);
  SDL_SetWindowResizable(window, SDL_TRUE);
  SDL_SetWindowSize(window, width, height);
  // Adding the usable area's origin keeps the window on its own display. With 1920 x 1040 at 0, 0
  // a 1440 x 860 window lands at 240, 90.
  SDL_SetWindowPosition(window, usable.x + (usable.w - width) / 2, usable.y + (usable.h - height) / 2);
}

}  // namespace qst::hub
