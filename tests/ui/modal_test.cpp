#include "ui/modal.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "ui/headless_dash.h"

namespace qst::hub::dash {
namespace {

using qst::test::PlayedSounds;

class ModalTest : public qst::test::HeadlessDash {
 protected:
  // Where the open Confirm dialog stands once it has risen into place (it rises for 0.18 s).
  struct Layout {
    Rect box;
    Rect first;
    Rect second;
  };
  Layout Measure() {
    Layout l{};
    Frame([&] {
      const DashContext& c = GetDashContext();
      const Modal& m = GetModal();
      const float s = c.scale;
      const float bh = MeasureText(c.font, 16.0f, m.body.c_str(), 476.0f).y;
      const float w = 540.0f * s, h = 110.0f * s + bh + 64.0f * s;
      l.box.min = ImVec2(c.min.x + (c.size.x - w) / 2.0f, c.min.y + (c.size.y - h) / 2.0f);
      l.box.max = ImVec2(l.box.min.x + w, l.box.min.y + h);
      const float top = l.box.max.y - 72.0f * s;
      const float second_left = l.box.max.x - 32.0f * s - ButtonWidth(m.cancel_label.c_str(), false) * s;
      const float first_left = second_left - 14.0f * s - ButtonWidth(m.confirm_label.c_str(), false) * s;
      l.second = Rect{ImVec2(second_left, top), ImVec2(second_left + ButtonWidth(m.cancel_label.c_str(), false) * s,
                                                       top + 48.0f * s)};
      l.first = Rect{ImVec2(first_left, top), ImVec2(first_left + ButtonWidth(m.confirm_label.c_str(), false) * s,
                                                     top + 48.0f * s)};
    });
    return l;
  }
  static ImVec2 Centre(const Rect& r) { return ImVec2((r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2); }

  // Opens the dialog the way a screen does: from inside a frame.
  void OpenInFrame(const std::function<void()>& open) { Frame(open); }
};

TEST_F(ModalTest, ConfirmSelectsCancelFirst) {
  int confirmed = 0;
  ShowConfirm("Delete saves?", "This cannot be undone.", "Delete", [&] { ++confirmed; });
  const Modal& m = GetModal();
  EXPECT_EQ(m.kind, ModalKind::Confirm);
  EXPECT_EQ(m.selected, 1);
  EXPECT_EQ(m.cancel_label, "Cancel");
  EXPECT_FALSE(m.on_cancel);
  Frame();
  PressNav(NavA);
  Frame();
  EXPECT_FALSE(IsModalOpen());
  EXPECT_EQ(confirmed, 0);
}

TEST_F(ModalTest, ChoiceSelectsTheFirstButton) {
  int first = 0, second = 0;
  ShowChoice("Before you play", "Note", "Play", [&] { ++first; }, "Not now", [&] { ++second; });
  EXPECT_EQ(GetModal().selected, 0);
  EXPECT_EQ(GetModal().cancel_label, "Not now");
  Frame();
  PressNav(NavA);
  Frame();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
}

TEST_F(ModalTest, LeftOrRightTogglesTheSelection) {
  ShowConfirm("Q", "", "Yes", nullptr);
  struct Step {
    NavAction action;
    int selected;
  };
  const Step steps[] = {{NavRight, 0}, {NavRight, 1}, {NavLeft, 0}, {NavLeft, 1}};
  for (const Step& s : steps) {
    PressNav(s.action);
    Frame();
    EXPECT_EQ(GetModal().selected, s.selected);
  }
}

TEST_F(ModalTest, FrameGatesForAAndB) {
  // A Confirm reads A and B from its second frame on, so the press that opened it does not answer it.
  struct Case {
    NavAction action;
    int frame;  // frame of the dialog in which the action is pressed, 1 = the frame it opened in
    bool closed;
    int confirmed;
  };
  const Case cases[] = {
      {NavA, 1, false, 0}, {NavA, 2, true, 1}, {NavB, 1, false, 0}, {NavB, 2, true, 0}, {NavB, 3, true, 0},
  };
  for (const Case& c : cases) {
    int confirmed = 0;
    CloseModal();
    for (int f = 1; f <= c.frame; ++f) {
      if (f == c.frame) PressNav(c.action);
      if (f == 1) {
        Frame([&] {
          ShowChoice("Q", "", "Yes", [&] { ++confirmed; }, "No", nullptr);
        });
      } else {
        Frame();
      }
    }
    EXPECT_EQ(!IsModalOpen(), c.closed) << c.action << " in frame " << c.frame;
    EXPECT_EQ(confirmed, c.confirmed) << c.action << " in frame " << c.frame;
  }
}

TEST_F(ModalTest, BClosesAChoiceWithoutRunningEither) {
  int first = 0, second = 0;
  ShowChoice("Q", "", "One", [&] { ++first; }, "Two", [&] { ++second; });
  Frame();
  PressNav(NavB);
  Frame();
  EXPECT_FALSE(IsModalOpen());
  EXPECT_EQ(first + second, 0);
}

TEST_F(ModalTest, ClicksOnButtonsInsideAndOutsideTheBox) {
  int first = 0, second = 0;
  auto open = [&] { ShowChoice("Q", "Body text", "One", [&] { ++first; }, "Two", [&] { ++second; }); };
  open();
  Frames(12);
  const Layout l = Measure();

  // Inside the box but on no button: nothing.
  const ImVec2 inside(l.box.min.x + 10, l.box.min.y + 10);
  MouseTo(inside.x, inside.y);
  Frame();
  Click(inside.x, inside.y);
  Frame();
  EXPECT_TRUE(IsModalOpen());

  // On the second button: its action, with the activate sound.
  const ImVec2 on_second = Centre(l.second);
  MouseTo(on_second.x, on_second.y);
  Frame();
  EXPECT_EQ(GetModal().selected, 1);  // the pointer selected it
  Click(on_second.x, on_second.y);
  Frame();
  EXPECT_FALSE(IsModalOpen());
  EXPECT_EQ(second, 1);
  EXPECT_EQ(SoundsInFrame(ImGui::GetFrameCount()), std::vector<int>{1});

  // Outside the box: closes, runs nothing.
  open();
  Frames(12);
  Click(5, 5);
  Frame();
  EXPECT_FALSE(IsModalOpen());
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
}

TEST_F(ModalTest, HoverSelectsWithTheMoveSound) {
  ShowConfirm("Q", "", "Yes", nullptr);
  Frames(12);
  const Layout l = Measure();
  const ImVec2 on_first = Centre(l.first);
  MouseTo(on_first.x, on_first.y - 100);  // the pointer enters the window away from the buttons
  Frame();
  PlayedSounds().clear();
  MouseTo(on_first.x, on_first.y);
  Frame();
  EXPECT_EQ(GetModal().selected, 0);
  ASSERT_EQ(PlayedSounds().size(), 1u);
  EXPECT_EQ(PlayedSounds()[0].id, 0);
  MouseTo(on_first.x + 1, on_first.y);
  Frame();
  EXPECT_EQ(PlayedSounds().size(), 1u);  // no change, no sound
}

TEST_F(ModalTest, AClickAndAnAPressInOneFrameActOnce) {
  int first = 0, second = 0;
  ShowChoice("Q", "", "One", [&] { ++first; }, "Two", [&] { ++second; });
  Frames(12);
  const Layout l = Measure();
  // "One" is selected; the click lands on "Two" in the same frame as A.
  const ImVec2 on_second = Centre(l.second);
  Click(on_second.x, on_second.y);
  PressNav(NavA);
  Frame();
  EXPECT_EQ(first + second, 1);
  EXPECT_FALSE(IsModalOpen());
}

TEST_F(ModalTest, EveryOpenStartsFromTheResetRecord) {
  ShowChoice("Q", "B", "One", [] {}, "Two", [] {});
  GetModal().frames_shown = 7;
  ShowKeyCapture("Look up", [](int) { return false; });
  const Modal& m = GetModal();
  EXPECT_EQ(m.kind, ModalKind::KeyCapture);
  EXPECT_EQ(m.title, "Press a key for Look up");
  EXPECT_EQ(m.body, "Press the key or mouse button to use. Esc, or B on the controller, cancels.");
  EXPECT_EQ(m.cancel_label, "Cancel");
  EXPECT_TRUE(m.confirm_label.empty());
  EXPECT_FALSE(m.on_confirm);
  EXPECT_FALSE(m.on_cancel);
  EXPECT_EQ(m.selected, 1);
  EXPECT_EQ(m.frames_shown, 0);

  CloseModal();
  EXPECT_EQ(GetModal().kind, ModalKind::None);
  EXPECT_FALSE(GetModal().on_key);
  EXPECT_TRUE(GetModal().title.empty());
}

TEST_F(ModalTest, AnActionMayOpenTheNextDialog) {
  ShowConfirm("First", "", "Next", [] { ShowConfirm("Second", "", "OK", nullptr); });
  Frame();
  PressNav(NavRight);
  Frame();
  PressNav(NavA);
  Frame();
  ASSERT_TRUE(IsModalOpen());
  EXPECT_EQ(GetModal().title, "Second");
  EXPECT_EQ(GetModal().selected, 1);
  Frame();
  EXPECT_EQ(GetModal().frames_shown, 1);  // a fresh dialog: its own frame gate
}

TEST_F(ModalTest, DrawListAndRingsComeBackWhenAnActionThrows) {
  ShowChoice("Q", "", "Throw", [] { throw std::runtime_error("boom"); }, "No", nullptr);
  Frame();
  PressNav(NavA);
  BeginInputFrame(kDt);
  ImGui::NewFrame();
  BeginDash(fonts_);
  ImDrawList* dash_list = GetDashContext().draw_list;
  DrawFocusRing(ImVec2(0, 0), ImVec2(10, 10), 0.0f);
  EXPECT_THROW(DrawModal(), std::runtime_error);
  EXPECT_EQ(GetDashContext().draw_list, dash_list);
  EXPECT_EQ(GetFocusRings().layer, 0);
  EXPECT_EQ(GetFocusRings().counter, 1);
  ImGui::End();
  ImGui::Render();
  EXPECT_FALSE(IsModalOpen());
}

TEST_F(ModalTest, DialogDimsTheDashAndDrawsOnTheForeground) {
  int before = 0;
  Frame();
  before = ImGui::GetForegroundDrawList()->VtxBuffer.Size;
  ShowConfirm("Q", "", "OK", nullptr);
  Frame();
  EXPECT_GT(ImGui::GetForegroundDrawList()->VtxBuffer.Size, before);
  // The dialog's focus ring uses the dialog's slots (8 and up).
  EXPECT_EQ(GetFocusRings().slots[8].last_frame, ImGui::GetFrameCount());
}

// Key capture.

class KeyCaptureTest : public ModalTest {
 protected:
  std::vector<int> keys;  // every key the handler was offered
  int accepted = 0;

  // A handler like the key-binding rows': it takes anything but the modifiers and the controller.
  void Open() {
    keys.clear();
    Frame([&] {
      ShowKeyCapture("A button", [this](int key) {
        keys.push_back(key);
        const bool modifier = (key >= Key_LeftCtrl && key <= Key_RightSuper) ||
                              (key >= Key_ReservedForModCtrl && key <= Key_ReservedForModSuper);
        if (modifier) return false;
        ++accepted;
        return true;
      });
    });
  }
};

TEST_F(KeyCaptureTest, TheOpeningPressIsNeverCaptured) {
  // The key that opened the capture is still held while it runs; it was pressed before, so it is not taken.
  KeyEvent(SDLK_RETURN, true);
  Open();
  Frames(4);
  EXPECT_TRUE(keys.empty());
  EXPECT_TRUE(IsModalOpen());
  KeyEvent(SDLK_RETURN, false);
  Frame();
  EXPECT_TRUE(keys.empty());
}

TEST_F(KeyCaptureTest, KeysCountFromTheThirdFrame) {
  struct Case {
    int frame;  // dialog frame in which K is pressed (1 = opening frame)
    bool captured;
  };
  const Case cases[] = {{1, false}, {2, false}, {3, true}, {5, true}};
  for (const Case& c : cases) {
    CloseModal();
    keys.clear();
    for (int f = 1; f <= 6; ++f) {
      if (f == c.frame) Tap(SDLK_k);
      if (f == 1)
        Open();
      else
        Frame();
    }
    EXPECT_EQ(!keys.empty(), c.captured) << "frame " << c.frame;
    EXPECT_EQ(IsModalOpen(), !c.captured) << "frame " << c.frame;
  }
}

TEST_F(KeyCaptureTest, ModifiersAreOfferedAndRefusedThenAKeyIsTaken) {
  Open();
  Frames(3);
  KeyEvent(SDLK_LSHIFT, true);
  Frame();
  EXPECT_EQ(keys, (std::vector<int>{Key_LeftShift, Key_ReservedForModShift}));
  EXPECT_TRUE(IsModalOpen());
  KeyEvent(SDLK_LSHIFT, false);
  Tap(SDLK_EQUALS);
  Frame();
  EXPECT_EQ(keys.back(), Key_Equal);
  EXPECT_FALSE(IsModalOpen());
  EXPECT_EQ(accepted, 1);
}

TEST_F(KeyCaptureTest, KeysAreOfferedInKeyCodeOrderUntilOneIsTaken) {
  Open();
  Frames(3);
  // Z, then A, in the same frame: A comes first in code order and is taken; Z is never offered.
  Tap(SDLK_z);
  Tap(SDLK_a);
  Frame();
  EXPECT_EQ(keys, std::vector<int>{Key_A});
}

TEST_F(KeyCaptureTest, EscapeAndTheControllersBCancel) {
  struct Case {
    const char* name;
    std::function<void()> press;
  };
  const Case cases[] = {
      {"Esc", [] { Tap(SDLK_ESCAPE); }},
      {"controller B", [] {
         SetKeyHeld(Key_GamepadFaceRight, true);
         SetKeyHeld(Key_GamepadFaceRight, false);
       }},
  };
  for (const Case& c : cases) {
    Open();
    Frames(3);
    c.press();
    Frame();
    EXPECT_FALSE(IsModalOpen()) << c.name;
    EXPECT_TRUE(keys.empty()) << c.name;
  }
}

TEST_F(KeyCaptureTest, MouseButtonsAndBackspaceAreKeysButTheControllerIsNot) {
  Open();
  Frames(3);
  SetKeyHeld(Key_GamepadFaceDown, true);
  SetKeyHeld(Key_GamepadFaceDown, false);
  PressNav(NavB);  // an injected B is no key press: the capture reads keys only
  Frame();
  EXPECT_TRUE(keys.empty());
  EXPECT_TRUE(IsModalOpen());
  MouseButton(SDL_BUTTON_RIGHT, true, 10, 10);
  Frame();
  EXPECT_EQ(keys, std::vector<int>{Key_MouseRight});

  Open();
  Frames(3);
  Tap(SDLK_BACKSPACE);
  Frame();
  EXPECT_EQ(keys, std::vector<int>{Key_Backspace});
}

}  // namespace
}  // namespace qst::hub::dash
