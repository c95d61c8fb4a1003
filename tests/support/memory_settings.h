#pragma once
// A settings store in memory for tests of code that reads and writes settings: it behaves as the file stores do
// (an empty value reads as absent) and counts its saves.
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "core/settings_store.h"

namespace qst::test {

class MemorySettings : public SettingsStore {
 public:
  std::string Get(std::string_view key, std::string_view default_value) const override {
    auto it = values.find(key);
    return it == values.end() || it->second.empty() ? std::string(default_value) : it->second;
  }
  void Set(std::string_view key, std::string value) override {
    values.insert_or_assign(std::string(key), std::move(value));
  }
  bool Save() override {
    ++saves;
    return true;
  }
  void ClearAll() override { values.clear(); }

  std::map<std::string, std::string, std::less<>> values;
  int saves = 0;
};

}  // namespace qst::test
