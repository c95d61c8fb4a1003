// The second port's install from its releases on the loopback release server, into its folder under the base
// folder (held under the second port's test lock, since other tests use the same folder): the Linux archive taken
// past the Windows one, its files and list installed, what its own launcher keeps left alone, and the job's
// message given once.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/install_layout.h"
#include "support/release_server.h"
#include "support/second_port_folder.h"
#include "support/second_port_release.h"
#include "support/temp_dir.h"
#include "update/http_client.h"
#include "update/projects.h"

namespace qst::hub {
namespace {

using test::ReadFile;
using test::ReleaseServer;
using test::Route;
using test::WriteFile;

// lock_ is declared first, so it is taken before the server and the temporary folder exist and is
// given up after both are gone. ReleaseServerOverride is a process-wide setting, so the value
// found at the start is held in saved_server_ and put back at the end.
class ProjectsInstallTest : public ::testing::Test {
 protected:
  // The override is saved before the assertion that can end this method early. GoogleTest still
  // runs TearDown after a fatal failure here, and TearDown would otherwise put back an empty
  // string in place of the real value.
  void SetUp() override {
    InitHttp();
    SetHttpTimeoutsForTesting({std::chrono::milliseconds(5000), std::chrono::milliseconds(2000)});
    saved_server_ = ReleaseServerOverride;
    ASSERT_TRUE(server_.Started()) << server_.StartError();
    ReleaseServerOverride = server_.BaseUrl();
  }
  void TearDown() override {
    ReleaseServerOverride = saved_server_;
    SetHttpTimeoutsForTesting({});
  }

  // Waits for the job's end and collects its message, as the page does each frame.
  static std::string AwaitMessage(Projects& projects) {
    while (projects.install_task.state.load() == Task::kRunning) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Reading the text also uses it up, so a test that needs the message twice has to keep the
    // returned string.
    return projects.InstallStatusText();
  }

  // Compares the end of each requested path with the name, so the folders before a file name don't
  // matter. The length is tested first because the subtraction is unsigned: a path of 5 characters
  // and a name of 8 would wrap round to a huge start position, and compare would throw.
  bool AskedFor(const std::string& name) const {
    for (const auto& request : server_.Requests()) {
      if (request.path.size() >= name.size() && request.path.compare(request.path.size() - name.size(), name.size(), name) == 0)
        return true;
    }
    return false;
  }

  const test::SecondPortFolderLock lock_;
  ReleaseServer server_;
  test::TempDir dir_;

 private:
  std::string saved_server_;
};

// Runs without the fixture, so it takes no folder lock and starts no server; it compares settings
// and paths and installs nothing. The checks before the restore are EXPECTs, since a failing
// ASSERT would return early and leave the changed override to later tests.
TEST(GorlathUpdaterConfigTest, TheSecondPortsOwnNamesAndFolders) {
  const std::string saved = ReleaseServerOverride;
  // With an override in place api_base would not show the public address expected below.
  ReleaseServerOverride.clear();
  UpdaterConfig config = GorlathUpdaterConfig();
  EXPECT_EQ(config.repo, "Quarrystone/gorlath-recompiled");
  EXPECT_EQ(config.current_version, "0.0.0");
  EXPECT_EQ(config.asset_glob, "gorlath-*-linux-x64.zip");
  EXPECT_EQ(config.game_folder, BaseDir() + "/games/gorlath");
  EXPECT_EQ(config.program_file, "gorlath");
  EXPECT_EQ(config.manifest_name, "gl-files.txt");
  EXPECT_EQ(config.retired_name, "gl-retired.txt");
  EXPECT_EQ(config.protected_paths,
            (std::vector<std::string>{"game", "gorlath.toml", "logs", "cache", "saves", "sounds"}));
  EXPECT_EQ(config.temp_dir, BaseDir() + "/cache/downloads/gorlath");
  EXPECT_EQ(config.api_base, "https://api.github.com");
  EXPECT_EQ(config.tag_prefix, "v");
  EXPECT_TRUE(config.beta_repo.empty());
  // A second call must see the new value, which shows that the override is read when the
  // configuration is made and not remembered from the first call.
  ReleaseServerOverride = "http://127.0.0.1:9";
  EXPECT_EQ(GorlathUpdaterConfig().api_base, "http://127.0.0.1:9");
  ReleaseServerOverride = saved;

  EXPECT_EQ(Projects::GorlathDir(), BaseDir() + "/games/gorlath");
  EXPECT_EQ(Projects::GorlathExePath(), BaseDir() + "/games/gorlath/gorlath");
}

TEST_F(ProjectsInstallTest, InstallsTheLinuxBuildAndSaysSoOnce) {
  // The last argument is the text of the program file inside the archive; the same text is
  // expected at GorlathExePath() after the install.
  const test::SecondPortRelease release = test::MakeSecondPortRelease(server_, dir_.path(), "1.2.0", "#!/bin/sh\n");
  server_.SetRoutes(release.routes);
  // What the port's own launcher keeps in its folder is never the release's to touch.
  WriteFile(Projects::GorlathDir() + "/gorlath.toml", "mine\n");
  // Both files fall under the configuration's protected_paths, one as a file entry and one beneath
  // the folder entry "saves". Their contents are compared again after the install.
  WriteFile(Projects::GorlathDir() + "/saves/slot1.sav", "progress");

  Projects projects(nullptr, false, "");
  // The folder already holds gorlath.toml and a save at this point, so its mere existence must not
  // count as an installed port.
  EXPECT_FALSE(Projects::IsGorlathInstalled());
  EXPECT_EQ(projects.InstallStatusText(), "");  // nothing ended yet
  projects.StartGorlathInstall();
  // The state has to be kRunning by the time the start returns; otherwise AwaitMessage would leave
  // its loop at once and collect nothing.
  ASSERT_EQ(projects.install_task.state.load(), Task::kRunning);
  // rfind with start position 0 can match at the very beginning alone, so this tests how the
  // status begins and leaves the rest of the line open.
  EXPECT_EQ(projects.install_task.Status().rfind("Downloading Gorlath Diroduredi", 0), 0u);
  projects.StartGorlathInstall();  // while it runs: nothing

  EXPECT_EQ(AwaitMessage(projects),
            "Gorlath Diroduredi 1.2.0 is installed. Its own launcher asks for your disc when it first starts.");
  EXPECT_FALSE(projects.install_failed);
  EXPECT_EQ(projects.InstallStatusText(), "");  // given once
  EXPECT_TRUE(Projects::IsGorlathInstalled());
  EXPECT_EQ(ReadFile(Projects::GorlathExePath()), "#!/bin/sh\n");
  EXPECT_EQ(ReadFile(Projects::GorlathDir() + "/shaders/main.glsl"), "shaders of 1.2.0\n");
  EXPECT_NE(ReadFile(Projects::GorlathDir() + "/gl-files.txt").find("version 1.2.0"), std::string::npos);
  EXPECT_EQ(ReadFile(Projects::GorlathDir() + "/gorlath.toml"), "mine\n");
  EXPECT_EQ(ReadFile(Projects::GorlathDir() + "/saves/slot1.sav"), "progress");
  // The two names separate the right choice from a lucky result: the Linux archive was requested,
  // and the decoy in the same release was not.
  EXPECT_TRUE(AskedFor(release.asset_name));
  EXPECT_FALSE(AskedFor(release.decoy_name));
}

// One Projects object goes through all the runs, so each start must work after a failed one. The
// final cancelled run also shows that install_failed is cleared again, because the case before it
// left it true.
TEST_F(ProjectsInstallTest, FailuresAreErrorsAndTheJobCanRunAgain) {
  struct Case {
    const char* what;
    std::vector<Route> routes;
    std::string message;
  };
  // In the second case a release exists, but its asset doesn't fit "gorlath-*-linux-x64.zip", so
  // it ends with the same message as an empty list. A refused request gets a different message,
  // since nothing is known about the releases then.
  const Case cases[] = {
      {"no release at all", {Route::Body(test::kSecondPortReleasesPath, "[]")},
       "No release of Gorlath Diroduredi was found."},
      {"only another platform's build",
       {Route::Body(test::kSecondPortReleasesPath,
                    R"([{"tag_name":"v1.0.0","draft":false,"prerelease":false,"assets":[)"
                    R"({"name":"gorlath-1.0.0-windows-x64.zip","browser_download_url":"http://127.0.0.1:9/w.zip"}]}])")},
       "No release of Gorlath Diroduredi was found."},
      {"the service refuses", {Route::Status(test::kSecondPortReleasesPath, 500, "busy")},
       "Could not check for updates. Check your internet connection and try again."},
  };
  Projects projects(nullptr, false, "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server_.SetRoutes(c.routes);
    projects.StartGorlathInstall();
    EXPECT_EQ(AwaitMessage(projects), c.message);
    EXPECT_TRUE(projects.install_failed);
    EXPECT_FALSE(Projects::IsGorlathInstalled());
  }

  // A cancelled job says so, and is no error.
  Route stalled;
  stalled.path = test::kSecondPortReleasesPath;
  // Withholding the headers keeps the job waiting, so the cancel below arrives while the request
  // is open. With a prompt answer the job could end in some other way first.
  stalled.stall_headers = true;
  stalled.stall_seconds = 30;
  server_.SetRoutes({stalled});
  projects.StartGorlathInstall();
  projects.install_task.cancel.store(true);
  EXPECT_EQ(AwaitMessage(projects), "Cancelled.");
  EXPECT_FALSE(projects.install_failed);
}

}  // namespace
}  // namespace qst::hub
