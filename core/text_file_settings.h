#pragma once
// The launcher's own settings file: "key = value" lines with '#' comments. A save keeps the file's layout and
// touches only the lines whose value changed; cleared keys are commented out, and a key set again is switched back
// on where its commented line stands.
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings_file.h"
#include "core/settings_store.h"

namespace qst {

class TextFileSettings : public SettingsStore {
 public:
  // Reads the file at once; a missing or unreadable file gives an empty store.
  explicit TextFileSettings(std::string path);

  // Reads the file again, forgetting values and cleared keys.
  void Load();

  std::string Get(std::string_view key, std::string_view default_value) const override;
  // CR and LF in the value become spaces: a value never adds lines to the file.
  void Set(std::string_view key, std::string value) override;
  // Merges the values into the lines and replaces the file through path + ".tmp". Keys that no line of this file
  // could hold (empty, with spaces, tabs, '=', or starting with '#') stay in memory only.
  bool Save() override;
  // Every key is commented out at the next Save.
  void ClearAll() override;
  std::string TakeSaveRefusal() override;

  std::string path;                           // UTF-8 path of the file
  std::vector<std::string> lines;             // the lines as read (see ReadSettingsFile), edited in place by Save
  std::map<std::string, std::string, std::less<>> values;  // the current settings
  std::vector<std::string> cleared;           // keys ClearAll removed since the last Save
  SettingsFileForm form;                      // how the file was stored
  SaveRefusalNotice refusal;                  // tells once that the file is never replaced
};

}  // namespace qst
