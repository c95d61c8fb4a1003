// The launcher's own update inside the App: its configuration, the automatic install, and the restart that waits
// for the game, the dialog and the game jobs.
#include <gtest/gtest.h>
#include <imgui.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "core/hub_config.h"
#include "core/install_layout.h"
#include "app/command_line.h"
#include "platform/self.h"
#include "support/memory_settings.h"
#include "support/temp_dir.h"
#include "ui/dash.h"
#include "ui/modal.h"
#include "update/http_client.h"

namespace qst::hub {
namespace {

Texture NoTexture(int, int, const unsigned char*) { return Texture{}; }

void WaitUntilEnded(Task& task) {
  while (task.state.load() == Task::kRunning) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

class AppSelfUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GetHubConfig() = MakeHubConfig();
    InitHttp();
    ImGui::CreateContext();
    dash::ResetDashState();
    app = std::make_unique<App>(LauncherOptions{}, NoTexture, nullptr);
    auto store = std::make_unique<test::MemorySettings>();
    settings = store.get();
    app->settings = std::move(store);
    app->self_update.temp_dir = staging.path();
  }
  void TearDown() override {
    dash::CloseModal();
    app.reset();
    ImGui::DestroyContext();
    plat::CacheProgramIdentity(0, nullptr);
  }

  // Should a restart happen, it starts this test program again with arguments that make that run do nothing.
  void RestartIntoNothing() {
    static std::string words[] = {"app_tests", "--gtest_filter=-*"};
    static char* argv[] = {words[0].data(), words[1].data()};
    plat::CacheProgramIdentity(2, argv);
  }

  // An update that is installed and waits for the restart.
  void InstalledAndWaiting() {
    app->updates.installed = true;
    app->self_update_started = true;
  }

  test::TempDir staging;
  std::unique_ptr<App> app;
  test::MemorySettings* settings = nullptr;
};

TEST_F(AppSelfUpdateTest, InitFillsTheLaunchersOwnConfiguration) {
  const std::string saved = ReleaseServerOverride;
  ReleaseServerOverride = "http://127.0.0.1:9/api";
  LauncherOptions options;
  options.offline = true;
  App started(options, NoTexture, nullptr);
  started.Init();
  ReleaseServerOverride = saved;

  const UpdaterConfig& config = started.self_update;
  EXPECT_EQ(config.repo, "Quarrystone/tobble-skidorama-recompiled");
  EXPECT_EQ(config.asset_glob, "TobbleSkidoramaRecompiled-*-linux-x64.zip");
  EXPECT_EQ(config.tag_prefix, "packages-v");
  EXPECT_EQ(config.current_version, "1.0.0");
  EXPECT_EQ(config.game_folder, BaseDir());
  EXPECT_EQ(config.program_file, "TobbleSkidorama");
  EXPECT_EQ(config.protected_paths,
            (std::vector<std::string>{"games", "save-backups", "cache", "tobble_skidorama.txt"}));
  EXPECT_EQ(config.state_file, BaseDir() + "/update-state.txt");
  EXPECT_EQ(config.api_base, "http://127.0.0.1:9/api");
  EXPECT_EQ(config.manifest_name, "update-files.txt");
  // Offline, no check starts.
  EXPECT_FALSE(started.updates.checking);
  EXPECT_EQ(started.updates.task.state.load(), Task::kIdle);
  started.Shutdown();
}

TEST_F(AppSelfUpdateTest, TheRestartWaitsForTheGameTheDialogAndTheGameJobs) {
  RestartIntoNothing();
  InstalledAndWaiting();

  app->game_process = std::make_unique<plat::Process>();  // a game runs
  app->PollSelfUpdate();
  EXPECT_FALSE(app->quit);
  app->game_process.reset();

  dash::ShowConfirm("Remove", "Really?", "Remove", [] {});
  app->PollSelfUpdate();
  EXPECT_FALSE(app->quit);
  dash::CloseModal();

  auto game = std::make_unique<GameState>();
  std::atomic<bool> release{false};
  game->jobs.task.Start("Downloading", [&release](Task&) {
    while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return std::string();
  });
  app->games.push_back(std::move(game));
  app->PollSelfUpdate();
  EXPECT_FALSE(app->quit);
  EXPECT_TRUE(app->self_update_started);
  release.store(true);
  WaitUntilEnded(app->games[0]->jobs.task);

  app->PollSelfUpdate();
  EXPECT_TRUE(app->quit);
  EXPECT_FALSE(app->self_update_started);
}

TEST_F(AppSelfUpdateTest, WithUpdateCheckOffNothingStartsAndNothingRestarts) {
  settings->values["update_check"] = "off";
  app->updates.check.release = ReleaseInfo{"9.9.9", "stable", "", "http://127.0.0.1:9/x.zip", "x.zip", 0, ""};
  app->PollSelfUpdate();
  EXPECT_EQ(app->updates.task.state.load(), Task::kIdle);
  EXPECT_FALSE(app->self_update_started);

  InstalledAndWaiting();
  app->PollSelfUpdate();
  EXPECT_FALSE(app->quit);
  EXPECT_TRUE(app->self_update_started);
}

TEST_F(AppSelfUpdateTest, ANewerReleaseIsInstalledWithoutAQuestionAndItsEndCollected) {
  // A release whose download cannot be reached: the job starts at once and ends with the error.
  app->updates.check.release = ReleaseInfo{"9.9.9", "stable", "", "http://127.0.0.1:9/x.zip", "x.zip", 0, ""};
  app->PollSelfUpdate();
  EXPECT_TRUE(app->self_update_started);
  EXPECT_TRUE(app->updates.updating);
  WaitUntilEnded(app->updates.task);

  app->PollSelfUpdate();
  EXPECT_FALSE(app->updates.updating);
  EXPECT_FALSE(app->updates.installed);
  EXPECT_FALSE(app->updates.message.empty());
  EXPECT_TRUE(app->updates.check.release.has_value());  // still offered from the settings page
  // It is not started a second time in this run.
  app->PollSelfUpdate();
  EXPECT_EQ(app->updates.task.state.load(), Task::kIdle);
}

TEST_F(AppSelfUpdateTest, AnEndedCheckBecomesTheMessage) {
  app->updates.checking = true;
  app->updates.task.Start("Checking for updates", [this](Task&) {
    app->updates.check.message = "You have the newest version (1.0.0).";
    return std::string();
  });
  WaitUntilEnded(app->updates.task);
  app->PollSelfUpdate();
  EXPECT_FALSE(app->updates.checking);
  EXPECT_EQ(app->updates.message, "You have the newest version (1.0.0).");

  app->updates.checking = true;
  app->updates.task.Start("Checking for updates", [](Task&) {
    return std::string("Could not check for updates. Check your internet connection and try again.");
  });
  WaitUntilEnded(app->updates.task);
  app->PollSelfUpdate();
  EXPECT_EQ(app->updates.message, "Could not check for updates. Check your internet connection and try again.");
}

TEST_F(AppSelfUpdateTest, AnInstallFromTheSettingsPageAfterAFailedAutomaticOneWaitsForTheRestartLink) {
  RestartIntoNothing();
  // The automatic update of this run failed; the release stays offered on the settings page.
  app->updates.check.release = ReleaseInfo{"9.9.9", "stable", "", "http://127.0.0.1:9/x.zip", "x.zip", 0, ""};
  app->PollSelfUpdate();
  ASSERT_TRUE(app->self_update_started);
  WaitUntilEnded(app->updates.task);
  app->PollSelfUpdate();
  ASSERT_FALSE(app->updates.installed);
  // The player installs it from the page; once in place, nothing restarts until they choose to.
  app->InstallLauncherUpdate();
  EXPECT_TRUE(app->updates.updating);
  WaitUntilEnded(app->updates.task);
  app->PollSelfUpdate();
  app->updates.installed = true;  // as a successful install leaves it
  app->PollSelfUpdate();
  EXPECT_FALSE(app->quit);
  EXPECT_EQ(app->updates.task.state.load(), Task::kIdle);
}

TEST_F(AppSelfUpdateTest, WhatTheSettingsPagesCheckFindsIsOfferedAndItsInstallNeverRestartsByItself) {
  RestartIntoNothing();
  // The page's check: nothing answers at this address, so it ends at once.
  app->self_update.api_base = "http://127.0.0.1:9";
  app->CheckLauncherUpdate();
  EXPECT_TRUE(app->update_by_user);
  EXPECT_TRUE(app->updates.checking);
  WaitUntilEnded(app->updates.task);
  app->PollSelfUpdate();
  EXPECT_FALSE(app->updates.checking);

  // Had it found a release, the release would wait for the page's Install link.
  app->updates.check.release = ReleaseInfo{"9.9.9", "stable", "", "http://127.0.0.1:9/x.zip", "x.zip", 0, ""};
  app->PollSelfUpdate();
  EXPECT_EQ(app->updates.task.state.load(), Task::kIdle);
  EXPECT_FALSE(app->self_update_started);

  app->InstallLauncherUpdate();
  EXPECT_TRUE(app->updates.updating);
  EXPECT_EQ(app->updates.task.Status(), "Downloading version 9.9.9");
  WaitUntilEnded(app->updates.task);
  app->PollSelfUpdate();
  EXPECT_FALSE(app->updates.updating);
  EXPECT_FALSE(app->updates.message.empty());

  // An update installed from the page is never restarted into by itself.
  app->updates.installed = true;
  app->PollSelfUpdate();
  app->PollSelfUpdate();
  EXPECT_FALSE(app->quit);
  // Nor can it be installed twice.
  app->InstallLauncherUpdate();
  EXPECT_EQ(app->updates.task.state.load(), Task::kIdle);
}

}  // namespace
}  // namespace qst::hub
