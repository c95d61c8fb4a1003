/*
 * Tests the life of a GameJobs slot: a starter fills it and launches its task, a worker thread
 * runs the job, and PollJobs turns the end into the message and error flag that the slot then
 * holds. The workers are real threads, so a test holds one back, at a gate or until its cancel
 * flag is set, or waits for its end before reading the result. Downloads talk to a local
 * ReleaseServer through ReleaseServerOverride. That address, the thread maker, the gate and the
 * hub config are shared by the whole process, so tests that change them reset them. Further tests
 * cover the updater settings built from a game record and the wording for a title ID.
 */
#include "install/game_jobs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/hub_config.h"
#include "core/install_layout.h"
#include "install/install_state.h"
#include "core/launcher_options.h"
#include "core/task.h"
#include "install/psx_test_game.h"
#include "support/release_list.h"
#include "support/release_server.h"
#include "support/temp_dir.h"
#include "support/xbox_test_record.h"

namespace qst::hub {
namespace {

using test::PsxTestGame;
using test::ReleaseServer;
using test::Route;

// Has to agree with the repo that MakeUpdaterConfig yields: "/repos/" +
// "Quarrystone/tobble-skidorama-recompiled" + "/releases". The local server's routes are keyed by
// this path, so a changed repo name must be changed here too.
constexpr const char* kReleasesPath = "/repos/Quarrystone/tobble-skidorama-recompiled/releases";

// Waits for the worker to end; the deadline only keeps a broken job from hanging the suite.
void WaitUntilEnded(const Task& task) {
  // The steady clock keeps the limit right when the system time is changed. ASSERT_LT needs a
  // function that returns void, and on failure it leaves this helper only, not the calling test.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (task.state.load() == Task::kRunning) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the job never ended";
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// A job that holds the task until its cancel flag is set, then reports `text`.
Task::Job HoldUntilCancelled(std::string text) {
  // `text` is captured by copy because the job runs on another thread after this function has
  // returned.
  return [text](Task& task) {
    while (!task.cancel.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return text;
  };
}

// Task threads that wait at a gate before they run, so that a test sees what a starter set before the job
// could change it.
std::atomic<bool> g_gate_open{true};
// Has the form SetTaskThreadMaker takes. The body is moved into the thread's own lambda, so it
// stays alive however long the gate is closed. A test that closes the gate must open it before
// waiting, or the job never begins and WaitUntilEnded runs into its deadline.
std::thread GatedThread(std::function<void()> body) {
  return std::thread([body = std::move(body)] {
    while (!g_gate_open.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    body();
  });
}

// Points ReleaseServerOverride at `address` for one scope. Declare it after the server it names:
// destruction runs in reverse order, so the old address is back before that server goes away.
class ReleaseOverride {
 public:
  explicit ReleaseOverride(std::string address) : previous_(ReleaseServerOverride) {
    // The old address is already saved here, since member initialisers run before the
    // constructor's body.
    ReleaseServerOverride = std::move(address);
  }
  ~ReleaseOverride() { ReleaseServerOverride = previous_; }

 private:
  std::string previous_;
};

// Puts a port of `version` into the game's folder the way an update leaves it: the region's program and the
// file list that names the version.
void InstallFakePort(const GameInfo& game, const std::string& version) {
  // Needs a game with at least one disc, because front() on an empty list is undefined. Only the
  // first disc's region gets a program. The list holds a version line and no file entries, which
  // is enough for InstalledVersion to report `version`.
  const std::string folder = GameDir(game);
  test::WriteFile(folder + "/" + game.discs.front().region_key + "/" + game.exe, "port");
  test::WriteFile(folder + "/update-files.txt", "version " + version + "\n");
}

TEST(MakeUpdaterConfigTest, PlayStationGame) {
  PsxTestGame fixture;
  const GameInfo& game = fixture.game();
  ReleaseOverride no_override("");

  UpdaterConfig config = MakeUpdaterConfig(game);
  EXPECT_EQ(config.api_base, UpdaterConfig{}.api_base);
  EXPECT_EQ(config.repo, "Quarrystone/tobble-skidorama-recompiled");
  EXPECT_EQ(config.tag_prefix, "packages-v");
  EXPECT_EQ(config.asset_glob, "TobbleSkidorama-*-linux-x64.zip");
  EXPECT_EQ(config.current_version, "0.0.0");
  EXPECT_EQ(config.game_folder, GameDir(game));
  EXPECT_EQ(config.program_file, "");
  EXPECT_EQ(config.temp_dir, BaseDir() + "/cache/downloads/" + game.id);
  EXPECT_EQ(config.state_file, GameDir(game) + "/update-state.txt");
  EXPECT_EQ(config.manifest_name, "update-files.txt");
  EXPECT_EQ(config.retired_name, "update-retired.txt");
  EXPECT_TRUE(config.beta_repo.empty());
  EXPECT_FALSE(config.fetch || config.unpack || config.log);

  // The vectors are compared element by element, so order counts: the four entries every game has,
  // then seven for each region in the order of the discs. With two discs that is 4 + 7 * 2 = 18
  // paths.
  std::vector<std::string> expected = {"game", std::string(game.id) + ".toml", "logs", "fpe.log"};
  ASSERT_EQ(game.discs.size(), 2u);
  for (const char* region : {"usa", "eur"}) {
    for (const char* keep : {"settings.toml", "input.ini", "keybinds.ini", "overlay_captures.json",
                             "overlay_captures.json.d", "cache", "saves"}) {
      expected.push_back(std::string(region) + "/" + keep);
    }
  }
  EXPECT_EQ(config.protected_paths, expected);
  EXPECT_EQ(config.protected_paths.size(), 4u + 7u * game.discs.size());
}

TEST(MakeUpdaterConfigTest, InstalledVersionAndOverride) {
  PsxTestGame fixture;
  InstallFakePort(fixture.game(), "2.3.4");
  // Nothing has to listen at this address: the test compares the configured text and starts no
  // download.
  ReleaseOverride server("http://127.0.0.1:9");
  UpdaterConfig config = MakeUpdaterConfig(fixture.game());
  EXPECT_EQ(config.current_version, "2.3.4");
  EXPECT_EQ(config.api_base, "http://127.0.0.1:9");
}

TEST(MakeUpdaterConfigTest, OtherGamesKeepTheirProgramFile) {
  PsxTestGame fixture;
  // A copy, so the edits below leave the fixture's own record alone. Changing source_kind is what
  // switches to a named program file and drops the paths per region, although the record still has
  // its discs.
  GameInfo game = fixture.game();
  game.source_kind = 1;
  game.exe = "Port.exe";
  game.stem = "Port";
  ReleaseOverride no_override("");
  UpdaterConfig config = MakeUpdaterConfig(game);
  EXPECT_EQ(config.program_file, "Port.exe");
  EXPECT_EQ(config.asset_glob, "Port-*-linux-x64.zip");
  EXPECT_EQ(config.protected_paths,
            (std::vector<std::string>{"game", std::string(game.id) + ".toml", "logs", "fpe.log"}));
}

// Every starter leaves a running slot exactly as it was.
TEST(GameJobsTest, StartersChangeNothingWhileAJobRuns) {
  PsxTestGame fixture;
  const GameInfo& game = fixture.game();
  GameJobs jobs;
  // The slot gets values that a starter would overwrite, so that any write shows. For example,
  // `automatic` is true, which the StartDownload call with false would turn off, and kJobDownload
  // would become kJobInstall in the install starters.
  jobs.kind = kJobDownload;
  jobs.message = "earlier";
  jobs.error = true;
  jobs.automatic = true;
  jobs.installed_version = "9.9";
  jobs.check.message = "checked";
  jobs.report.message = "reported";
  jobs.report.installed = true;
  ASSERT_TRUE(jobs.task.Start("Holding", HoldUntilCancelled("stopped")));

  // All starters work on the same slot, one after the other, so a change made by one would also
  // show in the checks after the next.
  const std::function<void()> starters[] = {
      [&] { StartDownload(game, jobs, false); },
      [&] { StartDownload(game, jobs, true); },
      [&] { StartPsxDiscInstall(game, "/nowhere/disc.cue", jobs); },
      [&] { StartDiscInstall(game, "/nowhere/game.iso", jobs); },
      [&] { StartPackageInstall(game, "/nowhere/package", jobs); },
      [&] { StartInstallFromSource(game, "/nowhere/disc.cue", jobs); },
  };
  for (const auto& start : starters) {
    start();
    EXPECT_EQ(jobs.kind, kJobDownload);
    EXPECT_EQ(jobs.message, "earlier");
    EXPECT_TRUE(jobs.error);
    EXPECT_TRUE(jobs.automatic);
    EXPECT_EQ(jobs.installed_version, "9.9");
    EXPECT_EQ(jobs.check.message, "checked");
    EXPECT_EQ(jobs.report.message, "reported");
    EXPECT_TRUE(jobs.report.installed);
    EXPECT_EQ(jobs.task.Status(), "Holding");
    EXPECT_EQ(jobs.task.state.load(), Task::kRunning);
  }
  // The holding job ends only through this flag. PollJobs then reports "Cancelled." and not the
  // job's own "stopped", so the cancel flag outranks the returned text.
  jobs.task.cancel.store(true);
  WaitUntilEnded(jobs.task);
  EXPECT_TRUE(PollJobs(game, jobs));
  EXPECT_EQ(jobs.message, "Cancelled.");
}

TEST(GameJobsTest, StartDownloadFillsTheSlotAndLabelsTheJob) {
  PsxTestGame fixture;
  const GameInfo& game = fixture.game();
  InstallFakePort(game, "1.0.0");
  ReleaseServer server({Route::Body(kReleasesPath, "[]")});
  ASSERT_TRUE(server.Started()) << server.StartError();
  ReleaseOverride address(server.BaseUrl());

  GameJobs jobs;
  jobs.message = "earlier";
  jobs.error = true;
  // Even the optional release is filled, so that the checks below can tell a cleared field from
  // one that was empty from the start.
  jobs.check.release = ReleaseInfo{};
  jobs.check.message = "old check";
  jobs.report.installed = true;
  jobs.report.files_installed = 3;
  jobs.report.files_retired = 2;
  jobs.report.message = "old report";

  // The gate closes before the start. Otherwise the worker could finish the check and write to the
  // slot or the status while the expectations still read them.
  g_gate_open.store(false);
  SetTaskThreadMaker(&GatedThread);
  StartDownload(game, jobs, true);
  // The job's thread has been made by now and waits at the gate, so taking the maker away does not
  // affect it.
  SetTaskThreadMaker(nullptr);
  EXPECT_EQ(jobs.kind, kJobDownload);
  EXPECT_TRUE(jobs.automatic);
  EXPECT_EQ(jobs.message, "");
  EXPECT_FALSE(jobs.error);
  EXPECT_FALSE(jobs.check.release.has_value());
  EXPECT_EQ(jobs.check.message, "");
  EXPECT_FALSE(jobs.report.installed);
  EXPECT_EQ(jobs.report.files_installed, 0);
  EXPECT_EQ(jobs.report.files_retired, 0);
  EXPECT_EQ(jobs.report.message, "");
  // The starter records the version found before the download. PollJobs needs it later to choose
  // between "is downloaded" and "is updated to", when the folder may already hold the new one.
  EXPECT_EQ(jobs.installed_version, "1.0.0");
  EXPECT_EQ(jobs.task.Status(), "Downloading Tobble Skidorama");
  // The job's body has not begun, so it is the starter, not the worker, that marks the task as
  // running. A second start is therefore refused from the first moment.
  EXPECT_TRUE(IsJobRunning(jobs));
  EXPECT_TRUE(IsDownloadRunning(jobs));
  g_gate_open.store(true);

  WaitUntilEnded(jobs.task);
  ASSERT_TRUE(PollJobs(game, jobs));
  // An empty list: the check's own sentence, and no failure.
  EXPECT_EQ(jobs.message, "You have the newest version (1.0.0).");
  EXPECT_FALSE(jobs.error);
  EXPECT_EQ(jobs.kind, kJobNone);
  EXPECT_FALSE(PollJobs(game, jobs));
  // The game folder's version was sent as the current one.
  bool asked = false;
  // One matching request is enough; how many were sent, and in which order, is left open.
  for (const auto& request : server.Requests()) asked = asked || request.path == kReleasesPath;
  EXPECT_TRUE(asked);
}

TEST(GameJobsTest, DownloadThatCannotReachTheServerFails) {
  PsxTestGame fixture;
  // A 404 for the release list ends the job as a failed check, unlike the empty list of the test
  // above, which is a normal answer.
  ReleaseServer server({Route::Status(kReleasesPath, 404, "Not Found")});
  ASSERT_TRUE(server.Started()) << server.StartError();
  ReleaseOverride address(server.BaseUrl());
  GameJobs jobs;
  StartDownload(fixture.game(), jobs, false);
  WaitUntilEnded(jobs.task);
  ASSERT_TRUE(PollJobs(fixture.game(), jobs));
  EXPECT_EQ(jobs.message, "Could not check for updates. Check your internet connection and try again.");
  EXPECT_TRUE(jobs.error);
  EXPECT_TRUE(std::filesystem::is_directory(GameDir(fixture.game())));  // made before the check
  EXPECT_EQ(InstalledVersion(fixture.game()), "");
}

TEST(GameJobsTest, CancelStopsDownloadsOnly) {
  PsxTestGame fixture;
  GameJobs jobs;
  // The kind is set by hand and changed later while the same task keeps running. This shows that
  // IsDownloadRunning and CancelDownload go by the slot's kind together with the task's state.
  jobs.kind = kJobInstall;
  ASSERT_TRUE(jobs.task.Start("Copying", HoldUntilCancelled("stopped")));
  EXPECT_TRUE(IsJobRunning(jobs));
  EXPECT_FALSE(IsDownloadRunning(jobs));
  CancelDownload(jobs);
  EXPECT_FALSE(jobs.task.cancel.load());
  jobs.kind = kJobDownload;
  EXPECT_TRUE(IsDownloadRunning(jobs));
  CancelDownload(jobs);
  EXPECT_TRUE(jobs.task.cancel.load());
  WaitUntilEnded(jobs.task);
  // The worker has ended but its end is not collected yet, and the job already counts as not
  // running. Only PollJobs resets the kind.
  EXPECT_FALSE(IsJobRunning(jobs));
  EXPECT_TRUE(PollJobs(fixture.game(), jobs));
  CancelDownload(jobs);  // nothing runs: nothing to do
  EXPECT_FALSE(IsDownloadRunning(jobs));
}

TEST(GameJobsTest, PollJobsTurnsEveryEndIntoTheGamesMessage) {
  // kSucceed and kFail run the same way: what tells them apart is the text the job returns, where
  // an empty one means success and any other is the failure to show. kCancel goes through the
  // cancel flag instead.
  enum End { kSucceed, kFail, kCancel };
  struct Case {
    const char* name;
    int kind;
    End end;
    const char* result;             // what the job returns
    bool installed;                 // the report says a release was installed
    const char* installed_version;  // the slot's version when the job started
    const char* check_message;
    const char* expected;
    bool expected_error;
  };
  // Two versions meet in the download cases. The slot's one picks the wording and the folder's
  // one, 1.4.0, is the number shown: "update" has 1.3.0 in the slot and gives "updated to version
  // 1.4.0". Without an installed release the check's message is used, or "No release is out yet."
  // when there is none.
  const Case cases[] = {
      {"new port", kJobDownload, kSucceed, "", true, "", "", "Tobble Skidorama version 1.4.0 is downloaded.", false},
      {"update", kJobDownload, kSucceed, "", true, "1.3.0", "", "Tobble Skidorama is updated to version 1.4.0.",
       false},
      {"nothing new", kJobDownload, kSucceed, "", false, "1.4.0", "You have the newest version (1.4.0).",
       "You have the newest version (1.4.0).", false},
      {"no release", kJobDownload, kSucceed, "", false, "", "", "No release is out yet.", false},
      {"failed download", kJobDownload, kFail, "The download was interrupted.", false, "1.3.0", "",
       "The download was interrupted.", true},
      {"cancelled download", kJobDownload, kCancel, "Cancelled.", false, "1.3.0", "", "Cancelled.", false},
      {"cancel with another text", kJobDownload, kCancel, "stopped", false, "", "", "Cancelled.", false},
      {"install", kJobInstall, kSucceed, "", false, "", "", "Installed. Your copy of Tobble Skidorama is ready to play.",
       false},
      {"failed install", kJobInstall, kFail, "The disc image is missing its track \"a.bin\".", false, "", "",
       "The disc image is missing its track \"a.bin\".", true},
      {"cancelled install", kJobInstall, kCancel, "Cancelled.", false, "", "", "Cancelled.", false},
      {"no kind", kJobNone, kSucceed, "", false, "", "", "kept", false},
  };
  PsxTestGame fixture;
  const GameInfo& game = fixture.game();
  InstallFakePort(game, "1.4.0");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameJobs jobs;
    jobs.kind = c.kind;
    jobs.message = "kept";
    // Starts as true so that an expected false proves that PollJobs cleared it. In the "no kind"
    // case the message stays "kept" while the flag is still cleared.
    jobs.error = true;
    jobs.installed_version = c.installed_version;
    jobs.report.installed = c.installed;
    jobs.check.message = c.check_message;
    EXPECT_FALSE(PollJobs(game, jobs));  // idle: nothing ended
    EXPECT_EQ(jobs.message, "kept");

    if (c.end == kCancel) {
      ASSERT_TRUE(jobs.task.Start("Working", HoldUntilCancelled(c.result)));
      EXPECT_FALSE(PollJobs(game, jobs));  // running: nothing changes
      EXPECT_EQ(jobs.kind, c.kind);
      EXPECT_EQ(jobs.message, "kept");
      jobs.task.cancel.store(true);
    } else {
      const std::string result = c.result;
      ASSERT_TRUE(jobs.task.Start("Working", [result](Task&) { return result; }));
    }
    WaitUntilEnded(jobs.task);
    EXPECT_TRUE(PollJobs(game, jobs));
    EXPECT_EQ(jobs.kind, kJobNone);
    EXPECT_EQ(jobs.message, c.expected);
    EXPECT_EQ(jobs.error, c.expected_error);
    EXPECT_FALSE(PollJobs(game, jobs));  // each end is collected once
    EXPECT_EQ(jobs.message, c.expected);
  }
}

// Each Xbox 360 game's copy goes to the job of its kind, which reads it; a refusal leaves the data as it was.
TEST(GameJobsTest, XboxCopiesGoToTheJobOfTheirKind) {
  // Replaces the config of the whole process, which Games() below draws on; the last line of the
  // test sets a fresh one for the tests that follow.
  GetHubConfig() = test::MakeXboxTestHubConfig();
  struct Case {
    int game;
    const char* label;
    const char* message;
  };
  const Case cases[] = {
      {test::kXboxTestDiscGame, "Checking the disc image",
       "That file is not an Xbox 360 disc image. Choose the .iso file you made from your Harrowmere disc."},
      {test::kXboxTestPackageGame, "Looking at your copy of the game",
       "No Xbox 360 game package was found there. Choose the Harrowmere Sprint package file (in its 000D0000 "
       "folder), the folder holding it, or a folder it was extracted to."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    GameInfo game = Games()[c.game];
    const std::string id = "xbox_jobs_" + std::to_string(::getpid()) + "_" + std::to_string(c.game);
    // `game.id` is a plain pointer into `id`, so the string must live as long as the record is
    // used. The process ID and the game's index keep the folder apart from those of other runs and
    // of the other case.
    game.id = id.c_str();
    const std::string data = GameDataDir(game);
    test::WriteFile(data + "/default.xex", "old data");
    // The job waits at the gate, so that its label is seen before its status changes.
    GameJobs jobs;
    jobs.message = "earlier";
    jobs.error = true;
    g_gate_open.store(false);
    SetTaskThreadMaker(&GatedThread);
    // Both cases pass the same path, so the label and the message depend on the game's kind alone.
    StartInstallFromSource(game, "/nowhere/copy", jobs);
    SetTaskThreadMaker(nullptr);
    EXPECT_EQ(jobs.kind, kJobInstall);
    EXPECT_EQ(jobs.message, "");
    EXPECT_FALSE(jobs.error);
    EXPECT_EQ(jobs.task.Status(), c.label);
    EXPECT_FALSE(IsDownloadRunning(jobs));
    g_gate_open.store(true);
    WaitUntilEnded(jobs.task);
    ASSERT_TRUE(PollJobs(game, jobs));
    EXPECT_EQ(jobs.message, c.message);
    EXPECT_TRUE(jobs.error);
    EXPECT_EQ(test::ReadFile(data + "/default.xex"), "old data");
    // The ".part" folder beside the data is where a new copy is built; a refused copy must leave
    // none behind.
    EXPECT_FALSE(test::Exists(data + ".part"));
    std::error_code ec;
    // The error_code overload does not throw, so a failed cleanup cannot fail the test.
    std::filesystem::remove_all(GameDir(game), ec);
  }
  GetHubConfig() = MakeHubConfig();
}

TEST(GameJobsTest, PlayStationInstallRunsTheDiscJob) {
  PsxTestGame fixture;
  const GameInfo& game = fixture.game();
  test::WriteFile(GameDataDir(game) + "/disc.txt", "old\n");
  GameJobs jobs;
  StartInstallFromSource(game, "/nowhere/readme.txt", jobs);
  // No gate is needed here: the kind stays kJobInstall even when the worker has already ended,
  // because it is reset only by PollJobs.
  EXPECT_EQ(jobs.kind, kJobInstall);
  EXPECT_FALSE(IsDownloadRunning(jobs));
  WaitUntilEnded(jobs.task);
  ASSERT_TRUE(PollJobs(game, jobs));
  EXPECT_EQ(jobs.message, "Choose the .cue file of your Tobble Skidorama disc image (or its .bin).");
  EXPECT_TRUE(jobs.error);
  EXPECT_EQ(test::ReadFile(GameDataDir(game) + "/disc.txt"), "old\n");
}

TEST(DescribeTitleIdTest, NamesCatalogueGamesAndShowsOthersInHex) {
  GetHubConfig() = MakeHubConfig();
  GameInfo first;
  first.id = "first";
  first.title = "Gorlath Rising";
  first.xbox_title_id = 0x4D5307E6;
  // Copies the title ID too, so two games share it. The expected name is that of the first in the
  // list.
  GameInfo second = first;
  second.id = "second";
  second.title = "Same Id Later";
  GetHubConfig().games.push_back(first);
  GetHubConfig().games.push_back(second);

  struct Case {
    std::uint32_t id;
    bool package;
    const char* expected;
  };
  // Unknown IDs are shown as eight upper-case hex digits, padded with zeros: 0xABCD becomes
  // 0000ABCD. `package` picks the wording for a package or for a disc.
  const Case cases[] = {
      {0x4D5307E6, true, "Gorlath Rising"},
      {0x4D5307E6, false, "the Xbox 360 disc of Gorlath Rising"},
      {0x0000ABCD, true, "another game (title ID 0000ABCD)"},
      {0xFFFFFFFF, false, "an Xbox 360 disc of another game (title ID FFFFFFFF)"},
  };
  for (const Case& c : cases) EXPECT_EQ(DescribeTitleId(c.id, c.package), c.expected) << c.id;
  GetHubConfig() = MakeHubConfig();
}

}  // namespace
}  // namespace qst::hub
