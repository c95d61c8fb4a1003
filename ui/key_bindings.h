#pragma once
// The keys an Xbox 360 port is played with from the keyboard, and what each of its controller's buttons acts as.
// Each controller input is bound to one or more keys, stored in the game's settings file under a plain key as key
// words joined by "," (a word may carry a modifier, as in "Shift+Up"): the port reads the same words from the
// same file, so the words here are the port's own. Interface thread only.
#include <string>
#include <string_view>
#include <vector>

#include "ui/rows.h"

namespace qst {
class SettingsStore;
}

namespace qst::hub {

// One row of the binding table: the settings key, the row's label and the binding it starts with.
struct KeyBindingRow {
  const char* key;
  const char* label;
  const char* default_keys;
};

// The 24 bindings, in the order the Keyboard and mouse section lists them.
const std::vector<KeyBindingRow>& KeyBindings();

// The port's word for a key of the input snapshot (ui/input_snapshot.h): letters, digits, F1 to F12, the keypad,
// the arrows and the editing keys, punctuation and the three main mouse buttons. "" for a key that cannot be
// bound (Escape, the modifiers, the other mouse buttons, and the rest).
std::string KeyName(int key);

// A stored binding as its row shows it: every "," becomes "  or  "; everything else stays as stored.
std::string BindingText(std::string_view binding);

// The key capture's handler for one binding row: a key that has a word replaces the whole binding with that one
// word and saves the store, which ends the capture; any other key is passed over and the capture goes on.
struct CaptureBindingKey {
  SettingsStore* store = nullptr;
  std::string key;  // the row's settings key
  bool operator()(int pressed) const;
};

// Every binding back to the one it starts with, saved once.
void ResetKeyBindings(SettingsStore& store);

// What a controller button can act as: the twelve buttons ("a" = "A", ..., "rs" = "Right stick click"), then
// "none" = "Nothing". The Controller section names its remap rows after the first twelve.
const std::vector<dash::ChoiceOption>& RemapChoices();

}  // namespace qst::hub
