// A real game controller, simulated with SDL's virtual joystick: SDL reports it added, the input snapshot opens
// it, and its buttons reach the dash through SDL's own controller events.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/virtual_pad.h"
#include "ui/headless_dash.h"

namespace qst::hub::dash {
namespace {

class VirtualControllerTest : public qst::test::HeadlessDash {
 protected:
  void SetUp() override {
    // The cursor state lives in SDL's video layer; no real display is needed for it.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS), 0) << SDL_GetError();
    HeadlessDash::SetUp();
    PumpSdlEvents();  // controllers SDL found at start
  }

  void TearDown() override {
    if (device_ >= 0) SDL_JoystickDetachVirtual(device_);
    HeadlessDash::TearDown();  // closes the controllers the snapshot opened
    if (joystick_) SDL_JoystickClose(joystick_);
    SDL_Quit();
  }


  void Attach() {
    device_ = test::AttachVirtualPad("Test pad");
    ASSERT_GE(device_, 0) << SDL_GetError();
    joystick_ = SDL_JoystickOpen(device_);
    ASSERT_NE(joystick_, nullptr) << SDL_GetError();
    PumpSdlEvents();
  }

  void Button(SDL_GameControllerButton button, bool down) {
    ASSERT_EQ(SDL_JoystickSetVirtualButton(joystick_, button, down ? SDL_PRESSED : SDL_RELEASED), 0);
    PumpSdlEvents();
  }

  static bool CursorShown() { return SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE; }

  int device_ = -1;
  SDL_Joystick* joystick_ = nullptr;
};

TEST_F(VirtualControllerTest, PressingAButtonSwitchesGlyphsAndHidesTheCursor) {
  float glyph = 0.0f;
  Frame([&] { glyph = ButtonGlyphWidth(NavA, 22.0f); });
  EXPECT_FALSE(GetNavInput().controller_active);
  EXPECT_TRUE(CursorShown());
  EXPECT_GT(glyph, 22.0f);  // the "Enter" key cap is wider than the round A

  Attach();
  EXPECT_EQ(OpenControllerCount(), 1);
  Button(SDL_CONTROLLER_BUTTON_A, true);
  bool accepted = false;
  Frame([&] {
    glyph = ButtonGlyphWidth(NavA, 22.0f);
    accepted = NavPressed(NavA);
  });
  EXPECT_TRUE(GetNavInput().controller_active);
  EXPECT_TRUE(accepted);
  EXPECT_FLOAT_EQ(glyph, 22.0f);
  EXPECT_FALSE(CursorShown());
  EXPECT_TRUE(ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NoMouseCursorChange);
  Button(SDL_CONTROLLER_BUTTON_A, false);

  // Back to the keyboard: key caps and the cursor return.
  Tap(SDLK_DOWN);
  Frame([&] { glyph = ButtonGlyphWidth(NavA, 22.0f); });
  EXPECT_FALSE(GetNavInput().controller_active);
  EXPECT_TRUE(CursorShown());
  EXPECT_FALSE(ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NoMouseCursorChange);
  EXPECT_GT(glyph, 22.0f);
}

TEST_F(VirtualControllerTest, ControllerAttachedAtStartGivesTheFirstStyle) {
  Attach();
  Frame();
  EXPECT_TRUE(GetNavInput().controller_active);
  EXPECT_FALSE(CursorShown());
}

TEST_F(VirtualControllerTest, DpadRepeatsAndTheStickActsAsDirections) {
  Attach();
  Frame();
  Button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
  int downs = 0;
  for (int i = 0; i < 60; ++i) {
    Frame();
    if (GetNavInput().pressed[NavDown]) ++downs;
  }
  Button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false);
  EXPECT_GT(downs, 5);

  // The left stick pushed left past its dead zone.
  ASSERT_EQ(SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTX, -30000), 0);
  PumpSdlEvents();
  Frame();
  EXPECT_TRUE(GetNavInput().pressed[NavLeft]);
  ASSERT_EQ(SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTX, 0), 0);
  PumpSdlEvents();
  Frame();
  EXPECT_FALSE(IsKeyDown(Key_GamepadLStickLeft));
}

TEST_F(VirtualControllerTest, RemovedControllerIsClosedAndReleasesItsButtons) {
  Attach();
  Button(SDL_CONTROLLER_BUTTON_B, true);
  Frame();
  EXPECT_TRUE(IsKeyDown(Key_GamepadFaceRight));
  SDL_JoystickClose(joystick_);
  joystick_ = nullptr;
  ASSERT_EQ(SDL_JoystickDetachVirtual(device_), 0);
  device_ = -1;
  PumpSdlEvents();
  EXPECT_EQ(OpenControllerCount(), 0);
  Frame();
  Frame();
  EXPECT_FALSE(IsKeyDown(Key_GamepadFaceRight));
}

}  // namespace
}  // namespace qst::hub::dash
