#include "app/fullscreen.h"

#include <SDL.h>

#include <algorithm>

namespace qst::hub {
namespace {

constexpr SDL_Rect kFallbackBounds = {0, 0, 1600, 900};
constexpr int kMaxWindowWidth = 1440;
constexpr int kMaxWindowHeight = 860;

}  // namespace

bool IsFullscreen(SDL_Window* window) {
  return (SDL_GetWindowFlags(window) & SDL_WINDOW_BORDERLESS) != 0;
}

void SetFullscreen(SDL_Window* window, bool on) {
  int display = SDL_GetWindowDisplayIndex(window);
  if (display < 0) display = 0;
  SDL_Rect full = kFallbackBounds;
  SDL_Rect usable = kFallbackBounds;
  if (SDL_GetDisplayBounds(display, &full) != 0) full = kFallbackBounds;
  if (SDL_GetDisplayUsableBounds(display, &usable) != 0) usable = kFallbackBounds;

  if (on) {
    SDL_SetWindowBordered(window, SDL_FALSE);
    SDL_SetWindowResizable(window, SDL_FALSE);
    SDL_SetWindowPosition(window, full.x, full.y);
    SDL_SetWindowSize(window, full.w, full.h);
    return;
  }
  SDL_SetWindowBordered(window, SDL_TRUE);
  SDL_SetWindowResizable(window, SDL_TRUE);
  const int width = std::min(static_cast<int>(static_cast<float>(usable.w) * 0.9f), kMaxWindowWidth);
  const int height = std::min(static_cast<int>(static_cast<float>(usable.h) * 0.9f), kMaxWindowHeight);
  SDL_SetWindowSize(window, width, height);
  SDL_SetWindowPosition(window, usable.x + (usable.w - width) / 2, usable.y + (usable.h - height) / 2);
}

}  // namespace qst::hub
