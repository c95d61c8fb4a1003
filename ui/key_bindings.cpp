/*
 * Translates the input snapshot's key codes into the port's key words and writes them to a game's
 * settings store. KeyName searches two constant tables, and its empty result is what makes the
 * capture handler refuse a key. The handler and the reset both change the store first and save it
 * afterwards, while BindingText only prepares a stored binding for display. The binding rows and
 * remap choices are built on first use and handed out by reference, so they stay valid for the
 * rest of the run.
 */
#include "ui/key_bindings.h"

#include "core/settings_store.h"
#include "ui/input_snapshot.h"

namespace qst::hub {
namespace {

using namespace dash;

constexpr const char* kOr = "  or  ";

// Runs of consecutive key codes that take consecutive words.
struct KeyRange {
  int first;
  int last;
  const char* prefix;
  // Counting on from here suits one-character endings only, which is why F1 to F12 are handled in
  // KeyName instead.
  char first_char;  // the word of `first` ends in this character, the next key's in the next one
};
// Relies on the Key enumeration keeping each run unbroken: Key_C is two past Key_A and gives "C",
// Key_Keypad7 gives "Numpad7". A code inserted into a run would shift the words after it.
constexpr KeyRange kRanges[] = {
    {Key_A, Key_Z, "", 'A'},
    {Key_0, Key_9, "", '0'},
    {Key_Keypad0, Key_Keypad9, "Numpad", '0'},
};

struct NamedKey {
  int key;
  const char* word;
};
// Signs are spelled out, since "," separates the words of a stored binding and "+" joins a
// modifier to its word.
constexpr NamedKey kNamedKeys[] = {
    {Key_Tab, "Tab"},
    {Key_LeftArrow, "Left"},
    {Key_RightArrow, "Right"},
    {Key_UpArrow, "Up"},
    {Key_DownArrow, "Down"},
    {Key_PageUp, "PageUp"},
    {Key_PageDown, "PageDown"},
    {Key_Home, "Home"},
    {Key_End, "End"},
    {Key_Insert, "Insert"},
    {Key_Delete, "Delete"},
    {Key_Backspace, "Backspace"},
    {Key_Space, "Space"},
    {Key_Enter, "Return"},
    {Key_Apostrophe, "Quote"},
    {Key_Comma, "Comma"},
    {Key_Minus, "Minus"},
    {Key_Period, "Period"},
    {Key_Slash, "Slash"},
    {Key_Semicolon, "Semicolon"},
    {Key_Equal, "Plus"},  // the port names the key by its shifted sign
    {Key_LeftBracket, "LBracket"},
    {Key_Backslash, "Backslash"},
    {Key_RightBracket, "RBracket"},
    {Key_GraveAccent, "Backtick"},
    {Key_CapsLock, "CapsLock"},
    {Key_KeypadDivide, "NumpadSlash"},
    {Key_KeypadMultiply, "NumpadStar"},
    {Key_KeypadSubtract, "NumpadMinus"},
    {Key_KeypadAdd, "NumpadPlus"},
    {Key_KeypadEnter, "NumpadEnter"},
    {Key_MouseLeft, "LMB"},
    {Key_MouseRight, "RMB"},
    {Key_MouseMiddle, "MMB"},
};

}  // namespace

const std::vector<KeyBindingRow>& KeyBindings() {
  // Capture stores one plain word, so a default such as "Shift+Up" or "Q,I", once replaced, comes
  // back only through ResetKeyBindings. Changing a settings key here leaves the value stored under
  // the old one unread.
  static const std::vector<KeyBindingRow> rows = {
      {"keybind_lstick_up", "Move forward", "W"},
      {"keybind_lstick_down", "Move back", "S"},
      {"keybind_lstick_left", "Move left", "A"},
      {"keybind_lstick_right", "Move right", "D"},
      {"keybind_rstick_up", "Look up", "Up"},
      {"keybind_rstick_down", "Look down", "Down"},
      {"keybind_rstick_left", "Look left", "Left"},
      {"keybind_rstick_right", "Look right", "Right"},
      {"keybind_a", "A button", "Semicolon,Space"},
      {"keybind_b", "B button", "Quote,Backspace"},
      {"keybind_x", "X button", "L"},
      {"keybind_y", "Y button", "P"},
      {"keybind_left_trigger", "Left trigger", "Q,I"},
      {"keybind_right_trigger", "Right trigger", "E,O"},
      {"keybind_left_shoulder", "Left bumper", "1"},
      {"keybind_right_shoulder", "Right bumper", "3"},
      {"keybind_lstick_press", "Left stick click", "F"},
      {"keybind_rstick_press", "Right stick click", "K"},
      {"keybind_dpad_up", "D pad up", "Shift+Up"},
      {"keybind_dpad_down", "D pad down", "Shift+Down"},
      {"keybind_dpad_left", "D pad left", "Shift+Left"},
      {"keybind_dpad_right", "D pad right", "Shift+Right"},
      {"keybind_start", "Start", "X,Return"},
      {"keybind_back", "Back", "Z,Tab"},
  };
  return rows;
}

std::string KeyName(int key) {
  for (const KeyRange& range : kRanges) {
    if (key >= range.first && key <= range.last)
      return range.prefix + std::string(1, static_cast<char>(range.first_char + (key - range.first)));
  }
  // F13 to F24 fall through to the empty result.
  if (key >= Key_F1 && key <= Key_F12) return "F" + std::to_string(key - Key_F1 + 1);
  for (const NamedKey& named : kNamedKeys) {
    if (named.key == key) return named.word;
  }
  return "";
}

std::string BindingText(std::string_view binding) {
  std::string text;
  for (char ch : binding) {
    if (ch == ',')
      text += kOr;
    else
      text += ch;
  }
  return text;
}

// The store is not owned and must outlive this handler. With a null store every key is passed
// over.
bool CaptureBindingKey::operator()(int pressed) const {
  const std::string word = KeyName(pressed);
  if (word.empty() || store == nullptr) return false;
  store->Set(key, word);
  store->Save();
  return true;
}

void ResetKeyBindings(SettingsStore& store) {
  for (const KeyBindingRow& row : KeyBindings()) store.Set(row.key, row.default_keys);
  store.Save();
}

const std::vector<dash::ChoiceOption>& RemapChoices() {
  // The twelve buttons have to stay ahead of "none", because the Controller section takes its row
  // names from the front of this list.
  static const std::vector<dash::ChoiceOption> choices = {
      {"a", "A"},
      {"b", "B"},
      {"x", "X"},
      {"y", "Y"},
      {"lb", "Left bumper"},
      {"rb", "Right bumper"},
      {"lt", "Left trigger"},
      {"rt", "Right trigger"},
      {"start", "Start"},
      {"back", "Back"},
      {"ls", "Left stick click"},
      {"rs", "Right stick click"},
      {"none", "Nothing"},
  };
  return choices;
}

}  // namespace qst::hub
