// The App's side of the game jobs: which ended jobs become a toast, and which stay silent.
#include <gtest/gtest.h>
#include <imgui.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

#include "app/app.h"
#include "core/hub_config.h"
#include "core/install_layout.h"
#include "install/install_state.h"
#include "core/launcher_options.h"
#include "install/game_jobs.h"
#include "support/release_list.h"
#include "support/release_server.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"
#include "ui/dash.h"
#include "ui/dash_toast.h"
#include "ui/home_screen_sources.h"

namespace qst::hub {
namespace {

using test::FakeAsset;
using test::FakeRelease;
using test::ReleaseServer;
using test::Route;

// The release list is asked for at this path below ReleaseServerOverride. Tests answer it with a
// list or with a 404.
constexpr const char* kReleasesPath = "/repos/Quarrystone/tobble-skidorama-recompiled/releases";

// Given to the App in place of a real texture maker, so that it runs without a graphics device.
Texture NoTexture(int, int, const unsigned char*) { return Texture{}; }

// A failed ASSERT leaves only the function it stands in, which must return void. After a timeout
// the calling test therefore goes on, with the failure recorded.
void WaitUntilEnded(const Task& task) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (task.state.load() == Task::kRunning) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the job never ended";
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// An App on a record whose ids are this test's own, so that its game folder and settings files are too.
class GameJobsAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps runs at the same time apart, and the test's name keeps the tests of one
    // run apart.
    id_ = "jobs_app_" + std::to_string(::getpid()) + "_" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    GetHubConfig() = MakeHubConfig();
    GetHubConfig().id = id_;
    // The characters belong to id_, a member that outlives the record's use of them: TearDown puts
    // the shipped record back before the fixture is destroyed.
    GetHubConfig().games.front().id = id_.c_str();
    previous_override_ = ReleaseServerOverride;
    ImGui::CreateContext();
    dash::ResetDashState();
    std::error_code ec;
    // Comes after the ids are set, because GameDir depends on them. With the error code, a folder
    // that does not exist is no failure.
    std::filesystem::remove_all(GameDir(game()), ec);
  }
  void TearDown() override {
    // The App goes first, while the ImGui context, the game record and the server override it ran
    // with are still in place.
    app_.reset();
    ImGui::DestroyContext();
    std::error_code ec;
    // Has to run before the record is reset below. After that, game() is the shipped game, and
    // this would delete that game's folder.
    std::filesystem::remove_all(GameDir(game()), ec);
    ReleaseServerOverride = previous_override_;
    GetHubConfig() = MakeHubConfig();
  }

  const GameInfo& game() const { return Games().front(); }
  // Valid only after StartApp; until then app_ is null.
  GameJobs& jobs() { return app_->games.front()->jobs; }

  // The port of `version` as an update leaves it: the USA build and the file list.
  void InstallPort(const std::string& version) {
    // The version is part of the program's bytes, so a test can tell from the file which build is
    // in place.
    test::WriteFile(GameDir(game()) + "/usa/" + game().exe, "MZ " + version);
    test::WriteFile(GameDir(game()) + "/update-files.txt", "version " + version + "\n");
  }

  void StartApp() {
    LauncherOptions options;
    options.offline = true;  // nothing starts by itself; the tests start the jobs
    // Tests set ReleaseServerOverride before they come here, so the App never runs with the
    // address of an earlier server.
    app_ = std::make_unique<App>(options, NoTexture, nullptr);
    app_->Init();
  }

  // Lets the App collect the game's ended job as it does once per frame.
  void CollectOnceEnded() {
    // The wait comes first so that the single call below meets a job that has already ended.
    WaitUntilEnded(jobs().task);
    app_->WatchGameProcess();
  }

  // The game page's status text of the running job; empty once it ended.
  std::string GameJobStatusWhileRunning() { return ViewGameJob(*app_, 0).status; }

  std::unique_ptr<App> app_;

 private:
  std::string id_;
  std::string previous_override_;
};

TEST_F(GameJobsAppTest, AutomaticUpdateWithNothingNewStaysSilent) {
  InstallPort("1.0.0");
  const std::string asset = "TobbleSkidorama-1.0.0-linux-x64.zip";
  // The release carries the version already installed. Nothing in this test serves the asset's
  // address, as no download is expected.
  FakeRelease same{"packages-v1.0.0", false, false, "", {{asset, "http://127.0.0.1:9/" + asset, "10"}}};
  ReleaseServer server({Route::Body(kReleasesPath, test::ReleaseListJson({same}))});
  ASSERT_TRUE(server.Started()) << server.StartError();
  ReleaseServerOverride = server.BaseUrl();
  StartApp();
  // The port is there but the disc's data is not; an update does not need the data.
  ASSERT_EQ(app_->install_states.front(), kNeedsGameData);

  StartDownload(game(), jobs(), /*automatic=*/true);
  CollectOnceEnded();
  // Collecting the job also clears its kind and its automatic flag, so the next job starts from a
  // clean state.
  EXPECT_EQ(jobs().kind, kJobNone);
  EXPECT_EQ(jobs().message, "");
  EXPECT_FALSE(jobs().error);
  EXPECT_FALSE(jobs().automatic);
  EXPECT_EQ(dash::GetToast().text, "");
  EXPECT_EQ(InstalledVersion(game()), "1.0.0");
}

// Both jobs meet the same 404, so the automatic flag alone decides between silence and a toast.
// The silent job runs first, while the toast is still empty.
TEST_F(GameJobsAppTest, FailedAutomaticUpdateStaysSilentButTheUsersOwnShowsItsError) {
  InstallPort("1.0.0");
  ReleaseServer server({Route::Status(kReleasesPath, 404, "Not Found")});
  ASSERT_TRUE(server.Started()) << server.StartError();
  ReleaseServerOverride = server.BaseUrl();
  StartApp();

  StartDownload(game(), jobs(), /*automatic=*/true);
  CollectOnceEnded();
  EXPECT_EQ(jobs().message, "");
  EXPECT_FALSE(jobs().error);
  EXPECT_EQ(dash::GetToast().text, "");

  StartDownload(game(), jobs(), /*automatic=*/false);
  CollectOnceEnded();
  const std::string sentence = "Could not check for updates. Check your internet connection and try again.";
  EXPECT_EQ(jobs().message, sentence);
  EXPECT_TRUE(jobs().error);
  EXPECT_EQ(dash::GetToast().text, sentence);
  EXPECT_TRUE(dash::GetToast().error);
}

TEST_F(GameJobsAppTest, AutomaticUpdateThatInstallsShowsItsMessage) {
  InstallPort("1.0.0");
  // A release 1.1.0 of the port, its file list digested by sha256sum.
  test::TempDir release;
  const std::string program = "usa/" + std::string(game().exe);
  test::WriteFile(release / program, "MZ 1.1.0");
  // A sha256sum line begins with the digest as 64 hex digits, which is the part cut out below. The
  // size check keeps a failed digest from giving a short manifest line.
  const std::string sums = test::Sha256SumsOf(release / "usa", {game().exe}, false);
  ASSERT_GE(sums.size(), 64u);
  // A file's line holds digest, size and path. The 8 is the length of "MZ 1.1.0" and has to change
  // with those bytes.
  const std::string manifest = "version 1.1.0\n" + sums.substr(0, 64) + " 8 " + program + "\n";
  const std::string zip = release / "TobbleSkidorama-1.1.0-linux-x64.zip";
  ASSERT_TRUE(test::MakeZip(zip, {test::ZipEntry::File("update-files.txt", manifest),
                                  test::ZipEntry::File(program, "MZ 1.1.0")}));
  Route archive;
  archive.path = "/assets/update.zip";
  archive.file = zip;
  ReleaseServer server({archive});
  ASSERT_TRUE(server.Started()) << server.StartError();
  // The Windows build of the same release is listed first and not served: a Linux launcher must pass it by.
  FakeRelease newer{"packages-v1.1.0", false, false, "",
                    {{"TobbleSkidorama-1.1.0-windows-x64.zip", server.Url("/assets/windows.zip"), ""},
                     {"TobbleSkidorama-1.1.0-linux-x64.zip", server.Url("/assets/update.zip"), ""}}};
  // The list contains the server's own URLs, which are built from the running server. So it starts
  // with the archive alone, and the list is added here; the archive is passed again to stay among
  // the routes.
  server.SetRoutes({Route::Body(kReleasesPath, test::ReleaseListJson({newer})), archive});
  ReleaseServerOverride = server.BaseUrl();
  StartApp();

  StartDownload(game(), jobs(), /*automatic=*/true);
  CollectOnceEnded();
  EXPECT_EQ(jobs().message, "Tobble Skidorama is updated to version 1.1.0.");
  EXPECT_FALSE(jobs().error);
  EXPECT_FALSE(jobs().automatic);
  EXPECT_EQ(dash::GetToast().text, "Tobble Skidorama is updated to version 1.1.0.");
  EXPECT_FALSE(dash::GetToast().error);
  // The message alone would not prove the install, so the program's new bytes are checked as well.
  EXPECT_EQ(test::ReadFile(GameDir(game()) + "/" + program), "MZ 1.1.0");
}

// While the install screen is open, WatchGameProcess leaves an ended install uncollected. Once the
// home screen is open, the next call collects it and shows its error as a toast.
TEST_F(GameJobsAppTest, TheInstallScreenCollectsItsOwnInstall) {
  InstallPort("1.0.0");
  StartApp();
  app_->OpenInstallScreen(0);
  // The install ends quickly with an error, since a .txt file is neither a .cue sheet nor a .bin
  // image.
  StartInstallFromSource(game(), "/nowhere/notes.txt", jobs());
  ASSERT_EQ(jobs().kind, kJobInstall);
  CollectOnceEnded();
  EXPECT_EQ(jobs().kind, kJobInstall);  // left for the install screen
  EXPECT_EQ(jobs().message, "");
  EXPECT_EQ(dash::GetToast().text, "");

  app_->OpenHome(0);
  app_->WatchGameProcess();
  const std::string sentence = "Choose the .cue file of your Tobble Skidorama disc image (or its .bin).";
  EXPECT_EQ(jobs().kind, kJobNone);
  EXPECT_EQ(jobs().message, sentence);
  EXPECT_EQ(dash::GetToast().text, sentence);
  EXPECT_TRUE(dash::GetToast().error);
}

TEST_F(GameJobsAppTest, DroppedFileStartsTheInstallOnlyOnTheInstallScreen) {
  InstallPort("1.0.0");
  StartApp();
  // No install screen is open yet, so the drop must not start a job.
  app_->OnFileDropped("/nowhere/disc.cue");
  EXPECT_EQ(jobs().kind, kJobNone);
  EXPECT_FALSE(IsJobRunning(jobs()));

  app_->OpenInstallScreen(0);
  app_->OnFileDropped("/nowhere/disc.cue");
  EXPECT_EQ(app_->games.front()->picked_path, "/nowhere/disc.cue");
  EXPECT_EQ(jobs().kind, kJobInstall);
  WaitUntilEnded(jobs().task);
  // Polled directly, because WatchGameProcess would leave this install for the open screen. It
  // ends in an error, as the dropped path does not exist.
  ASSERT_TRUE(PollJobs(game(), jobs()));
  EXPECT_TRUE(jobs().error);
}

TEST_F(GameJobsAppTest, CancelFromTheGamePageKeepsThePreviousVersion) {
  InstallPort("1.0.0");
  const std::string before = test::ReadFile(GameDir(game()) + "/usa/" + game().exe);
  test::TempDir release;
  const std::string zip = release / "update.zip";
  // Random bytes will do in place of a real zip: only the first 1000 of the 200000 are sent, so
  // the archive is never complete enough to unpack.
  test::WriteFile(zip, test::RandomBytes(200000, 7));
  // The archive's first bytes arrive, then nothing more until the job gives up.
  Route stalled;
  stalled.path = "/assets/update.zip";
  stalled.file = zip;
  stalled.stall_at = 1000;
  stalled.stall_seconds = 60;
  ReleaseServer server({stalled});
  ASSERT_TRUE(server.Started()) << server.StartError();
  FakeRelease newer{"packages-v1.1.0", false, false, "", {{"TobbleSkidorama-1.1.0-linux-x64.zip",
                                                           server.Url("/assets/update.zip"), "200000"}}};
  server.SetRoutes({Route::Body(kReleasesPath, test::ReleaseListJson({newer})), stalled});
  ReleaseServerOverride = server.BaseUrl();
  StartApp();

  StartDownload(game(), jobs(), /*automatic=*/false);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Tells from the server's log whether the download has begun. A cancel before that would only
  // stop the check for a new version.
  auto asked_for_archive = [&] {
    for (const auto& request : server.Requests()) {
      if (request.path == "/assets/update.zip") return true;
    }
    return false;
  };
  while (!asked_for_archive()) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the archive was never asked for";
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(GameJobStatusWhileRunning(), "Downloading version 1.1.0");
  CancelGameJob(*app_, 0);  // X on the game page
  CollectOnceEnded();
  // A cancel by the user gets a toast, but not as an error.
  EXPECT_EQ(jobs().message, "Cancelled.");
  EXPECT_FALSE(jobs().error);
  EXPECT_EQ(dash::GetToast().text, "Cancelled.");
  EXPECT_EQ(InstalledVersion(game()), "1.0.0");
  // Version record and program are checked separately, since a half-done update could change one
  // without the other.
  EXPECT_EQ(test::ReadFile(GameDir(game()) + "/usa/" + game().exe), before);
}

}  // namespace
}  // namespace qst::hub
