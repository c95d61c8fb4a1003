#pragma once
// A game's settings file, a flat subset of TOML: "key = value" lines, comments and table headers (which do not
// scope the keys below them). A save rewrites only the lines of changed keys, keeps every other line byte for
// byte, appends new keys at the end, and reads the file again.
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings_file.h"
#include "core/settings_store.h"

namespace qst::hub {

class TomlSettings : public SettingsStore {
 public:
  // Words "true" and "false"; reads the file at once (a missing file gives an empty store).
  explicit TomlSettings(std::string path);

  // Reads the file again: a later line of a key overrides an earlier one. Clears `dirty` and `removed`.
  void Load();

  std::string Get(std::string_view key, std::string_view default_value) const override;
  void Set(std::string_view key, std::string value) override;
  // Writes the merged file through path + ".new" and reloads it; on failure memory stays as it was, so a later
  // Save tries again.
  bool Save() override;
  // Every setting line is left out at the next Save.
  void ClearAll() override;
  std::string TakeSaveRefusal() override;

  std::string path;                                        // UTF-8 path of the file
  std::vector<std::string> lines;                          // every line as read (see ReadSettingsFile)
  std::map<std::string, std::string, std::less<>> values;  // values as read or set
  std::map<std::string, bool, std::less<>> dirty;          // keys given to Set since the last load
  std::vector<std::string> removed;                        // keys ClearAll took away since the last load
  SettingsFileForm form;                                   // how the file was stored
  SaveRefusalNotice refusal;                               // tells once that the file is never replaced
};

// How Save writes a value: true, false and plain decimal numbers (5, -3, 1.5) bare, everything else as a quoted
// TOML string, so the file stays valid TOML and reads back the same text.
std::string FormatTomlValue(std::string_view value);

}  // namespace qst::hub
