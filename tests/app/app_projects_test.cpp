// The projects page's road to the second port on an App of the test's own: A downloads and installs it from its
// releases on the loopback release server, its message is shown once, and A then starts the installed program,
// here a shell script that notes how it was started. The second port's folder is shared by every test program, so
// the test holds its lock.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "core/text_file_settings.h"
#include "support/release_server.h"
#include "support/second_port_folder.h"
#include "support/second_port_release.h"
#include "support/temp_dir.h"
#include "ui/dash.h"
#include "ui/nav.h"
#include "ui/projects_page.h"
#include "ui/screen_test_app.h"
#include "update/http_client.h"
#include "update/projects.h"

namespace qst::hub {
namespace {

using test::ReadFile;

class AppProjectsTest : public test::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    ResetProjectsPageState();
    InitHttp();
    saved_server_ = ReleaseServerOverride;
  }
  void TearDown() override {
    ReleaseServerOverride = saved_server_;
    ResetProjectsPageState();
    ScreenTest::TearDown();
  }

  void Press(App& app, dash::NavAction action) {
    dash::PressNav(action);
    Frame([&] { DrawProjectsPage(app); });
  }

 private:
  std::string saved_server_;
};

TEST_F(AppProjectsTest, ThePageInstallsTheSecondPortFromItsReleasesAndStartsIt) {
  const test::SecondPortFolderLock lock;
  test::ReleaseServer server;
  ASSERT_TRUE(server.Started()) << server.StartError();
  const std::string record = folder_ / "port-run";
  const std::string program = "#!/bin/sh\n"
                              "out=" + test::ShellQuoted(record) + "\n"
                              "mkdir -p \"$out\"\n"
                              "printf '%s\\n' \"$#\" > \"$out/count.txt\"\n"
                              "pwd > \"$out/cwd.txt\"\n";
  const test::SecondPortRelease release = test::MakeSecondPortRelease(server, folder_ / "release", "2.3.0", program);
  server.SetRoutes(release.routes);
  ReleaseServerOverride = server.BaseUrl();

  App& app = MakeApp();
  app.settings = std::make_unique<TextFileSettings>(folder_ / "launcher.txt");
  app.projects = std::make_unique<Projects>(nullptr, false, server.BaseUrl());
  app.OpenProjects();
  const ProjectEntry& row = GetHubConfig().projects[0];
  ASSERT_TRUE(row.installable);
  EXPECT_EQ(ProjectButtonLabel(app, row), "Download");

  // A: the install runs; the page says so until it ends, and then shows its message once.
  Press(app, dash::NavA);
  EXPECT_EQ(ProjectButtonLabel(app, row), "Please wait");
  while (app.projects->install_task.state.load() == Task::kRunning) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  Frame([&] { DrawProjectsPage(app); });
  EXPECT_EQ(dash::GetToast().text,
            "Gorlath Diroduredi 2.3.0 is installed. Its own launcher asks for your disc when it first starts.");
  EXPECT_FALSE(dash::GetToast().error);
  EXPECT_EQ(ReadFile(Projects::GorlathExePath()), program);
  struct stat st {};
  ASSERT_EQ(::stat(Projects::GorlathExePath().c_str(), &st), 0);
  EXPECT_NE(st.st_mode & S_IXUSR, 0u);  // the program file is executable
  for (const auto& request : server.Requests()) EXPECT_EQ(request.path.find("windows"), std::string::npos);
  EXPECT_EQ(ProjectButtonLabel(app, row), "Play");

  // A again: the installed port starts in its folder, with no arguments, as the second port.
  Press(app, dash::NavA);
  ASSERT_TRUE(app.game_process);
  EXPECT_EQ(app.running_game, kSecondPortGame);
  EXPECT_EQ(ProjectButtonLabel(app, row), "Playing");
  Press(app, dash::NavA);  // while it runs: one port at a time
  EXPECT_EQ(dash::GetToast().text, "A game is already running.");
  while (app.game_process) {
    app.WatchGameProcess();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(app.running_game, -1);
  EXPECT_EQ(test::OutputLines(ReadFile(record + "/count.txt")), std::vector<std::string>{"0"});
  EXPECT_EQ(test::OutputLines(ReadFile(record + "/cwd.txt")), std::vector<std::string>{Projects::GorlathDir()});
  EXPECT_EQ(ProjectButtonLabel(app, row), "Play");
}

}  // namespace
}  // namespace qst::hub
