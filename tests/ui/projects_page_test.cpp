// The projects page on the headless dash, with the build's catalogue: the grid's focus by keys and mouse, the
// texts and the first button by the second port's state, what A and Y open, B back to the projects card, and the
// install's message shown once. Tests that depend on whether the second port is installed hold its folder's lock.
#include "ui/projects_page.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <vector>

#include "core/sounds.h"
#include "support/recording_opener.h"
#include "support/second_port_folder.h"
#include "ui/home_screen.h"
#include "ui/screen_test_app.h"
#include "update/projects.h"

namespace qst::hub {
namespace {

using dash::NavAction;
using dash::PressNav;

// An install job held running until the test lets it end with its answer.
class HeldInstall {
 public:
  explicit HeldInstall(Projects& projects) : projects_(projects) {
    std::shared_future<std::string> answer = answer_.get_future().share();
    projects.install_task.Start("Downloading Gorlath Diroduredi", [answer](Task&) { return answer.get(); });
    projects.install_task.total = 4;
    projects.install_task.done = 1;
  }
  ~HeldInstall() { End(""); }
  HeldInstall(const HeldInstall&) = delete;
  HeldInstall& operator=(const HeldInstall&) = delete;

  // Lets the job end with `result` (empty: success) and waits until it has.
  void End(const std::string& result) {
    if (ended_) return;
    ended_ = true;
    answer_.set_value(result);
    while (projects_.install_task.state.load() == Task::kRunning) std::this_thread::yield();
  }

 private:
  Projects& projects_;
  std::promise<std::string> answer_;
  bool ended_ = false;
};

class ProjectsPageTest : public test::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    ResetProjectsPageState();
  }
  void TearDown() override {
    ResetProjectsPageState();
    ScreenTest::TearDown();
  }

  // The App on the page, with a projects back end that has not run: every row still loading.
  App& MakePageApp() {
    App& app = MakeApp();
    app.projects = std::make_unique<Projects>(nullptr, false, "");
    app.OpenProjects();
    return app;
  }
  void Draw(App& app) {
    Frame([&] { DrawProjectsPage(app); });
  }
  void Press(App& app, NavAction action) {
    PressNav(action);
    Draw(app);
  }
  static int Focus() { return GetProjectsPageState().projects_focus; }
  // A tile's centre: 216 x 100.96 units from (556, 150), 230 and 114.96 apart.
  static ImVec2 TileCentre(int i) {
    return ImVec2(556.0f + 230.0f * static_cast<float>(i % 3) + 108.0f,
                  150.0f + 114.95652f * static_cast<float>(i / 3) + 50.0f);
  }
  static void InstallSecondPort() {
    test::WriteFile(Projects::GorlathExePath(), "#!/bin/sh\n");
    ::chmod(Projects::GorlathExePath().c_str(), 0755);
  }
};

TEST_F(ProjectsPageTest, TheGridFocus) {
  struct Case {
    int m;
    int from;
    NavAction action;
    int to;
  };
  const Case cases[] = {
      {9, 0, dash::NavLeft, 0},  {9, 0, dash::NavRight, 1}, {9, 2, dash::NavRight, 2},  // the last column
      {9, 3, dash::NavLeft, 3},  {9, 4, dash::NavUp, 1},    {9, 2, dash::NavUp, 2},
      {9, 5, dash::NavDown, 8},  {9, 6, dash::NavDown, 6},  {9, 0, dash::NavLB, 8},     // LB on the first: the last
      {9, 8, dash::NavRB, 0},    {9, 4, dash::NavRB, 5},    {9, 4, dash::NavLB, 3},
      {8, 7, dash::NavRight, 7},  // the end of a row that is not full
      {8, 5, dash::NavDown, 5},   // nothing below
      {8, 4, dash::NavDown, 7},  {1, 0, dash::NavRB, 0},    {1, 0, dash::NavDown, 0},
      {16, 12, dash::NavDown, 15}, {16, 15, dash::NavRight, 15},
  };
  for (const Case& c : cases) {
    const bool l = c.action == dash::NavLeft, r = c.action == dash::NavRight, u = c.action == dash::NavUp,
               d = c.action == dash::NavDown, lb = c.action == dash::NavLB, rb = c.action == dash::NavRB;
    EXPECT_EQ(MoveProjectsFocus(c.from, c.m, l, r, u, d, lb, rb), c.to)
        << c.m << " rows, from " << c.from << " action " << c.action;
  }

  // On the page, with the build's nine rows; the focus survives leaving and coming back.
  App& app = MakePageApp();
  Press(app, dash::NavDown);
  Press(app, dash::NavRight);
  Press(app, dash::NavRight);
  Press(app, dash::NavRight);
  EXPECT_EQ(Focus(), 5);
  Press(app, dash::NavB);
  app.OpenProjects();
  Draw(app);
  EXPECT_EQ(Focus(), 5);
}

TEST_F(ProjectsPageTest, TheRowsTexts) {
  ProjectInfo info;
  EXPECT_EQ(ProjectDescriptionText(info), "Loading...");
  info.failed = true;
  EXPECT_EQ(ProjectDescriptionText(info), "Could not reach GitHub. Check your internet connection.");
  info.description = "A port.";
  EXPECT_EQ(ProjectDescriptionText(info), "A port.");

  struct Case {
    int stars;
    const char* updated;
    bool installable;
    const char* line;
  };
  const Case cases[] = {
      {1, "7 Mar 2025", false, "1 star  \xC2\xB7  Updated 7 Mar 2025"},
      {0, "", false, "0 stars"},
      {1234, "7 Mar 2025", true, "1234 stars  \xC2\xB7  Updated 7 Mar 2025  \xC2\xB7  Stable channel"},
      {-1, "", true, "Stable channel"},
      {-1, "", false, ""},
      {-1, "1 Jan 2024", false, "Updated 1 Jan 2024"},
  };
  for (const Case& c : cases) EXPECT_EQ(ProjectFactsLine(c.stars, c.updated, c.installable), c.line) << c.line;

  EXPECT_EQ(RepositoryAddressText(GetHubConfig().projects[0]), "github.com/Quarrystone/gorlath-recompiled");
}

TEST_F(ProjectsPageTest, AnOrdinaryRowOpensItsReleasesAndItsRepository) {
  App& app = MakePageApp();
  test::RecordingOpener opener;
  Press(app, dash::NavRight);
  EXPECT_EQ(ProjectButtonLabel(app, GetHubConfig().projects[1]), "Download page");
  // Each opener runs on its own, so the second is pressed only once the first has arrived.
  Press(app, dash::NavA);
  EXPECT_EQ(opener.AwaitOpened(1), std::vector<std::string>{
                                       "https://github.com/Quarrystone/quillmoor-castle-recompiled/releases/latest"});
  Press(app, dash::NavY);
  EXPECT_EQ(opener.AwaitOpened(2),
            (std::vector<std::string>{"https://github.com/Quarrystone/quillmoor-castle-recompiled/releases/latest",
                                      "https://github.com/Quarrystone/quillmoor-castle-recompiled"}));
  EXPECT_EQ(app.view, View::Projects);
  EXPECT_EQ(app.projects->install_task.state.load(), Task::kIdle);
}

TEST_F(ProjectsPageTest, TheSecondPortsButtonByItsState) {
  const test::SecondPortFolderLock lock;
  App& app = MakePageApp();
  const ProjectEntry& row = GetHubConfig().projects[0];
  ASSERT_TRUE(row.installable);
  EXPECT_EQ(ProjectButtonLabel(app, row), "Download");
  {
    HeldInstall install(*app.projects);
    EXPECT_EQ(ProjectButtonLabel(app, row), "Please wait");
    // A while it installs does nothing: the same job runs on, and nothing else starts.
    Press(app, dash::NavA);
    EXPECT_EQ(app.projects->install_task.Status(), "Downloading Gorlath Diroduredi");
    EXPECT_FALSE(app.game_process);
    InstallSecondPort();
    EXPECT_EQ(ProjectButtonLabel(app, row), "Please wait");
  }
  EXPECT_EQ(ProjectButtonLabel(app, row), "Play");
  app.running_game = kSecondPortGame;
  EXPECT_EQ(ProjectButtonLabel(app, row), "Playing");
  app.running_game = -1;
}

TEST_F(ProjectsPageTest, TheInstallsMessageIsShownOnceAsANotice) {
  App& app = MakePageApp();
  struct Case {
    const char* result;
    const char* toast;
    bool error;
  };
  const Case cases[] = {
      {"Could not reach the server. Check your internet connection and try again.",
       "Could not reach the server. Check your internet connection and try again.", true},
      {"", "Gorlath Diroduredi  is installed. Its own launcher asks for your disc when it first starts.", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.toast);
    dash::GetToast() = dash::Toast{};
    {
      HeldInstall install(*app.projects);
      Draw(app);
      EXPECT_EQ(dash::GetToast().text, "");
      install.End(c.result);
    }
    Draw(app);
    EXPECT_EQ(dash::GetToast().text, c.toast);
    EXPECT_EQ(dash::GetToast().error, c.error);
    EXPECT_EQ(app.projects->install_failed, c.error);
    dash::GetToast() = dash::Toast{};
    Draw(app);
    EXPECT_EQ(dash::GetToast().text, "");  // once
  }
}

TEST_F(ProjectsPageTest, BGoesHomeToTheProjectsCard) {
  App& app = MakePageApp();
  Press(app, dash::NavRB);
  Press(app, dash::NavB);
  EXPECT_EQ(app.view, View::Home);
  EXPECT_EQ(GetHomeState().home_focus, GameCount());
  EXPECT_EQ(GetHomeState().card_focus, GameCount());

  // And from the home screen, the projects card opens the page again.
  Frame([&] { DrawHome(app); });
  PressNav(dash::NavA);
  Frame([&] { DrawHome(app); });
  EXPECT_EQ(app.view, View::Projects);
}

TEST_F(ProjectsPageTest, TheMouseSelectsTilesAndOpensNothing) {
  App& app = MakePageApp();
  test::RecordingOpener opener;
  Draw(app);
  MouseTo(300.0f, 690.0f);
  Draw(app);
  // Moving onto a tile focuses it with the move sound.
  MouseTo(TileCentre(4).x, TileCentre(4).y);
  Draw(app);
  EXPECT_EQ(Focus(), 4);
  EXPECT_EQ(SoundsInFrame(ImGui::GetFrameCount()), std::vector<int>{kSoundMove});
  // A resting mouse leaves the focus to the keys; a click only selects, with the activate sound.
  Press(app, dash::NavRight);
  EXPECT_EQ(Focus(), 5);
  Click(TileCentre(4).x, TileCentre(4).y);
  Draw(app);
  EXPECT_EQ(Focus(), 4);
  EXPECT_EQ(SoundsInFrame(ImGui::GetFrameCount()), std::vector<int>{kSoundActivate});
  EXPECT_EQ(app.view, View::Projects);
  EXPECT_EQ(app.projects->install_task.state.load(), Task::kIdle);
  Press(app, dash::NavY);  // proves the opener works: the first thing it sees is Y's page, not a click's
  EXPECT_EQ(opener.AwaitOpened(1),
            std::vector<std::string>{"https://github.com/Quarrystone/hexwood-rally-recompiled"});
}

TEST_F(ProjectsPageTest, TilesEaseOnlyWithManyFrames) {
  App& app = MakePageApp();
  std::vector<float>& weights = GetProjectsPageState().tile_weights;
  Draw(app);
  ASSERT_EQ(weights.size(), GetHubConfig().projects.size());
  EXPECT_EQ(weights[0], 1.0f);  // the default 45 frames: the tiles jump
  Press(app, dash::NavRight);
  EXPECT_EQ(weights[0], 0.0f);
  EXPECT_EQ(weights[1], 1.0f);

  app.options.frames = 60;
  Press(app, dash::NavRight);
  EXPECT_GT(weights[2], 0.0f);
  EXPECT_LT(weights[2], 1.0f);
  EXPECT_GT(weights[1], 0.0f);
  Frames(120, [&] { DrawProjectsPage(app); });
  EXPECT_NEAR(weights[2], 1.0f, 1e-3);
  EXPECT_NEAR(weights[1], 0.0f, 1e-3);
}

TEST_F(ProjectsPageTest, AnEmptyCatalogueStillLeadsBack) {
  GetHubConfig().projects.clear();
  App& app = MakePageApp();
  Draw(app);
  Press(app, dash::NavA);
  Press(app, dash::NavB);
  EXPECT_EQ(app.view, View::Home);
}

}  // namespace
}  // namespace qst::hub
