#pragma once
// Points the user's folders (HOME and XDG_CONFIG_HOME) at a home of the test's own for as long as the object
// lives, so that a game's Documents folder is the test's. The home starts without a Documents folder.
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

namespace qst::test {

class ScopedHome {
 public:
  ScopedHome() {
    for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    ::setenv("HOME", home_.path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home_ / ".config").c_str(), 1);
  }
  ~ScopedHome() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }
  ScopedHome(const ScopedHome&) = delete;
  ScopedHome& operator=(const ScopedHome&) = delete;
  const TempDir& dir() const { return home_; }

 private:
  TempDir home_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace qst::test
