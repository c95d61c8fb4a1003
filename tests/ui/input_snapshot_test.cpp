/*
 * Feeds SDL events to the input snapshot and checks what it then reports about keys and mouse.
 * ProcessInputEvent takes the events in, and the queries answer for the frame opened by the last
 * BeginInputFrame, so a test sends its events, calls Step and then checks. No toolkit frame is
 * drawn, and the fixture's ShutdownInput clears the snapshot between tests.
 */
#include "ui/input_snapshot.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "ui/headless_dash.h"

namespace qst::hub::dash {
namespace {

using InputSnapshotTest = qst::test::HeadlessDash;

// Takes the time step as an argument so that the repeat test can run at 0.01 s instead of the
// fixture's 1/60.
void Step(float dt) { BeginInputFrame(dt); }

TEST_F(InputSnapshotTest, KeyPressedAndReleasedWithinOneFrameCountsForThatFrame) {
  Tap(SDLK_RETURN);
  Step(kDt);
  EXPECT_TRUE(IsKeyPressed(Key_Enter, false));
  // The key is already up when the frame begins, yet it reads as down for this one frame;
  // otherwise a tap shorter than a frame would be lost.
  EXPECT_TRUE(IsKeyDown(Key_Enter));
  Step(kDt);
  EXPECT_FALSE(IsKeyPressed(Key_Enter, false));
  EXPECT_FALSE(IsKeyDown(Key_Enter));
}

TEST_F(InputSnapshotTest, ReleaseAndPressWithinOneFramePressesAgain) {
  KeyEvent(SDLK_SPACE, true);
  Step(kDt);
  Step(kDt);
  EXPECT_FALSE(IsKeyPressed(Key_Space, false));
  // The key is down before and after this pair, so comparing its state between frames would miss
  // the new press.
  KeyEvent(SDLK_SPACE, false);
  KeyEvent(SDLK_SPACE, true);
  Step(kDt);
  EXPECT_TRUE(IsKeyPressed(Key_Space, false));
}

TEST_F(InputSnapshotTest, HeldKeyRepeatsAfterTheDelayAtTheRate) {
  // At 100 frames a second: the press at t = 0, the first repeat once t passes 0.275 s (t = 0.28), then one
  // every 0.05 s (0.33, 0.38, ...).
  KeyEvent(SDLK_DOWN, true);
  std::vector<int> repeat_frames;
  int once = 0;
  // Frame n stands at n x 0.01 s. Repeats fall due halfway between frames, the first between 0.27
  // and 0.28, so small rounding in the summed time does not shift them. The one after 0.975 is due
  // at 1.025, past the last frame.
  for (int frame = 0; frame <= 100; ++frame) {
    Step(0.01f);
    if (IsKeyPressed(Key_DownArrow, true)) repeat_frames.push_back(frame);
    if (IsKeyPressed(Key_DownArrow, false)) ++once;
  }
  EXPECT_EQ(once, 1);
  // An ASSERT, because the lines below index up to 3.
  ASSERT_GE(repeat_frames.size(), 4u);
  EXPECT_EQ(repeat_frames[0], 0);
  EXPECT_EQ(repeat_frames[1], 28);
  EXPECT_EQ(repeat_frames[2], 33);
  EXPECT_EQ(repeat_frames[3], 38);
  // 0.275, 0.325, ... 0.975: fifteen repeats within the first second, after the press.
  EXPECT_EQ(repeat_frames.size(), 16u);
}

TEST_F(InputSnapshotTest, SystemKeyRepeatEventsAreIgnored) {
  KeyEvent(SDLK_UP, true);
  Step(kDt);
  // Built by hand because KeyEvent leaves the repeat flag at 0.
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_UP;
  e.key.repeat = 1;
  ProcessInputEvent(e);
  Step(kDt);
  EXPECT_FALSE(IsKeyPressed(Key_UpArrow, false));
  EXPECT_TRUE(IsKeyDown(Key_UpArrow));
}

TEST_F(InputSnapshotTest, KeycodesBecomeKeys) {
  struct Case {
    SDL_Keycode code;
    Key key;
  };
  // Runs of keys are tried at their ends. In SDL the code of F13 does not follow F12, and keypad 0
  // comes after keypad 9, so one offset for the whole run would miss them.
  const Case cases[] = {
      {SDLK_RETURN, Key_Enter},       {SDLK_KP_ENTER, Key_KeypadEnter}, {SDLK_a, Key_A},
      {SDLK_z, Key_Z},                {SDLK_0, Key_0},                  {SDLK_9, Key_9},
      {SDLK_F1, Key_F1},              {SDLK_F12, Key_F12},              {SDLK_F13, Key_F13},
      {SDLK_KP_0, Key_Keypad0},       {SDLK_KP_9, Key_Keypad9},         {SDLK_EQUALS, Key_Equal},
      {SDLK_QUOTE, Key_Apostrophe},   {SDLK_BACKQUOTE, Key_GraveAccent}, {SDLK_LSHIFT, Key_LeftShift},
      {SDLK_RGUI, Key_RightSuper},    {SDLK_ESCAPE, Key_Escape},        {SDLK_BACKSPACE, Key_Backspace},
      {SDLK_PAGEDOWN, Key_PageDown},  {SDLK_KP_PLUS, Key_KeypadAdd},    {SDLK_CAPSLOCK, Key_CapsLock},
  };
  for (const Case& c : cases) {
    // Empties the snapshot, so a key from the case before cannot count for this one.
    ShutdownInput();
    Tap(c.code);
    Step(kDt);
    EXPECT_TRUE(IsKeyPressed(c.key, false)) << SDL_GetKeyName(c.code);
  }
}

TEST_F(InputSnapshotTest, EitherSideOfAModifierPressesItsModifierKey) {
  KeyEvent(SDLK_RSHIFT, true);
  Step(kDt);
  EXPECT_TRUE(IsKeyPressed(Key_RightShift, false));
  EXPECT_TRUE(IsKeyPressed(Key_ReservedForModShift, false));
  // Left goes down before right comes up, so one shift is held throughout.
  KeyEvent(SDLK_LSHIFT, true);
  KeyEvent(SDLK_RSHIFT, false);
  Step(kDt);
  EXPECT_TRUE(IsKeyPressed(Key_LeftShift, false));
  EXPECT_FALSE(IsKeyPressed(Key_ReservedForModShift, false));  // still held through the left key
  EXPECT_TRUE(IsKeyDown(Key_ReservedForModShift));
  KeyEvent(SDLK_LSHIFT, false);
  Step(kDt);
  EXPECT_FALSE(IsKeyDown(Key_ReservedForModShift));
}

TEST_F(InputSnapshotTest, MouseMotionButtonsAndWheel) {
  Step(kDt);
  EXPECT_FALSE(IsMousePosValid());
  MouseTo(100, 50);
  Step(kDt);
  EXPECT_TRUE(IsMousePosValid());
  EXPECT_EQ(MouseDelta().x, 0.0f);  // nothing to move from yet
  MouseTo(103, 46);
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  // Only the precise field is set, so the sum of 2 below must come from it and not from the
  // whole-step count.
  wheel.wheel.preciseY = 1.0f;
  ProcessInputEvent(wheel);
  ProcessInputEvent(wheel);
  MouseButton(SDL_BUTTON_RIGHT, true, 103, 46);
  Step(kDt);
  EXPECT_EQ(MouseDelta().x, 3.0f);
  EXPECT_EQ(MouseDelta().y, -4.0f);
  EXPECT_EQ(MouseWheel().y, 2.0f);
  // SDL's right button is number 3; the snapshot's indices are 0 for left and 1 for right.
  EXPECT_TRUE(IsMouseClicked(1));
  EXPECT_FALSE(IsMouseClicked(0));
  Step(kDt);
  EXPECT_EQ(MouseDelta().x, 0.0f);
  EXPECT_EQ(MouseWheel().y, 0.0f);
  EXPECT_FALSE(IsMouseClicked(1));
  EXPECT_TRUE(IsMouseDown(1));

  SDL_Event leave{};
  leave.type = SDL_WINDOWEVENT;
  leave.window.event = SDL_WINDOWEVENT_LEAVE;
  ProcessInputEvent(leave);
  Step(kDt);
  EXPECT_FALSE(IsMousePosValid());
  // Losing the position counts as no movement, not as a jump.
  EXPECT_EQ(MouseDelta().x, 0.0f);
}

TEST_F(InputSnapshotTest, LosingFocusReleasesEverything) {
  KeyEvent(SDLK_LEFT, true);
  MouseButton(SDL_BUTTON_LEFT, true, 10, 10);
  Step(kDt);
  // No release events are sent, so the focus event alone has to let go of the key and the button.
  SDL_Event lost{};
  lost.type = SDL_WINDOWEVENT;
  lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  ProcessInputEvent(lost);
  Step(kDt);
  EXPECT_FALSE(IsKeyDown(Key_LeftArrow));
  EXPECT_FALSE(IsMouseDown(0));
}

}  // namespace
}  // namespace qst::hub::dash
