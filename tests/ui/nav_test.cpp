/*
 * Drives the navigation input one headless frame at a time: a test queues keys, mouse events or
 * injected presses, runs Frame, then reads the input record, the availability of an action or the
 * sounds of that frame. What is queued before Frame counts in that frame, while a press injected
 * during drawing counts in the one after. The input record and the dialog are global state, so the
 * tests that loop over devices or held keys shut the input down before each row. The hint bar
 * tests first take the layout from inside a frame, then aim the pointer at the areas it returned.
 */
#include "ui/nav.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/headless_dash.h"

namespace qst::hub::dash {
namespace {

using NavTest = qst::test::HeadlessDash;

TEST_F(NavTest, DeviceStyleFollowsTheDeviceUsedLast) {
  // In one frame the keyboard wins over the controller and the mouse over both; a move of 2 pixels or less
  // is not a use of the mouse; only the left button counts.
  struct Case {
    const char* name;
    // Style forced before the tested frame, true for the controller; a row whose before and after
    // are equal proves that its input is ignored.
    bool before;
    bool pad_button;
    bool keyboard_key;
    // Offset in pixels from the resting point (400, 300), also applied to the click so that the
    // click adds no movement of its own.
    int dx, dy;
    Uint8 click;  // 0: none
    bool after;
  };
  const Case cases[] = {
      {"pad button", false, true, false, 0, 0, 0, true},
      {"keyboard key", true, false, true, 0, 0, 0, false},
      {"pad and keyboard in one frame", false, true, true, 0, 0, 0, false},
      {"mouse moves 2 px", true, false, false, 2, 0, 0, true},
      {"mouse moves 1,1", true, false, false, 1, 1, 0, true},
      {"mouse moves 2,1", true, false, false, 2, 1, 0, false},
      {"pad button and mouse move", false, true, false, 3, 0, 0, false},
      {"left click", true, false, false, 0, 0, SDL_BUTTON_LEFT, false},
      {"right click", true, false, false, 0, 0, SDL_BUTTON_RIGHT, true},
      {"nothing", true, false, false, 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Keys pressed below are not released in this loop, so without this a row would begin with
    // those of the row before.
    ShutdownInput();
    // The pointer gets a known resting place and a frame to settle there, so the later move is
    // measured from it: 2,1 is about 2.24 pixels and counts, 1,1 is about 1.41 and does not.
    MouseTo(400, 300);
    Frame();
    // Set after the settling frame, so that whatever style that frame chose is overwritten.
    GetNavInput().controller_active = c.before;
    if (c.pad_button) SetKeyHeld(Key_GamepadFaceUp, true);
    if (c.keyboard_key) KeyEvent(SDLK_F5, true);
    if (c.dx || c.dy) MouseTo(400.0f + c.dx, 300.0f + c.dy);
    if (c.click) MouseButton(c.click, true, 400.0f + c.dx, 300.0f + c.dy);
    Frame();
    EXPECT_EQ(GetNavInput().controller_active, c.after);
  }
}

TEST_F(NavTest, FirstValueComesFromWhetherAControllerIsOpen) {
  Frame();
  EXPECT_TRUE(GetNavInput().initialised);
  EXPECT_FALSE(GetNavInput().controller_active);
}

TEST_F(NavTest, OnlyDirectionsRepeatWhileHeld) {
  struct Case {
    Key key;
    NavAction action;
    bool repeats;
  };
  const Case cases[] = {
      {Key_UpArrow, NavUp, true},          {Key_GamepadDpadDown, NavDown, true},
      {Key_GamepadLStickLeft, NavLeft, true}, {Key_RightArrow, NavRight, true},
      {Key_Enter, NavA, false},             {Key_Space, NavA, false},
      {Key_GamepadFaceDown, NavA, false},   {Key_Escape, NavB, false},
      {Key_Backspace, NavB, false},         {Key_Delete, NavX, false},
      {Key_Tab, NavY, false},               {Key_Q, NavLB, false},
      {Key_PageDown, NavRB, false},         {Key_GamepadStart, NavStart, false},
  };
  for (const Case& c : cases) {
    ShutdownInput();
    // Held from before the first frame, so that frame reports the initial press; for a key that
    // does not repeat it is the one press counted.
    SetKeyHeld(c.key, true);
    int presses = 0;
    for (int i = 0; i < 60; ++i) {  // one second at 60 frames a second
      Frame();
      if (GetNavInput().pressed[c.action]) ++presses;
    }
    SetKeyHeld(c.key, false);
    // More than 5 means the first press and at least five repeats within the second; the exact
    // delay and rate are left open.
    if (c.repeats)
      EXPECT_GT(presses, 5) << c.action;
    else
      EXPECT_EQ(presses, 1) << c.action;
  }
}

TEST_F(NavTest, InjectedPressLastsExactlyTheNextFrame) {
  Frame();
  PressNav(NavX);
  Frame();
  EXPECT_TRUE(GetNavInput().pressed[NavX]);
  Frame();
  EXPECT_FALSE(GetNavInput().pressed[NavX]);

  // Injected while a frame draws (as the hint bar does): the next frame, not this one.
  bool pressed_in_same_frame = true;
  // The flag starts as true, so the check below also fails if the drawing function never runs.
  Frame([&] {
    PressNav(NavY);
    pressed_in_same_frame = GetNavInput().pressed[NavY];
  });
  EXPECT_FALSE(pressed_in_same_frame);
  Frame();
  EXPECT_TRUE(GetNavInput().pressed[NavY]);
  EXPECT_TRUE(NavPressed(NavY));
  Frame();
  EXPECT_FALSE(GetNavInput().pressed[NavY]);
}

TEST_F(NavTest, ConsumedActionIsGoneForLaterWidgetsButStaysPressed) {
  PressNav(NavA);
  bool first = false, second = true;
  Frame([&] {
    first = NavPressed(NavA);
    // Consuming hides the action from NavPressed only; the raw pressed flag keeps its value until
    // the frame is over.
    ConsumeNav(NavA);
    second = NavPressed(NavA);
  });
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
  EXPECT_TRUE(GetNavInput().pressed[NavA]);
}

TEST_F(NavTest, OneSoundAFrameByPriority) {
  struct Case {
    std::vector<NavAction> actions;
    std::vector<int> sounds;
  };
  // A gives sound 1 and wins over B, which gives 2 and wins over the directions and LB/RB, which
  // give 0. X, Y and Start are silent and do not hold back another action's sound, as X with Left
  // shows.
  const Case cases[] = {
      {{NavA, NavB, NavUp}, {1}}, {{NavB, NavDown}, {2}}, {{NavLB}, {0}},  {{NavRB, NavRight}, {0}},
      {{NavX}, {}},               {{NavY, NavStart}, {}},  {{NavX, NavLeft}, {0}}, {{}, {}},
  };
  for (const Case& c : cases) {
    for (NavAction a : c.actions) PressNav(a);
    Frame();
    EXPECT_EQ(SoundsInFrame(ImGui::GetFrameCount()), c.sounds);
  }
}

TEST_F(NavTest, WhileTheDialogIsOpenNothingIsAvailableButSoundsPlay) {
  ShowConfirm("Question", "Body", "Yes", nullptr);
  PressNav(NavDown);
  bool available = true;
  Frame([&] { available = NavPressed(NavDown); });
  EXPECT_FALSE(available);
  EXPECT_TRUE(GetNavInput().pressed[NavDown]);
  EXPECT_EQ(SoundsInFrame(ImGui::GetFrameCount()), std::vector<int>{0});
}

TEST_F(NavTest, HintBarIsLaidOutRightToLeftWithLbPairedBeforeRb) {
  const std::vector<Hint> hints = {
      {NavA, "Change"}, {NavX, "Default"}, {NavB, "Back"}, {NavLB, ""}, {NavRB, "Section"}};
  GetNavInput().controller_active = true;
  // Marked as initialised too, so that the first frame does not choose the style afresh and drop
  // the controller glyphs.
  GetNavInput().initialised = true;
  std::vector<HintSlot> slots;
  float s = 0.0f, right = 0.0f, bottom = 0.0f;
  Frame([&] {
    slots = LayoutHintBar(hints);
    const DashContext& c = GetDashContext();
    s = c.scale;
    right = c.max.x;
    bottom = c.max.y;
  });
  // Five hints make four slots because LB shares RB's. Each index points back into hints, so 4, 2,
  // 1, 0 reads RB, B, X, A from the right edge inwards.
  ASSERT_EQ(slots.size(), 4u);
  EXPECT_EQ(slots[0].index, 4);
  EXPECT_EQ(slots[1].index, 2);
  EXPECT_EQ(slots[2].index, 1);
  EXPECT_EQ(slots[3].index, 0);
  EXPECT_TRUE(slots[0].paired_lb);
  EXPECT_FALSE(slots[1].paired_lb);

  // The RB entry ends 48 units from the right edge; its area reaches 6 beyond on each side.
  EXPECT_FLOAT_EQ(slots[0].area.max.x, right - 42.0f * s);
  // Without the 6 units of margin the entry spans 37 to 15 units above the bottom, the 22 of a
  // glyph.
  EXPECT_FLOAT_EQ(slots[0].area.min.y, bottom - 43.0f * s);
  EXPECT_FLOAT_EQ(slots[0].area.max.y, bottom - 9.0f * s);
  // Controller glyphs: LB and RB are 1.45 x 22 wide, the LB glyph 6 units before RB's.
  EXPECT_NEAR(slots[0].glyph.x - slots[0].lb_glyph.x, (1.45f * 22.0f + 6.0f) * s, 1e-3);
  // Each entry starts 30 units left of the next one's area start + 6.
  for (size_t i = 1; i < slots.size(); ++i) {
    // Adding 6 takes the margin off and gives the entry's own left edge. Entries lie 30 units
    // apart, so their clickable areas, each 6 wider on both sides, keep 18 between them.
    const float next_left = slots[i - 1].area.min.x + 6.0f * s;
    EXPECT_NEAR(slots[i].area.max.x, next_left - 30.0f * s + 6.0f * s, 1e-3) << i;
    EXPECT_LT(slots[i].area.max.x, slots[i - 1].area.min.x);
  }
  // The label ends at the entry's right edge, 8 units plus the glyph after the glyph's start.
  for (const HintSlot& slot : slots) {
    EXPECT_FLOAT_EQ(slot.label.y, bottom - 35.0f * s);
    EXPECT_GT(slot.label.x, slot.glyph.x);
  }
  // Slot 1 is B, whose round glyph is as wide as it is high: 22 + 8 = 30 units from glyph to
  // label.
  EXPECT_FLOAT_EQ(slots[1].label.x - slots[1].glyph.x, 22.0f * s + 8.0f * s);
}

TEST_F(NavTest, HintBarClickPressesTheActionInTheNextFrame) {
  const std::vector<Hint> hints = {{NavA, "Select"}, {NavB, "Back"}};
  std::vector<HintSlot> slots;
  Frame([&] { slots = LayoutHintBar(hints); });
  ASSERT_EQ(slots.size(), 2u);
  const Rect back = slots[0].area;
  const float x = (back.min.x + back.max.x) / 2, y = (back.min.y + back.max.y) / 2;
  MouseTo(x, y);
  Frame([&] { DrawHintBar(hints); });
  Click(x, y);
  Frame([&] { DrawHintBar(hints); });
  // The click sounds at once, with 1 rather than B's own 2, but its press is injected during
  // drawing and so arrives a frame later.
  EXPECT_FALSE(GetNavInput().pressed[NavB]);
  EXPECT_EQ(SoundsInFrame(ImGui::GetFrameCount()), std::vector<int>{1});
  Frame([&] { DrawHintBar(hints); });
  EXPECT_TRUE(GetNavInput().pressed[NavB]);
  Frame([&] { DrawHintBar(hints); });
  EXPECT_FALSE(GetNavInput().pressed[NavB]);
}

TEST_F(NavTest, HintBarClickAndTheKeyInOneFrameActOnce) {
  const std::vector<Hint> hints = {{NavA, "Select"}};
  std::vector<HintSlot> slots;
  Frame([&] { slots = LayoutHintBar(hints); });
  const Rect a = slots[0].area;
  const float x = (a.min.x + a.max.x) / 2, y = (a.min.y + a.max.y) / 2;
  MouseTo(x, y);
  Frame([&] { DrawHintBar(hints); });
  Click(x, y);
  Tap(SDLK_RETURN);
  int presses = 0;
  // Three frames cover the key's press in the first and the click's delayed press in the second,
  // which must not count again.
  for (int i = 0; i < 3; ++i) {
    Frame([&] { DrawHintBar(hints); });
    if (GetNavInput().pressed[NavA]) ++presses;
  }
  EXPECT_EQ(presses, 1);
}

TEST_F(NavTest, HintBarIgnoresClicksWhileTheDialogIsOpen) {
  const std::vector<Hint> hints = {{NavB, "Back"}};
  std::vector<HintSlot> slots;
  Frame([&] { slots = LayoutHintBar(hints); });
  const Rect b = slots[0].area;
  ShowConfirm("Q", "", "OK", nullptr);
  MouseTo(b.min.x + 2, b.min.y + 2);
  Frame([&] { DrawHintBar(hints); });
  Click(b.min.x + 2, b.min.y + 2);
  Frame([&] { DrawHintBar(hints); });
  // A click that got through would press B only in the frame after it, so checking without this
  // extra frame would prove nothing.
  Frame([&] { DrawHintBar(hints); });
  EXPECT_FALSE(GetNavInput().pressed[NavB]);
}

TEST_F(NavTest, GlyphWidthsFollowTheDeviceStyle) {
  float keyboard_start = 0, keyboard_enter_a = 0, pad_a = 0, pad_lb = 0, pad_up = 0, word = 0, s = 0;
  Frame([&] {
    s = GetDashContext().scale;
    // Text is measured in pixels, glyph widths in units, hence the division by the scale below.
    // The word is set at 0.55 x 22 = 12.1 units and the cap adds 0.6 x 22 = 13.2 around it.
    word = MeasureText(GetDashContext().font_semibold, 0.55f * 22.0f, "Enter").x;
    keyboard_start = ButtonGlyphWidth(NavStart, 22.0f);
    keyboard_enter_a = ButtonGlyphWidth(NavA, 22.0f);
  });
  // The frame above has already initialised the input, so the style alone needs changing here.
  GetNavInput().controller_active = true;
  Frame([&] {
    pad_a = ButtonGlyphWidth(NavA, 22.0f);
    pad_lb = ButtonGlyphWidth(NavLB, 22.0f);
    pad_up = ButtonGlyphWidth(NavUp, 22.0f);
  });
  // Start has no key of its own, yet its key cap reads "Enter", like A's.
  EXPECT_STREQ(NavKeyCapWord(NavStart), "Enter");
  EXPECT_FLOAT_EQ(keyboard_start, keyboard_enter_a);
  EXPECT_FLOAT_EQ(keyboard_start, word / s + 0.6f * 22.0f);
  EXPECT_FLOAT_EQ(pad_a, 22.0f);
  EXPECT_FLOAT_EQ(pad_lb, 1.45f * 22.0f);
  EXPECT_FLOAT_EQ(pad_up, 22.0f);
}

TEST_F(NavTest, KeyCapWords) {
  // Indexed by the value of NavAction, so the words must keep the order of that enum; an action
  // added without a word here leaves a null entry, which fails the comparison.
  const char* expected[kNavActionCount] = {"Up", "Down", "Left", "Right", "Enter", "Esc",
                                           "Del", "Tab", "Q", "E", "Enter"};
  for (int a = 0; a < kNavActionCount; ++a) EXPECT_STREQ(NavKeyCapWord(static_cast<NavAction>(a)), expected[a]);
}

}  // namespace
}  // namespace qst::hub::dash
