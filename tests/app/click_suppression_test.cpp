#include "app/click_suppression.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace qst::hub {
namespace {

SDL_Event MouseButton(Uint32 type, Uint8 button) {
  SDL_Event event{};
  event.type = type;
  event.button.button = button;
  return event;
}

TEST(ClickSuppressionTest, ClicksRightAfterFocusAreDropped) {
  ClickSuppression clicks;
  // Before any focus change nothing is dropped.
  EXPECT_FALSE(clicks.Filter(MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT), 0.0));
  clicks.FocusGained(10.0);
  struct Case {
    Uint32 type;
    double now;
    bool dropped;
  };
  const Case cases[] = {
      {SDL_MOUSEBUTTONDOWN, 10.0, true},
      {SDL_MOUSEBUTTONUP, 10.1, true},
      {SDL_MOUSEBUTTONDOWN, 10.2499, true},
      {SDL_MOUSEBUTTONDOWN, 10.25, false},
      {SDL_MOUSEBUTTONUP, 11.0, false},
      {SDL_MOUSEMOTION, 10.0, false},  // only buttons are dropped
      {SDL_MOUSEWHEEL, 10.0, false},
      {SDL_KEYDOWN, 10.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.now);
    EXPECT_EQ(clicks.Filter(MouseButton(c.type, SDL_BUTTON_LEFT), c.now), c.dropped);
  }
}

TEST(ClickSuppressionTest, ButtonPressedWhileIgnoredStaysUpForTheToolkitUntilReleased) {
  ClickSuppression clicks;
  clicks.FocusGained(5.0);
  ASSERT_TRUE(clicks.Filter(MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT), 5.1));

  // Still held long after the moment has passed: the toolkit keeps seeing it up.
  bool down[5] = {true, true, false, false, false};
  clicks.HoldButtonsUp(SDL_BUTTON_LMASK | SDL_BUTTON_RMASK, down);
  EXPECT_TRUE(down[0]);   // the left button was pressed normally
  EXPECT_FALSE(down[1]);  // the ignored right press

  // Its release arrives after the moment: passed on, and the button is the toolkit's again.
  EXPECT_FALSE(clicks.Filter(MouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT), 6.0));
  EXPECT_EQ(clicks.held, 0u);
  bool again[5] = {false, true, false, false, false};
  clicks.HoldButtonsUp(SDL_BUTTON_RMASK, again);
  EXPECT_TRUE(again[1]);
}

TEST(ClickSuppressionTest, ReleaseOutsideTheWindowEndsTheHold) {
  ClickSuppression clicks;
  clicks.FocusGained(0.0);
  ASSERT_TRUE(clicks.Filter(MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT), 0.1));
  bool down[5] = {};
  clicks.HoldButtonsUp(0, down);  // SDL says it is up, though no event came
  EXPECT_EQ(clicks.held, 0u);
  bool later[5] = {true, false, false, false, false};
  clicks.HoldButtonsUp(SDL_BUTTON_LMASK, later);  // a new, real press
  EXPECT_TRUE(later[0]);
}

}  // namespace
}  // namespace qst::hub
