#include "ui/launcher_settings.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/sounds.h"
#include "core/text_file_settings.h"
#include "platform/self.h"
#include "support/fake_opener.h"
#include "support/game_folder.h"
#include "support/release_list.h"
#include "support/release_server.h"
#include "support/zip_builder.h"
#include "ui/screen_test_app.h"
#include "update/http_client.h"

namespace qst::hub {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

// The rows on a 1280 x 720 display: from (372, 146), each focusable row 60 high.
ImVec2 RowCentre(int i) { return ImVec2(600.0f, 146.0f + 60.0f * static_cast<float>(i) + 30.0f); }

constexpr const char* kFileStart = "# The launcher's own settings\ntheme = dark\n\nauto_update = on\n";

void WaitUntilEnded(Task& task) {
  while (task.state.load() == Task::kRunning) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

class LauncherSettingsTest : public test::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    MakeApp();
    path_ = folder_ / "launcher.txt";
    WriteFile(path_, kFileStart);
    app_->settings = std::make_unique<TextFileSettings>(path_);
    app_->OpenLauncherSettings();
  }
  void TearDown() override {
    SetUiSoundsEnabled(true);
    ScreenTest::TearDown();
  }

  // One frame as App::Frame makes it in this view: the launcher's own update is collected first.
  void Draw() {
    app_->PollSelfUpdate();
    Frame([&] { DrawCollection(*app_); });
  }
  void Press(dash::NavAction action) {
    dash::PressNav(action);
    Draw();
  }
  // The page's rows for the chosen section, focused: the list has been drawn once and counted.
  void EnterSection(int section) {
    app_->settings_page.selected = section;
    Draw();
    Press(dash::NavRight);
    ASSERT_TRUE(app_->settings_page.rows_focused);
  }
  // The launcher's settings as a new start would read them.
  std::string Stored(const char* key) { return TextFileSettings(path_).Get(key, "(absent)"); }

  // A section drawn on a list of its own: the label of its first focusable row ("" without one) and the height
  // of all its rows, in units.
  struct Shown {
    std::string label;
    float height = 0.0f;
  };
  Shown Show(const Section& section) {
    dash::RowsState list;
    Shown shown;
    for (int frame = 0; frame < 2; ++frame) {
      Frame([&] {
        dash::Rows rows(list, ImVec2(372, 146), ImVec2(940, 650), false, app_->settings.get());
        section.rows(rows);
        shown.label = list.row_count > 0 ? rows.focused_label : "";
      });
    }
    shown.height = list.content_height;
    return shown;
  }
  // What the Updates section offers now.
  std::string Offered() { return Show(LauncherUpdatesSection(*app_)).label; }

  std::string path_;
};

TEST_F(LauncherSettingsTest, EveryGeneralRowSavesItsKeyAndKeepsTheFilesOtherLines) {
  const char* keys[] = {"auto_update", "update_check", "ui_sounds", "fullscreen"};
  // By keyboard: each row switched off in turn.
  EnterSection(0);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(keys[i]);
    if (i > 0) {
      Tap(SDLK_DOWN);
      Draw();
    }
    Tap(SDLK_RETURN);
    Draw();
    EXPECT_EQ(Stored(keys[i]), "off");
    for (int j = i + 1; j < 4; ++j) EXPECT_EQ(Stored(keys[j]), "(absent)") << keys[j];
  }
  // By mouse: a click on each row switches it on again.
  MouseTo(1100.0f, 600.0f);
  Draw();
  for (int i = 0; i < 4; ++i) {
    Click(RowCentre(i).x, RowCentre(i).y);
    Draw();
    EXPECT_EQ(Stored(keys[i]), "on") << keys[i];
  }
  // The file's own lines stay as they were, the changed key in its place.
  const std::string text = ReadFile(path_);
  EXPECT_EQ(text.rfind("# The launcher's own settings\ntheme = dark\n\nauto_update = on\n", 0), 0u) << text;
  for (const char* key : keys) EXPECT_NE(text.find(std::string(key) + " = on"), std::string::npos) << text;
}

TEST_F(LauncherSettingsTest, InterfaceSoundsGoQuietAtOnce) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  InitUiSound();
  ASSERT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  EnterSection(0);
  Tap(SDLK_DOWN);
  Draw();
  Tap(SDLK_DOWN);
  Draw();
  Tap(SDLK_RETURN);
  Draw();
  ASSERT_EQ(Stored("ui_sounds"), "off");
  PlayUiSound(kSoundMove, 1.0f);
  PlayUiSound(kSoundActivate, 1.0f);
  EXPECT_TRUE(PlayingUiSounds().empty());
  PlayUiSound(kSoundChime, 1.0f);  // the achievement chime is not an interface sound
  EXPECT_EQ(PlayingUiSounds(), std::vector<int>{kSoundChime});
  // X puts the default back, and the sounds with it.
  dash::PressNav(dash::NavX);
  Draw();
  EXPECT_EQ(Stored("ui_sounds"), "on");
  PlayUiSound(kSoundGameStart, 1.0f);
  EXPECT_EQ(PlayingUiSounds().size(), 2u);
  CloseUiSound();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

TEST_F(LauncherSettingsTest, TheUpdatesSectionOffersOneWayOnByItsState) {
  UpdatesState& updates = app_->updates;
  EXPECT_EQ(Offered(), "Check for updates");

  updates.check.release = ReleaseInfo{"9.9.9", "stable", "", "http://127.0.0.1:9/x.zip", "x.zip", 0, ""};
  EXPECT_EQ(Offered(), "Install version 9.9.9");

  updates.installed = true;
  EXPECT_EQ(Offered(), "Restart now");
  updates.installed = false;

  // While a job runs only its progress shows; nothing can be started.
  std::atomic<bool> release{false};
  updates.check = UpdateCheckResult{};
  updates.checking = true;
  updates.task.Start("Checking for updates", [&release](Task&) {
    while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return std::string();
  });
  EXPECT_EQ(Offered(), "");
  EXPECT_EQ(Show(LauncherUpdatesSection(*app_)).height, 44.0f + 58.0f);  // the version and the progress only
  release.store(true);
  WaitUntilEnded(updates.task);
  // Ended but not collected yet: a new check now would drop its outcome.
  EXPECT_EQ(Offered(), "");
  app_->PollSelfUpdate();
  EXPECT_FALSE(updates.checking);
  EXPECT_EQ(Offered(), "Check for updates");
  // The outcome stands under the link as a paragraph.
  EXPECT_EQ(Show(LauncherUpdatesSection(*app_)).height, 44.0f + 60.0f);
  updates.message = "You have the newest version (1.0.0).";
  EXPECT_GT(Show(LauncherUpdatesSection(*app_)).height, 44.0f + 60.0f + 18.0f);
}

TEST_F(LauncherSettingsTest, AboutShowsTheDescriptionOnlyWhenThereIsOne) {
  ASSERT_FALSE(GetHubConfig().description.empty());
  const Shown with = Show(LauncherAboutSection());
  EXPECT_EQ(with.label, "Open the launcher folder");
  GetHubConfig().description.clear();
  const Shown without = Show(LauncherAboutSection());
  EXPECT_EQ(without.height, 44.0f + 44.0f + 60.0f);  // two facts and the link
  EXPECT_GT(with.height, without.height + 18.0f);
}

TEST_F(LauncherSettingsTest, AboutOpensTheLauncherFolder) {
  test::FakeOpener opener;
  EnterSection(2);
  Press(dash::NavA);
  EXPECT_EQ(opener.Opened(), BaseDir());
}

// The launcher's own update from its settings page, against the loopback release server: the check finds a
// newer release and offers it, the install puts it in place, and the restart is offered, never done by itself.
TEST_F(LauncherSettingsTest, CheckInstallAndTheOfferedRestart) {
  InitHttp();
  test::ReleaseServer server;
  ASSERT_TRUE(server.Started()) << server.StartError();

  // Version 1 is installed in a folder of the test's own.
  const std::string install = folder_ / "launcher";
  const test::FileTable v1 = {{"Launcher", "launcher 1"}, {"docs/readme.txt", "one"}};
  test::WriteTree(install, v1);
  WriteFile(install + "/update-files.txt", test::FileListFor(install, {"Launcher", "docs/readme.txt"}, "1.0.0"));
  // Version 2 is published: its archive, checksum list and the release list.
  const test::FileTable v2 = {{"Launcher", "launcher 2"}, {"docs/readme.txt", "two"}};
  const std::string top = folder_ / "release/Launcher-2.0.0";
  test::WriteTree(top, v2);
  WriteFile(top + "/update-files.txt", test::FileListFor(top, {"Launcher", "docs/readme.txt"}, "2.0.0"));
  const std::string publish = folder_ / "publish";
  fs::create_directories(publish);
  const std::string asset = "Launcher-2.0.0-linux-x64.zip";
  ASSERT_TRUE(test::ZipFolderWithTar(folder_ / "release", publish + "/" + asset));
  const std::string sums = test::Sha256SumsOf(publish, {asset}, false);
  const std::string archive = ReadFile(publish + "/" + asset);
  test::FakeRelease newer{"v2.0.0", false, false, "",
                          {{asset, server.Url("/dl/" + asset), std::to_string(archive.size())},
                           {"SHA256SUMS.txt", server.Url("/dl/SHA256SUMS.txt"), std::to_string(sums.size())}}};
  server.SetRoutes({test::Route::Body("/repos/example-owner/launcher/releases", test::ReleaseListJson({newer})),
                    test::Route::Body("/dl/" + asset, archive), test::Route::Body("/dl/SHA256SUMS.txt", sums)});

  UpdaterConfig& config = app_->self_update;
  config.repo = "example-owner/launcher";
  config.asset_glob = "Launcher-*-linux-x64.zip";
  config.current_version = "1.0.0";
  config.game_folder = install;
  config.program_file = "Launcher";
  config.temp_dir = folder_ / "staging";
  config.api_base = server.BaseUrl();

  // Check, with the automatic self-update on (the default): what the page's check finds is offered there.
  EnterSection(1);
  ASSERT_EQ(Offered(), "Check for updates");
  Press(dash::NavA);
  EXPECT_TRUE(app_->updates.checking);
  WaitUntilEnded(app_->updates.task);
  Draw();
  EXPECT_FALSE(app_->updates.checking);
  EXPECT_EQ(app_->updates.message, "Version 2.0.0 is out. You have version 1.0.0.");
  Draw();
  EXPECT_FALSE(app_->updates.updating);
  EXPECT_FALSE(app_->self_update_started);
  ASSERT_EQ(Offered(), "Install version 2.0.0");

  // Install.
  Press(dash::NavA);
  EXPECT_TRUE(app_->updates.updating);
  EXPECT_EQ(app_->updates.message, "");
  EXPECT_EQ(Offered(), "");  // only the progress
  WaitUntilEnded(app_->updates.task);
  Draw();
  EXPECT_TRUE(app_->updates.installed);
  EXPECT_EQ(app_->updates.message, "Version 2.0.0 is installed. Restart to use it.");
  EXPECT_EQ(ReadFile(install + "/Launcher"), "launcher 2");
  EXPECT_EQ(ReadFile(install + "/docs/readme.txt"), "two");

  // The restart is offered and waits for the player.
  for (int i = 0; i < 5; ++i) Draw();
  EXPECT_FALSE(app_->quit);
  ASSERT_EQ(Offered(), "Restart now");

  // Restarting starts this test program again; these arguments make that run do nothing.
  std::vector<std::string> words = {"ui_tests", "--gtest_filter=-*"};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  plat::CacheProgramIdentity(static_cast<int>(argv.size()), argv.data());
  Press(dash::NavA);
  plat::CacheProgramIdentity(0, nullptr);
  EXPECT_TRUE(app_->quit);

  std::vector<std::string> paths;
  for (const test::ServedRequest& r : server.Requests()) paths.push_back(r.path);
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{"/dl/" + asset, "/dl/SHA256SUMS.txt",
                                             "/repos/example-owner/launcher/releases"}));
}

}  // namespace
}  // namespace qst::hub
