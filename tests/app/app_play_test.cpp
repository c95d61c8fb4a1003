// The road from a game's main button to a running port and back, on an App of the test's own whose game
// folders belong to this test process, with small shell scripts standing in for the ports.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/hub_config.h"
#include "core/install_layout.h"
#include "install/install_state.h"
#include "app/command_line.h"
#include "core/sounds.h"
#include "core/text_file_settings.h"
#include "core/toml_settings.h"
#include "install/disc_txt.h"
#include "install/game_jobs.h"
#include "support/recording_port.h"
#include "support/second_port_folder.h"
#include "support/temp_dir.h"
#include "ui/dash.h"
#include "ui/modal.h"
#include "ui/nav.h"
#include "ui/screen_job.h"
#include "ui/screen_test_app.h"

namespace qst::hub {
namespace {

using test::Exists;
using test::ReadFile;
using test::WriteFile;

class PlayTest : public test::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    saved_server_ = ReleaseServerOverride;
  }
  void TearDown() override {
    ReleaseServerOverride = saved_server_;
    ScreenTest::TearDown();
  }

  // The App with the launcher's own settings file in the test's folder.
  App& MakePlayApp(int extra = 0) {
    App& app = MakeApp(extra);
    app.settings = std::make_unique<TextFileSettings>(folder_ / "launcher.txt");
    return app;
  }

  static const GameInfo& Game(int index) { return Games()[index]; }

  // The port in the USA region folder, as a script, with the disc installed beside it.
  void InstallPsxGame(int index) { ASSERT_TRUE(test::InstallRecordingPsxGame(Game(index), folder_ / "port-run")); }

  std::string RunRecord(const std::string& name) { return ReadFile(folder_ / ("port-run/" + name)); }

  // One frame of the dash with the dialog over an empty screen, after a navigation press.
  void PressInDialog(dash::NavAction action) {
    dash::PressNav(action);
    Frame();
  }

 private:
  std::string saved_server_;
};

TEST_F(PlayTest, TheMainActionByJobAndInstallState) {
  App& app = MakePlayApp();
  InstallPsxGame(0);
  // Nothing listens there: a download started by the button ends at once with its own error.
  ReleaseServerOverride = "http://127.0.0.1:1";
  app.settings->SetBool("return_note_seen", false);

  // A running job only says so, whatever the state.
  {
    test::HeldJob job(app.games[0]->jobs, kJobDownload, "Downloading Tobble Skidorama");
    app.install_states[0] = kReadyToPlay;
    EXPECT_EQ(app.PrimaryLabel(0), "Please wait");
    app.PrimaryAction(0);
    EXPECT_EQ(dash::GetToast().text, "Please wait until Downloading Tobble Skidorama finishes.");
    EXPECT_FALSE(dash::GetToast().error);
    EXPECT_FALSE(dash::IsModalOpen());
    EXPECT_FALSE(app.game_process);
  }

  // Not installed: the download starts.
  app.install_states[0] = kNotInstalled;
  EXPECT_EQ(app.PrimaryLabel(0), "Download");
  app.PrimaryAction(0);
  EXPECT_EQ(app.games[0]->jobs.kind, kJobDownload);
  EXPECT_FALSE(app.games[0]->jobs.automatic);
  while (IsJobRunning(app.games[0]->jobs)) std::this_thread::yield();
  PollJobs(Game(0), app.games[0]->jobs);

  // The port without the game's data: the install screen of this game.
  app.view = View::GamePage;
  app.install_states[0] = kNeedsGameData;
  EXPECT_EQ(app.PrimaryLabel(0), "Play");
  app.PrimaryAction(0);
  EXPECT_EQ(app.view, View::Install);
  EXPECT_EQ(app.game, 0);

  // Ready: Play, which for a PlayStation game first asks the one-time question.
  app.view = View::GamePage;
  app.install_states[0] = kReadyToPlay;
  app.PrimaryAction(0);
  EXPECT_TRUE(dash::IsModalOpen());
  EXPECT_EQ(dash::GetModal().title, "Coming back here");
  EXPECT_FALSE(app.game_process);
  dash::CloseModal();
}

TEST_F(PlayTest, TheReturnNoteOnceAndForGood) {
  App& app = MakePlayApp();
  InstallPsxGame(0);
  const std::string note =
      "To come back to the launcher while you play, hold Back and Start together on the controller for a second, "
      "or hold Esc on the keyboard.";

  // The first button starts the game and asks again next time.
  app.Play(0);
  ASSERT_TRUE(dash::IsModalOpen());
  const dash::Modal& modal = dash::GetModal();
  EXPECT_EQ(modal.body, note);
  EXPECT_EQ(modal.confirm_label, "Play");
  EXPECT_EQ(modal.cancel_label, "Play, and don't show this again");
  EXPECT_EQ(modal.selected, 0);
  EXPECT_FALSE(app.game_process);
  Frame();
  PressInDialog(dash::NavA);
  EXPECT_FALSE(dash::IsModalOpen());
  EXPECT_TRUE(app.game_process);
  EXPECT_EQ(app.running_game, 0);
  WaitForPortEnd(app);
  EXPECT_FALSE(app.settings->GetBool("return_note_seen", false));

  // The second button turns the note off in the launcher's file, then starts the game.
  app.Play(0);
  ASSERT_TRUE(dash::IsModalOpen());
  Frame();
  PressInDialog(dash::NavRight);
  PressInDialog(dash::NavA);
  EXPECT_FALSE(dash::IsModalOpen());
  EXPECT_TRUE(app.game_process);
  WaitForPortEnd(app);
  EXPECT_EQ(TextFileSettings(folder_ / "launcher.txt").Get("return_note_seen", ""), "on");

  // From now on Play starts at once.
  app.Play(0);
  EXPECT_FALSE(dash::IsModalOpen());
  EXPECT_TRUE(app.game_process);
  WaitForPortEnd(app);
}

TEST_F(PlayTest, WhichGamesShowTheReturnNote) {
  App& app = MakePlayApp();
  struct Case {
    int source_kind;
    const char* launcher_argument;
    bool seen;
    bool note;
  };
  const Case cases[] = {
      {2, "", false, true},           {2, "", true, false},       {0, "", false, false},
      {1, "", false, false},          {0, "--hub", false, true},  {1, "--hub", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.source_kind << " argument '" << c.launcher_argument << "' seen "
                                    << c.seen);
    GetHubConfig().games[0].source_kind = c.source_kind;
    GetHubConfig().launcher_argument = c.launcher_argument;
    app.settings->SetBool("return_note_seen", c.seen);
    app.view = View::GamePage;
    // No port is installed: a game that starts at once says it could not be started.
    dash::GetToast() = dash::Toast{};
    app.Play(0);
    EXPECT_EQ(dash::IsModalOpen(), c.note);
    EXPECT_EQ(!dash::GetToast().text.empty() || app.view == View::Install, !c.note);
    dash::CloseModal();
  }
}

TEST_F(PlayTest, StartGameGuards) {
  App& app = MakePlayApp(1);  // two PlayStation games
  InstallPsxGame(0);
  InstallPsxGame(1);

  // Another game's port holds the screen.
  ASSERT_TRUE(app.StartGame(1));
  EXPECT_FALSE(app.StartGame(0));
  EXPECT_EQ(dash::GetToast().text, std::string(Game(1).title) + " is already running.");
  EXPECT_FALSE(dash::GetToast().error);
  EXPECT_EQ(app.running_game, 1);
  WaitForPortEnd(app);

  // The catalogue's second port holds it.
  {
    plat::ProcessSpec spec;
    spec.program = "/bin/true";
    auto other = std::make_unique<plat::Process>();
    std::string error;
    ASSERT_TRUE(other->Start(spec, &error)) << error;
    app.game_process = std::move(other);
    app.running_game = 100;
    EXPECT_FALSE(app.StartGame(0));
    EXPECT_EQ(dash::GetToast().text, "A game is already running.");
    EXPECT_FALSE(app.PlayOtherPort());
    EXPECT_EQ(dash::GetToast().text, "A game is already running.");
    WaitForPortEnd(app);
    EXPECT_EQ(app.running_game, -1);
  }

  // The game's own job runs.
  {
    test::HeldJob job(app.games[0]->jobs, kJobDownload, "Downloading");
    EXPECT_FALSE(app.StartGame(0));
    EXPECT_EQ(dash::GetToast().text, "Please wait until the download finishes.");
    EXPECT_FALSE(dash::GetToast().error);
    EXPECT_FALSE(app.game_process);
  }

  // No installed disc: the install screen instead of the game.
  std::filesystem::remove(GameDataDir(Game(0)) + "/disc.txt");
  app.view = View::GamePage;
  app.game = 1;
  EXPECT_FALSE(app.StartGame(0));
  EXPECT_EQ(app.view, View::Install);
  EXPECT_EQ(app.game, 0);
  EXPECT_FALSE(app.game_process);
  EXPECT_FALSE(Exists(GameDir(Game(0)) + "/usa/settings.toml")) << "nothing written for a game that never starts";
}

TEST_F(PlayTest, APortThatCannotStartSaysSoAndTheLauncherStays) {
  App& app = MakePlayApp();
  app.options.test_play = -1;
  struct Case {
    const char* what;
    bool executable;
    bool present;
  };
  const Case cases[] = {{"not executable", false, true}, {"missing", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(GameDir(Game(0)));
    InstallPsxGame(0);
    const std::string port = GameDir(Game(0)) + "/usa/" + Game(0).exe;
    if (!c.executable) ::chmod(port.c_str(), 0644);
    if (!c.present) std::filesystem::remove(port);
    app.view = View::GamePage;
    app.game = 0;
    EXPECT_FALSE(app.StartGame(0));
    EXPECT_EQ(dash::GetToast().text, "Tobble Skidorama could not be started.");
    EXPECT_TRUE(dash::GetToast().error);
    EXPECT_FALSE(app.game_process);
    EXPECT_EQ(app.running_game, -1);
    EXPECT_EQ(app.view, View::GamePage);
    EXPECT_FALSE(app.quit);
  }

  // The catalogue's second port, not installed here.
  const test::SecondPortFolderLock second_port;  // empties its folder, which other tests install into
  EXPECT_FALSE(app.PlayOtherPort());
  EXPECT_EQ(dash::GetToast().text, "Gorlath Diroduredi could not be started.");
  EXPECT_TRUE(dash::GetToast().error);
  EXPECT_EQ(app.running_game, -1);
}

TEST_F(PlayTest, APlayStationGameStartsWithItsFilesArgumentsAndFolder) {
  App& app = MakePlayApp();
  InstallPsxGame(0);
  const GameInfo& game = Game(0);
  const std::string run_dir = GameDir(game) + "/usa";
  // The port's own input file gets only its vibration changed.
  WriteFile(run_dir + "/input.ini", "[controller]\nvibration = 40\nbutton_a = 1\n");
  app.games[0]->settings->Set("vibration", "70");
  app.games[0]->backups_time = 12.0;
  app.install_states[0] = kNeedsGameData;  // stale: the watch reads the states again

  setenv("SDL_AUDIODRIVER", "dummy", 1);
  InitUiSound();
  ASSERT_TRUE(app.StartGame(0));
  EXPECT_EQ(PlayingUiSounds(), std::vector<int>{kSoundGameStart});
  CloseUiSound();
  EXPECT_EQ(app.running_game, 0);
  EXPECT_EQ(app.PrimaryLabel(0), "Playing");
  EXPECT_TRUE(std::filesystem::is_directory(SavesDir(game)));

  WaitForPortEnd(app);
  const std::vector<std::string> expected = {"--no-launcher", "--from-launcher", "--disc",
                                             GameDataDir(game) + "/Tobble Skidorama (USA).cue", "--memcard-dir",
                                             SavesDir(game)};
  EXPECT_EQ(test::OutputLines(RunRecord("args.txt")), expected);
  EXPECT_EQ(test::OutputLines(RunRecord("cwd.txt")), std::vector<std::string>{run_dir});
  const std::vector<std::string> files = test::OutputLines(RunRecord("files.txt"));
  for (const char* name : {"./settings.toml", "./mods/state.toml", "./input.ini"}) {
    EXPECT_NE(std::find(files.begin(), files.end(), name), files.end()) << name;
  }
  EXPECT_EQ(ReadFile(run_dir + "/input.ini"), "[controller]\nvibration = 70\nbutton_a = 1\n");

  // Back: nothing runs, what the port may have changed is read again, and the launcher stays.
  EXPECT_EQ(app.running_game, -1);
  EXPECT_EQ(app.games[0]->backups_time, -10.0);
  EXPECT_EQ(app.install_states[0], kReadyToPlay);
  EXPECT_FALSE(app.quit);
  EXPECT_EQ(app.PrimaryLabel(0), "Play");
}

TEST_F(PlayTest, SettingsThatCannotBeWrittenStillStartTheGame) {
  App& app = MakePlayApp();
  InstallPsxGame(0);
  // A folder where the port's settings file goes: it cannot be replaced.
  std::filesystem::create_directories(GameDir(Game(0)) + "/usa/settings.toml/held");
  ASSERT_TRUE(app.StartGame(0));
  EXPECT_EQ(dash::GetToast().text, "The game's settings could not be written; it starts with the ones it had.");
  EXPECT_TRUE(dash::GetToast().error);
  WaitForPortEnd(app);
  EXPECT_FALSE(RunRecord("args.txt").empty());
  EXPECT_TRUE(std::filesystem::is_directory(GameDir(Game(0)) + "/usa/settings.toml/held"));
}

// A port's file too large to read whole is never replaced, and Play names it; the game still starts.
TEST_F(PlayTest, PortFileOverTheReadLimitIsNamedAndLeftWhole) {
  App& app = MakePlayApp();
  InstallPsxGame(0);
  const std::string run_dir = GameDir(Game(0)) + "/usa";
  for (const char* name : {"settings.toml", "input.ini"}) {
    SCOPED_TRACE(name);
    std::filesystem::remove_all(run_dir + "/settings.toml");
    std::filesystem::remove_all(run_dir + "/input.ini");
    std::string big = "[controller]\nvibration = 40\n";
    while (big.size() <= (1u << 20)) big += "# the port's own notes, line after line of them\n";
    const std::string path = run_dir + "/" + name;
    WriteFile(path, big);
    dash::GetToast() = dash::Toast{};
    ASSERT_TRUE(app.StartGame(0));
    EXPECT_EQ(dash::GetToast().text, "The settings file " + path +
                                         " is larger than 1 MiB, so the launcher does not change it. The game starts "
                                         "with the settings it had.");
    EXPECT_TRUE(dash::GetToast().error);
    WaitForPortEnd(app);
    EXPECT_EQ(ReadFile(path), big);
    EXPECT_FALSE(Exists(path + ".new"));
  }
}

TEST_F(PlayTest, AnotherGameGetsItsDataRootAndATestRunItsOwnUserFolder) {
  App& app = MakePlayApp();
  GetHubConfig().games[0].source_kind = 0;
  const GameInfo& game = Game(0);
  const std::string port = GameExePath(game);
  WriteFile(port, test::RecordingPortScript(folder_ / "port-run"));
  ::chmod(port.c_str(), 0755);
  struct Case {
    const char* launcher_argument;
    int test_play;
    std::vector<std::string> arguments;
  };
  const std::string data_root = "--game_data_root=" + GameDataDir(game);
  const Case cases[] = {
      {"", -1, {data_root}},
      {"--hub", -1, {data_root, "--hub"}},
      {"--hub", 0, {data_root, "--hub", "--user_data_root=" + BaseDir() + "/test-userdata"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.launcher_argument + std::string(" ") + std::to_string(c.test_play));
    GetHubConfig().launcher_argument = c.launcher_argument;
    app.options.test_play = c.test_play;
    app.quit = false;
    ASSERT_TRUE(app.StartGame(0));
    WaitForPortEnd(app);
    EXPECT_EQ(test::OutputLines(RunRecord("args.txt")), c.arguments);
    EXPECT_EQ(test::OutputLines(RunRecord("cwd.txt")), std::vector<std::string>{GameDir(game)});
    // A test run ends with its game; an ordinary one comes back.
    EXPECT_EQ(app.quit, c.test_play >= 0);
    std::filesystem::remove_all(folder_ / "port-run");
  }
}

// An Xbox 360 port with video modes starts with its window and video mode written once, from the window size the
// Display section stored or else 1920 x 1080; a video mode already there is the player's and stays as it is.
TEST_F(PlayTest, AnXboxPortStartsWithItsDisplayDefaultsWrittenOnce) {
  App& app = MakePlayApp();
  GetHubConfig().games[0].source_kind = kXboxDiscSource;
  GetHubConfig().games[0].video_heights = nullptr;  // the one base height 720
  const GameInfo& game = Game(0);
  const std::string port = GameExePath(game);
  WriteFile(port, test::RecordingPortScript(folder_ / "port-run"));
  ::chmod(port.c_str(), 0755);
  using Values = std::vector<std::pair<const char*, const char*>>;
  struct Case {
    bool video_modes;
    Values stored;
    Values after;  // window width and height, video mode width and height, render scale
  };
  const Values untouched = {{"window_width", "3840"}, {"window_height", "2160"}, {"video_mode_width", "1920"},
                            {"video_mode_height", "1080"}, {"resolution_scale", "2"}};
  const Case cases[] = {
      {false, {}, {{"window_width", ""}, {"window_height", ""}, {"video_mode_width", ""}, {"video_mode_height", ""},
                   {"resolution_scale", ""}}},
      // 1080 lines are drawn as 720 twice, the smallest multiple above.
      {true, {}, {{"window_width", "1920"}, {"window_height", "1080"}, {"video_mode_width", "1280"},
                  {"video_mode_height", "720"}, {"resolution_scale", "2"}}},
      {true, {{"window_width", "3840"}, {"window_height", "2160"}},
       {{"window_width", "3840"}, {"window_height", "2160"}, {"video_mode_width", "1280"},
        {"video_mode_height", "720"}, {"resolution_scale", "3"}}},
      {true, untouched, untouched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.video_modes ? "video modes" : "none") << ", " << c.stored.size()
                                    << " keys stored");
    GetHubConfig().has_video_modes = c.video_modes;
    TomlSettings& store = *app.games[0]->settings;
    std::filesystem::remove(store.path);
    store.Load();
    for (const auto& [key, value] : c.stored) store.Set(key, value);
    ASSERT_TRUE(store.Save());
    ASSERT_TRUE(app.StartGame(0));
    WaitForPortEnd(app);
    // Written to the file before the port started, where the port reads them.
    store.Load();
    for (const auto& [key, value] : c.after) EXPECT_EQ(store.Get(key, ""), value) << key;
    std::filesystem::remove_all(folder_ / "port-run");
  }
}

}  // namespace
}  // namespace qst::hub
