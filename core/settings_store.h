#pragma once
// The one interface every settings page reads and writes through: text values under text keys, with typed
// helpers for booleans, integers and numbers. The launcher's text file and each game's TOML file implement it.
#include <string>
#include <string_view>

namespace qst {

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;

  // The stored value, or a copy of `default_value` when the key is absent or its value is empty.
  virtual std::string Get(std::string_view key, std::string_view default_value) const = 0;
  // Changes memory only; nothing reaches the file before Save.
  virtual void Set(std::string_view key, std::string value) = 0;
  // Writes the file; true when it was written and replaced the old one.
  virtual bool Save() = 0;
  // Forgets every value so that the next Save takes them out of the file (each store says how).
  virtual void ClearAll() {}
  // Once after Save has refused to replace a file too large to read whole: the sentence for the user, naming the
  // file; "" at every other call. The App shows it.
  virtual std::string TakeSaveRefusal() { return {}; }

  // None of the typed operations saves.

  // True for true_word, "1", "on", "yes", "true"; false for false_word, "0", "off", "no", "false"; exact case.
  // Anything else, and an absent or empty value, gives the default.
  bool GetBool(std::string_view key, bool default_value) const;
  // The leading decimal number as strtol reads it, saturated to the int range; the default when there is none.
  int GetInt(std::string_view key, int default_value) const;
  // The leading number as strtof reads it; the default when there is none.
  float GetFloat(std::string_view key, float default_value) const;
  void SetBool(std::string_view key, bool value);
  // The value with a fixed number of decimals ("%.*f").
  void SetFloat(std::string_view key, float value, int decimals);

  std::string true_word = "on";    // what SetBool writes for true
  std::string false_word = "off";  // and for false
};

}  // namespace qst
