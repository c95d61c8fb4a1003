#pragma once
// Properties both settings stores share, for their fuzz targets.
#include <functional>
#include <map>
#include <string>

#include "fuzz/fuzz_target.h"

namespace qst::fuzz {

using StoredValues = std::map<std::string, std::string, std::less<>>;

// What a save writes for a file whose lines all stay as they were: each line ends in LF, so a last line without one
// gains it (the byte-order mark alone is no line).
inline std::string SavedForm(const std::string& file) {
  const std::size_t bom = file.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
  return file.size() > bom && file.back() != '\n' ? file + "\n" : file;
}

// After `key` was set and saved: every other key reads as before, and no key came in but `key`.
inline void CheckOtherKeysKept(const StoredValues& before, const StoredValues& after, const std::string& key) {
  for (const auto& [other, value] : before) {
    if (other == key) continue;
    auto it = after.find(other);
    QST_FUZZ_CHECK(it != after.end() && it->second == value);
  }
  for (const auto& [other, value] : after) QST_FUZZ_CHECK(other == key || before.count(other));
}

}  // namespace qst::fuzz
