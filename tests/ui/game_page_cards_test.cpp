// The game page's achievements and saves cards from the real files: backups made by the real tar through the saves
// task, achievements read from the port's files, and the marks that have both read again.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "core/install_layout.h"
#include "install/install_state.h"
#include "integration/save_backups.h"
#include "platform/process.h"
#include "support/scoped_home.h"
#include "support/temp_dir.h"
#include "ui/dash_toast.h"
#include "ui/game_page.h"
#include "ui/screen_job.h"
#include "ui/screen_test_app.h"

namespace qst::hub {
namespace {

namespace fs = std::filesystem;
using test::WriteFile;

class GamePageCardsTest : public test::ScreenTest {
 protected:
  void TearDown() override {
    for (const GameInfo& game : Games()) {
      if (!SavesDir(game).empty()) fs::remove_all(SavesDir(game));
      fs::remove_all(SaveBackupsDir(game));
    }
    ScreenTest::TearDown();
  }

  void Draw(App& app) {
    Frame([&] { DrawGamePage(app, app.game); });
  }

  // Runs a job on the game's saves task to its end, then lets the App collect it as a frame would.
  void RunSavesJob(App& app, int game, Task::Job job) {
    Task& task = app.games[game]->saves_task;
    ASSERT_TRUE(task.Start("Working", std::move(job)));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (task.state.load() == Task::kRunning && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    app.PollSavesTask(game);
  }
};

TEST_F(GamePageCardsTest, TheSavesCardWithoutAndWithBackups) {
  App& app = MakeApp();
  app.OpenGamePage(0);
  const GameInfo& game = Games()[0];
  Draw(app);
  CardText text = SavesCardText(app, 0);
  EXPECT_EQ(text.value, "No backups");
  EXPECT_EQ(text.line, "Back up your saves from here.");

  // A backup made by the saves task shows at once: a finished job marks the list stale.
  WriteFile(SavesDir(game) + "/memcard1.mcd", "card");
  RunSavesJob(app, 0, [game](Task& task) { return BackupSaves(task, game); });
  EXPECT_EQ(dash::GetToast().text, "Done.");
  EXPECT_EQ(app.games[0]->saves_message, "Done.");
  const std::vector<BackupEntry> listed = ListBackups(game);
  ASSERT_EQ(listed.size(), 1u);
  text = SavesCardText(app, 0);
  EXPECT_EQ(text.value, "1 backup");
  EXPECT_EQ(text.line, "Last backup " + listed[0].label);
  Draw(app);

  // One put there from outside shows once the list is more than 3 seconds old, newest first.
  WriteFile(SaveBackupsDir(game) + "/" + game.id + "_2099-01-02_03-04-05.zip", "zip");
  Draw(app);
  EXPECT_EQ(SavesCardText(app, 0).value, "1 backup");
  Frames(200, [&] { DrawGamePage(app, 0); });
  text = SavesCardText(app, 0);
  EXPECT_EQ(text.value, "2 backups");
  EXPECT_EQ(text.line, "Last backup 2 Jan 2099  03:04");

  // A failed job says why and leaves the list as it is.
  RunSavesJob(app, 0, [game](Task& task) { return RestoreBackup(task, game, "/nonexistent/backup.zip"); });
  EXPECT_TRUE(app.games[0]->saves_error);
  EXPECT_EQ(dash::GetToast().text, kBackupNotRestored);
  EXPECT_EQ(SavesCardText(app, 0).value, "2 backups");
}

TEST_F(GamePageCardsTest, TheAchievementsCardFromThePortsFiles) {
  test::ScopedHome home;
  fs::create_directories(home.dir() / "Documents");
  App& app = MakeApp();
  GameInfo& game = GetHubConfig().games[0];
  game.source_kind = kXboxDiscSource;
  game.xbox_title_id = 0x12AB;
  app.OpenGamePage(0);
  const std::string definitions = GameDataDir(game) + "/achievements/achievements.toml";
  const std::string unlocked = UnlockedAchievementsPath(game);

  // Not installed: nothing is read.
  app.RefreshInstallStates();
  CardText text = AchievementsCardText(app, 0);
  EXPECT_EQ(text.value, "Not yet");
  EXPECT_EQ(text.line, "Install the game to see them.");
  EXPECT_FALSE(app.games[0]->achievements.loaded);

  // Installed but never started: no definitions yet, and the load is not repeated every frame.
  WriteFile(GameExePath(game), "port");
  WriteFile(GameDataDir(game) + "/default.xex", "game");
  app.RefreshInstallStates();
  ASSERT_EQ(app.install_states[0], kReadyToPlay);
  text = AchievementsCardText(app, 0);
  EXPECT_EQ(text.value, "Not yet");
  EXPECT_EQ(text.line, "Start the game once to see them.");
  EXPECT_TRUE(app.games[0]->achievements.loaded);
  WriteFile(definitions, "[[achievements]]\nid = 1\n[[achievements]]\nid = 2\n[[achievements]]\nid = 3\n");
  WriteFile(unlocked, "[unlocked.2]\n");
  Draw(app);
  EXPECT_EQ(AchievementsCardText(app, 0).value, "Not yet");

  // Opening the game's settings has them read again.
  app.OpenGameSettings(0, nullptr);
  EXPECT_EQ(AchievementsCardText(app, 0).value, "1 of 3");
  EXPECT_EQ(AchievementsCardText(app, 0).line, "");
  app.OpenGamePage(0);
  Draw(app);

  // So does the end of the game's process.
  WriteFile(unlocked, "[unlocked.2]\n[unlocked.3]\n");
  EXPECT_EQ(AchievementsCardText(app, 0).value, "1 of 3");
  auto process = std::make_unique<plat::Process>();
  std::string error;
  plat::ProcessSpec spec;
  spec.program = "/bin/true";
  ASSERT_TRUE(process->Start(spec, &error)) << error;
  app.game_process = std::move(process);
  app.running_game = 0;
  while (app.game_process) {
    app.WatchGameProcess();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(app.install_states[0], kReadyToPlay);
  EXPECT_EQ(AchievementsCardText(app, 0).value, "2 of 3");

  // And a change of the install state, there and back.
  WriteFile(unlocked, "");
  fs::remove(GameDataDir(game) + "/default.xex");
  app.RefreshInstallStates();
  EXPECT_EQ(AchievementsCardText(app, 0).line, "Install the game to see them.");
  WriteFile(GameDataDir(game) + "/default.xex", "game");
  app.RefreshInstallStates();
  EXPECT_EQ(AchievementsCardText(app, 0).value, "0 of 3");
  // An unchanged state keeps what was read.
  WriteFile(unlocked, "[unlocked.1]\n");
  app.RefreshInstallStates();
  EXPECT_EQ(AchievementsCardText(app, 0).value, "0 of 3");
  Draw(app);
}

TEST_F(GamePageCardsTest, SavesWaitForTheGameAndItsJob) {
  App& app = MakeApp(1);
  EXPECT_EQ(app.SavesChangeRefusal(0), "");
  {
    test::HeldJob job(app.games[0]->jobs, kJobDownload, "Downloading");
    EXPECT_EQ(app.SavesChangeRefusal(0), kWaitForGameJob);
    EXPECT_EQ(app.SavesChangeRefusal(1), "");
  }
  app.game_process = std::make_unique<plat::Process>();  // held: the game counts as running
  app.running_game = 0;
  EXPECT_EQ(app.SavesChangeRefusal(0), kCloseGameFirst);
  EXPECT_EQ(app.SavesChangeRefusal(1), "");
  app.game_process.reset();
  EXPECT_EQ(app.SavesChangeRefusal(0), "");
  EXPECT_EQ(app.SavesChangeRefusal(7), "");
}

}  // namespace
}  // namespace qst::hub
