#pragma once
// The section and key names the edit targets of the port's settings files take from their input: the launcher
// names its sections and keys with bare TOML key characters only, so other names are no case of the edit.
#include <string_view>

namespace qst::fuzz {

inline bool IsSettingName(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

}  // namespace qst::fuzz
