/*
 * Swallows mouse button events until a deadline and keeps each swallowed press in a bit mask, so a
 * button still down afterwards is reported as up until its release.
 */
#include "app/click_suppression.h"

#include <SDL.h>

namespace qst::hub {
namespace {

// SDL's button for each toolkit button index.
constexpr Uint8 kSdlButtons[5] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X1,
                                  SDL_BUTTON_X2};

int ToolkitButton(Uint8 sdl_button) {
  for (int i = 0; i < 5; ++i) {
    if (kSdlButtons[i] == sdl_button) return i;
  }
  return -1;
}

}  // namespace

bool ClickSuppression::Filter(const SDL_Event& event, double now) {
  if (event.type != SDL_MOUSEBUTTONDOWN && event.type != SDL_MOUSEBUTTONUP) return false;
  const int button = ToolkitButton(event.button.button);
  // Before the deadline test, so that a release arriving after the deadline still ends the hold.
  if (event.type == SDL_MOUSEBUTTONUP && button >= 0) held &= ~(1u << button);
  if (now >= ignore_until) return false;
  if (event.type == SDL_MOUSEBUTTONDOWN && button >= 0) held |= 1u << button;
  return true;
}

void ClickSuppression::HoldButtonsUp(std::uint32_t sdl_buttons, bool mouse_down[5]) {
  for (int i = 0; i < 5; ++i) {
    if ((held & (1u << i)) == 0) continue;
    // The two masks number bits differently: the right button is bit 1 in `held` but bit 2 in
    // SDL's.
    if ((sdl_buttons & SDL_BUTTON(kSdlButtons[i])) == 0) {
      held &= ~(1u << i);  // released where no event reached us (outside the window)
      continue;
    }
    mouse_down[i] = false;
  }
}

}  // namespace qst::hub
