#pragma once
// An App for screen tests on the headless dash: the build's record with games of names of their own (so that their
// folders under the shared base folder belong to this test process), one GameState per game, and nothing started.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "core/hub_config.h"
#include "core/install_layout.h"
#include "install/install_state.h"
#include "support/temp_dir.h"
#include "ui/game_page.h"
#include "ui/headless_dash.h"
#include "ui/home_screen.h"

namespace qst::test {

class ScreenTest : public HeadlessDash {
 protected:
  void SetUp() override {
    HeadlessDash::SetUp();
    saved_record_ = hub::GetHubConfig();
    hub::GetHubConfig() = hub::MakeHubConfig();
    hub::ResetHomeState();
    hub::ResetGamePageFocus();
  }

  void TearDown() override {
    app_.reset();
    for (const hub::GameInfo& game : hub::Games()) std::filesystem::remove_all(hub::GameDir(game));
    hub::GetHubConfig() = saved_record_;
    hub::ResetHomeState();
    hub::ResetGamePageFocus();
    HeadlessDash::TearDown();
  }

  // The record's games renamed for this process, plus `extra` copies of the first (the last extra one a
  // PlayStation game when `psx_extra` is set); then the App with one state per game, every game not installed.
  hub::App& MakeApp(int extra = 0, bool psx_extra = false) {
    std::vector<hub::GameInfo>& games = hub::GetHubConfig().games;
    const hub::GameInfo first = games.at(0);
    for (int i = 0; i < extra; ++i) games.push_back(first);
    if (psx_extra && extra > 0) games.back().source_kind = 2;
    ids_.clear();
    titles_.clear();
    for (std::size_t i = 0; i < games.size(); ++i) {
      ids_.push_back("screens_test_" + std::to_string(::getpid()) + "_" + std::to_string(i));
      titles_.push_back(std::string(first.title) + (i == 0 ? "" : " " + std::to_string(i + 1)));
    }
    for (std::size_t i = 0; i < games.size(); ++i) {
      games[i].id = ids_[i].c_str();
      games[i].title = titles_[i].c_str();
      std::filesystem::remove_all(hub::GameDir(games[i]));
    }
    hub::LauncherOptions options;
    options.offline = true;
    app_ = std::make_unique<hub::App>(options, nullptr, nullptr);
    for (std::size_t i = 0; i < games.size(); ++i) {
      auto state = std::make_unique<hub::GameState>();
      state->index = static_cast<int>(i);
      state->settings = std::make_unique<hub::TomlSettings>(folder_ / (ids_[i] + ".toml"));
      app_->games.push_back(std::move(state));
    }
    app_->install_states.assign(games.size(), hub::kNotInstalled);
    app_->installed_versions.assign(games.size(), std::string());
    return *app_;
  }

  // Leaves the game's folder with no port, or with a port's file list of this version, and reads it again as the
  // App does with the install states.
  void SetInstalledVersion(int game, const char* version) {
    const hub::GameInfo& info = hub::Games()[game];
    std::filesystem::remove_all(hub::GameDir(info));
    if (version) WriteFile(hub::GameDir(info) + "/update-files.txt", std::string("version ") + version + "\n");
    app_->installed_versions[game] = hub::InstalledVersion(info);
  }

  // Watches until the started port has ended, as the frame loop does.
  static void WaitForPortEnd(hub::App& app) {
    while (app.game_process) {
      app.WatchGameProcess();
      if (app.game_process) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  TempDir folder_;
  std::unique_ptr<hub::App> app_;

 private:
  hub::HubConfig saved_record_;
  std::vector<std::string> ids_;     // the renamed games' texts live here
  std::vector<std::string> titles_;
};

}  // namespace qst::test
