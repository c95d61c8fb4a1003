#pragma once
// The record's PlayStation game under a folder name of its own, so that tests can install into its data folder
// without touching another test's; the folder is removed at the end.
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "core/hub_config.h"
#include "core/install_layout.h"

namespace qst::test {

class PsxTestGame {
 public:
  PsxTestGame() {
    hub::GetHubConfig() = hub::MakeHubConfig();
    static std::atomic<int> counter{0};
    id_ = "psx_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    game_ = hub::Games().front();
    game_.id = id_.c_str();
    std::error_code ec;
    std::filesystem::remove_all(hub::GameDir(game_), ec);
  }
  ~PsxTestGame() {
    std::error_code ec;
    std::filesystem::remove_all(hub::GameDir(game_), ec);
  }
  PsxTestGame(const PsxTestGame&) = delete;
  PsxTestGame& operator=(const PsxTestGame&) = delete;

  const hub::GameInfo& game() const { return game_; }
  std::string data_dir() const { return hub::GameDataDir(game_); }

 private:
  std::string id_;
  hub::GameInfo game_;
};

}  // namespace qst::test
