#pragma once
// Mouse clicks are ignored for a moment after the window regains focus, so that the click that brought the window
// back does not also press whatever lies under the pointer.
#include <cstdint>

union SDL_Event;

namespace qst::hub {

constexpr double kClickIgnoreSeconds = 0.25;

struct ClickSuppression {
  double ignore_until = 0.0;  // toolkit time before which clicks are dropped
  unsigned held = 0;          // toolkit buttons (bit i = button i) pressed while ignored, not yet released

  // The window regained focus at toolkit time `now`.
  void FocusGained(double now) { ignore_until = now + kClickIgnoreSeconds; }

  // True when the event is to be dropped: a mouse-button press or release before `ignore_until`.
  bool Filter(const SDL_Event& event, double now);

  // The toolkit's back end polls the mouse state itself, so a button pressed while clicks were ignored would still
  // reach it. After the back end's new frame this holds such buttons up in the toolkit's `mouse_down` (five
  // buttons, toolkit order) until `sdl_buttons` (SDL_GetMouseState's mask) no longer has them down.
  void HoldButtonsUp(std::uint32_t sdl_buttons, bool mouse_down[5]);
};

}  // namespace qst::hub
