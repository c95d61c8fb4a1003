// The Xbox 360 ports' key words and bindings: the word of every key the capture can be offered, the text a binding
// row shows, and the capture run headless on the Keyboard and mouse section of the test record's game: keys and
// mouse buttons bound in the port's words, the controller (SDL's virtual joystick) reaching the row but binding
// nothing, a capture cancelled, and the reset of every key behind its confirmation.
#include "ui/key_bindings.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "support/memory_settings.h"
#include "support/tomllib_reader.h"
#include "support/virtual_pad.h"
#include "support/xbox_test_record.h"
#include "ui/input_snapshot.h"
#include "ui/modal.h"
#include "ui/section_test_app.h"

namespace qst::hub {
namespace {

using namespace dash;

TEST(KeyName, EveryKeyTheCaptureIsOffered) {
  struct Case {
    int key;
    const char* word;
  };
  const Case cases[] = {
      {Key_A, "A"}, {Key_M, "M"}, {Key_Z, "Z"}, {Key_0, "0"}, {Key_5, "5"}, {Key_9, "9"},
      {Key_F1, "F1"}, {Key_F9, "F9"}, {Key_F10, "F10"}, {Key_F12, "F12"}, {Key_F13, ""}, {Key_F24, ""},
      {Key_Keypad0, "Numpad0"}, {Key_Keypad9, "Numpad9"},
      {Key_Tab, "Tab"}, {Key_LeftArrow, "Left"}, {Key_RightArrow, "Right"}, {Key_UpArrow, "Up"},
      {Key_DownArrow, "Down"}, {Key_PageUp, "PageUp"}, {Key_PageDown, "PageDown"}, {Key_Home, "Home"},
      {Key_End, "End"}, {Key_Insert, "Insert"}, {Key_Delete, "Delete"},
      {Key_Backspace, "Backspace"}, {Key_Space, "Space"}, {Key_Enter, "Return"},
      {Key_Apostrophe, "Quote"}, {Key_Comma, "Comma"}, {Key_Minus, "Minus"}, {Key_Period, "Period"},
      {Key_Slash, "Slash"}, {Key_Semicolon, "Semicolon"}, {Key_Equal, "Plus"},
      {Key_LeftBracket, "LBracket"}, {Key_Backslash, "Backslash"}, {Key_RightBracket, "RBracket"},
      {Key_GraveAccent, "Backtick"}, {Key_CapsLock, "CapsLock"},
      {Key_KeypadDivide, "NumpadSlash"}, {Key_KeypadMultiply, "NumpadStar"}, {Key_KeypadSubtract, "NumpadMinus"},
      {Key_KeypadAdd, "NumpadPlus"}, {Key_KeypadEnter, "NumpadEnter"},
      {Key_MouseLeft, "LMB"}, {Key_MouseRight, "RMB"}, {Key_MouseMiddle, "MMB"},
      // What cannot be bound.
      {Key_Escape, ""}, {Key_LeftCtrl, ""}, {Key_LeftShift, ""}, {Key_LeftAlt, ""}, {Key_LeftSuper, ""},
      {Key_RightCtrl, ""}, {Key_RightShift, ""}, {Key_RightAlt, ""}, {Key_RightSuper, ""}, {Key_Menu, ""},
      {Key_KeypadDecimal, ""}, {Key_KeypadEqual, ""}, {Key_ScrollLock, ""}, {Key_NumLock, ""},
      {Key_PrintScreen, ""}, {Key_Pause, ""}, {Key_AppBack, ""}, {Key_AppForward, ""}, {Key_Oem102, ""},
      {Key_MouseX1, ""}, {Key_MouseX2, ""}, {Key_MouseWheelX, ""}, {Key_MouseWheelY, ""},
      {Key_ReservedForModCtrl, ""}, {Key_ReservedForModShift, ""}, {Key_ReservedForModAlt, ""},
      {Key_ReservedForModSuper, ""}, {Key_GamepadFaceDown, ""}, {Key_GamepadStart, ""},
      {Key_None, ""}, {-1, ""}, {Key_NamedKey_END, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(KeyName(c.key), c.word) << c.key;

  // No two keys share a word: the port could not tell them apart. 26 letters, 10 digits, 12 function keys,
  // 10 keypad digits, 31 other keys and 3 mouse buttons have one.
  std::set<std::string> words;
  int named = 0;
  for (int key = kFirstKeyboardKey; key <= kLastModifierKey; ++key) {
    const std::string word = KeyName(key);
    if (word.empty()) continue;
    ++named;
    EXPECT_TRUE(words.insert(word).second) << word;
  }
  EXPECT_EQ(named, 26 + 10 + 12 + 10 + 31 + 3);
}

TEST(BindingText, OnlyCommasChange) {
  struct Case {
    const char* binding;
    const char* shown;
  };
  const Case cases[] = {
      {"Semicolon,Space", "Semicolon  or  Space"},
      {"K", "K"},
      {"", ""},
      {"Shift+Up", "Shift+Up"},
      {"X,Return,Tab", "X  or  Return  or  Tab"},
      {"Not a key", "Not a key"},  // a word the table does not have shows as stored
      {"A,,B", "A  or    or  B"},
      {",", "  or  "},
      {"Q, I", "Q  or   I"},
  };
  for (const Case& c : cases) EXPECT_EQ(BindingText(c.binding), c.shown) << c.binding;
}

TEST(KeyBindings, TheTableIsInThePortsWords) {
  const std::vector<KeyBindingRow>& rows = KeyBindings();
  ASSERT_EQ(rows.size(), 24u);
  EXPECT_STREQ(rows.front().key, "keybind_lstick_up");
  EXPECT_STREQ(rows.back().label, "Back");
  // Every word of every default is a key's word, with at most a "Shift+" in front; keys and labels are unique.
  std::set<std::string> words;
  for (int key = kFirstKeyboardKey; key <= kLastModifierKey; ++key) words.insert(KeyName(key));
  std::set<std::string> keys, labels;
  for (const KeyBindingRow& row : rows) {
    EXPECT_TRUE(keys.insert(row.key).second) << row.key;
    EXPECT_TRUE(labels.insert(row.label).second) << row.label;
    std::string rest = row.default_keys;
    while (!rest.empty()) {
      const std::size_t comma = rest.find(',');
      std::string word = rest.substr(0, comma);
      rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
      if (word.rfind("Shift+", 0) == 0) word = word.substr(6);
      EXPECT_EQ(words.count(word), 1u) << row.key << ": " << word;
    }
  }

  const std::vector<ChoiceOption>& remaps = RemapChoices();
  ASSERT_EQ(remaps.size(), 13u);
  EXPECT_EQ(remaps[4].value, "lb");
  EXPECT_EQ(remaps[4].label, "Left bumper");
  EXPECT_EQ(remaps.back().value, "none");
  EXPECT_EQ(remaps.back().label, "Nothing");
  EXPECT_EQ(&RemapChoices(), &remaps);  // built once
}

TEST(KeyBindings, ResetPutsEveryDefaultBackWithOneSave) {
  test::MemorySettings store;
  store.true_word = "true";
  store.false_word = "false";
  store.Set("keybind_a", "K");
  store.Set("keybind_dpad_up", "");
  store.Set("mnk_mode", "true");
  ResetKeyBindings(store);
  EXPECT_EQ(store.saves, 1);
  EXPECT_EQ(store.values.size(), 25u);
  for (const KeyBindingRow& row : KeyBindings()) EXPECT_EQ(store.values.at(row.key), row.default_keys);
  EXPECT_EQ(store.values.at("keybind_dpad_up"), "Shift+Up");  // no capture can make this one
  EXPECT_EQ(store.values.at("mnk_mode"), "true");             // other settings stay
}

TEST(KeyBindings, TheCaptureHandlerTakesOnlyKeysWithAWord) {
  test::MemorySettings store;
  store.Set("keybind_a", "Semicolon,Space");
  const CaptureBindingKey capture{&store, "keybind_a"};
  for (int key : {static_cast<int>(Key_LeftShift), static_cast<int>(Key_ReservedForModCtrl),
                  static_cast<int>(Key_Escape), static_cast<int>(Key_MouseX1), static_cast<int>(Key_GamepadFaceDown)}) {
    EXPECT_FALSE(capture(key)) << key;
  }
  EXPECT_EQ(store.saves, 0);
  EXPECT_EQ(store.values.at("keybind_a"), "Semicolon,Space");
  EXPECT_TRUE(capture(Key_K));
  EXPECT_EQ(store.saves, 1);
  EXPECT_EQ(store.values.at("keybind_a"), "K");  // the whole list gives way to the one word
}

// The capture on the Keyboard and mouse section of the test record's disc game, through the whole page, with SDL's
// virtual joystick for the controller.
class KeyCaptureFlowTest : public test::SectionTest {
 protected:
  static constexpr const char* kSection = "Keyboard and mouse";
  // The section's rows before the keys: two toggles, the mouse sensitivity and its invert.
  static constexpr int kFirstKeyRow = 4;

  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS), 0) << SDL_GetError();
    SectionTest::SetUp();
    GetHubConfig() = test::MakeXboxTestHubConfig();
    MakeApp();
    PumpSdlEvents();
  }
  void TearDown() override {
    CloseModal();
    if (joystick_) SDL_JoystickClose(joystick_);
    if (device_ >= 0) SDL_JoystickDetachVirtual(device_);
    PumpSdlEvents();
    SectionTest::TearDown();
    SDL_Quit();
  }

  void AttachPad() {
    device_ = test::AttachVirtualPad("Test pad");
    ASSERT_GE(device_, 0) << SDL_GetError();
    joystick_ = SDL_JoystickOpen(device_);
    ASSERT_NE(joystick_, nullptr) << SDL_GetError();
    PumpSdlEvents();
  }
  // One press of a pad button: a frame down, a frame up.
  void Button(SDL_GameControllerButton button) {
    ASSERT_EQ(SDL_JoystickSetVirtualButton(joystick_, button, SDL_PRESSED), 0);
    PumpSdlEvents();
    Draw();
    ASSERT_EQ(SDL_JoystickSetVirtualButton(joystick_, button, SDL_RELEASED), 0);
    PumpSdlEvents();
    Draw();
  }

  SettingsStore& Store() { return *app_->games[0]->settings; }
  static int RowOf(const char* key) {
    for (std::size_t i = 0; i < KeyBindings().size(); ++i)
      if (std::string(KeyBindings()[i].key) == key) return kFirstKeyRow + static_cast<int>(i);
    return -1;
  }
  // Opens the capture of a binding row with Enter and lets it reach the frames in which it reads keys.
  void OpenCapture(const char* key) {
    FocusRow(0, kSection, RowOf(key));
    Tap(SDLK_RETURN);
    Draw();
    ASSERT_EQ(GetModal().kind, ModalKind::KeyCapture);
    Draw();
    Draw();
  }

  int device_ = -1;
  SDL_Joystick* joystick_ = nullptr;
};

TEST_F(KeyCaptureFlowTest, KeysAndMouseButtonsAreBoundInThePortsWords) {
  struct Case {
    const char* key;
    std::vector<SDL_Keycode> ignored;  // pressed first: the capture stays open and nothing is stored
    SDL_Keycode pressed;               // 0: a mouse button instead
    Uint8 mouse_button;
    const char* stored;
  };
  const Case cases[] = {
      {"keybind_a", {SDLK_LSHIFT, SDLK_RCTRL, SDLK_LALT, SDLK_LGUI}, SDLK_k, 0, "K"},
      {"keybind_b", {}, SDLK_EQUALS, 0, "Plus"},
      {"keybind_x", {SDLK_SCROLLLOCK, SDLK_KP_PERIOD}, SDLK_KP_ENTER, 0, "NumpadEnter"},
      {"keybind_y", {}, SDLK_RETURN, 0, "Return"},
      {"keybind_start", {}, SDLK_F12, 0, "F12"},
      {"keybind_lstick_up", {}, 0, SDL_BUTTON_RIGHT, "RMB"},
      {"keybind_lstick_down", {}, 0, SDL_BUTTON_MIDDLE, "MMB"},
      {"keybind_back", {}, 0, SDL_BUTTON_LEFT, "LMB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    OpenCapture(c.key);
    const std::string before = Store().Get(c.key, "(default)");
    EXPECT_EQ(GetModal().title, "Press a key for " + std::string(KeyBindings()[RowOf(c.key) - kFirstKeyRow].label));
    for (SDL_Keycode ignored : c.ignored) {
      Tap(ignored);
      Draw();
      EXPECT_EQ(GetModal().kind, ModalKind::KeyCapture) << ignored;
    }
    EXPECT_EQ(Store().Get(c.key, "(default)"), before);
    if (c.pressed != 0) {
      Tap(c.pressed);
    } else {
      MouseTo(640.0f, 360.0f);
      MouseButton(c.mouse_button, true, 640.0f, 360.0f);
      MouseButton(c.mouse_button, false, 640.0f, 360.0f);
    }
    Draw();
    EXPECT_FALSE(IsModalOpen());
    EXPECT_EQ(Store().Get(c.key, ""), c.stored);
    // The page is back to its rows, with the focus where it was: the click went to the capture alone.
    EXPECT_EQ(app_->games[0]->settings_page.lists.at(app_->games[0]->settings_page.selected).focused, RowOf(c.key));
  }

  // Saved at once in the game's file, in the port's words.
  const test::TomlDocument file = test::ReadTomlFile(app_->games[0]->settings->path);
  ASSERT_TRUE(file.valid) << file.error;
  for (const Case& c : cases) EXPECT_EQ(file.leaves.at(c.key), (test::TomlLeaf{"str", c.stored})) << c.key;
  EXPECT_EQ(file.leaves.size(), std::size(cases));
}

TEST_F(KeyCaptureFlowTest, TheControllerOpensTheCaptureButBindsNothing) {
  AttachPad();
  app_->OpenGameSettings(0, kSection);
  Draw();
  const int row = RowOf("keybind_a");
  for (int i = 0; i < row; ++i) Button(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  ASSERT_EQ(app_->games[0]->settings_page.lists.at(app_->games[0]->settings_page.selected).focused, row);
  Button(SDL_CONTROLLER_BUTTON_A);
  ASSERT_EQ(GetModal().kind, ModalKind::KeyCapture);
  EXPECT_EQ(GetModal().title, "Press a key for A button");
  Draw();
  // The pad's buttons are no keys of the port's keyboard.
  for (SDL_GameControllerButton button : {SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_Y,
                                          SDL_CONTROLLER_BUTTON_START, SDL_CONTROLLER_BUTTON_DPAD_UP}) {
    Button(button);
    EXPECT_EQ(GetModal().kind, ModalKind::KeyCapture) << button;
  }
  // B cancels; the binding stays as it was, and nothing was written.
  Button(SDL_CONTROLLER_BUTTON_B);
  EXPECT_FALSE(IsModalOpen());
  EXPECT_EQ(Store().Get("keybind_a", "(absent)"), "(absent)");
  // B went to the dialog alone: the rows keep the focus.
  EXPECT_TRUE(app_->games[0]->settings_page.rows_focused);

  // A key still binds after a capture opened by the controller.
  Button(SDL_CONTROLLER_BUTTON_A);
  Draw();
  Draw();
  Tap(SDLK_p);
  Draw();
  EXPECT_FALSE(IsModalOpen());
  EXPECT_EQ(Store().Get("keybind_a", ""), "P");
}

TEST_F(KeyCaptureFlowTest, EscapeCancelsWithoutAChange) {
  Store().Set("keybind_y", "P,Tab");
  ASSERT_TRUE(Store().Save());
  OpenCapture("keybind_y");
  Tap(SDLK_ESCAPE);
  Draw();
  EXPECT_FALSE(IsModalOpen());
  EXPECT_EQ(Store().Get("keybind_y", ""), "P,Tab");
  // Escape went to the dialog alone: the rows keep the focus.
  EXPECT_TRUE(app_->games[0]->settings_page.rows_focused);
}

TEST_F(KeyCaptureFlowTest, ResetKeysAsksFirstAndRestoresTheTwoKeyDefaults) {
  OpenCapture("keybind_dpad_up");
  Tap(SDLK_u);
  Draw();
  ASSERT_EQ(Store().Get("keybind_dpad_up", ""), "U");
  OpenCapture("keybind_a");
  Tap(SDLK_j);
  Draw();

  const int reset = kFirstKeyRow + static_cast<int>(KeyBindings().size());
  struct Case {
    bool confirmed;
    const char* dpad_up;
  };
  for (const Case c : {Case{false, "U"}, Case{true, "Shift+Up"}}) {
    SCOPED_TRACE(c.confirmed);
    FocusRow(0, kSection, reset);
    EXPECT_EQ(ShowSection(0, kSection).rows.at(reset).label, "Reset keys");
    Tap(SDLK_RETURN);
    Draw();
    ASSERT_EQ(GetModal().kind, ModalKind::Confirm);
    EXPECT_EQ(GetModal().title, "Reset keys?");
    EXPECT_EQ(GetModal().body, "Every key goes back to how it started.");
    EXPECT_EQ(GetModal().confirm_label, "Reset");
    EXPECT_EQ(GetModal().selected, 1);  // Cancel first
    Draw();
    if (c.confirmed) Press(NavLeft);
    Press(NavA);
    ASSERT_FALSE(IsModalOpen());
    EXPECT_EQ(Store().Get("keybind_dpad_up", ""), c.dpad_up);
  }
  const test::TomlDocument file = test::ReadTomlFile(app_->games[0]->settings->path);
  ASSERT_TRUE(file.valid) << file.error;
  ASSERT_EQ(file.leaves.size(), KeyBindings().size());
  for (const KeyBindingRow& row : KeyBindings()) {
    // A binding of one digit key ("1", "3") is a bare number by the file's rule for values.
    const bool digit = std::string(row.default_keys).find_first_not_of("0123456789") == std::string::npos;
    EXPECT_EQ(file.leaves.at(row.key), (test::TomlLeaf{digit ? "int" : "str", row.default_keys})) << row.key;
  }
}

}  // namespace
}  // namespace qst::hub
