/*
 * Checks the game page by feeding it key presses and mouse input, drawing one frame at a time and
 * reading the state left behind. A press or click is only queued; the next drawn frame acts on it,
 * so expectations come after a Draw. Focus lives in shared page state and the rest in the App: the
 * view, the game, install states and jobs. Tests set install states by hand after opening the
 * page, which picks the main button's action without any files.
 */
#include "ui/game_page.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/sounds.h"
#include "install/game_jobs.h"
#include "ui/home_screen_sources.h"
#include "ui/screen_job.h"
#include "ui/screen_test_app.h"
#include "install/install_state.h"

namespace qst::hub {
namespace {

using dash::NavAction;
using dash::PressNav;

class GamePageTest : public test::ScreenTest {
 protected:
  // Reads app.game when the frame runs, so a draw after LB or RB shows the game switched to.
  void Draw(App& app) {
    Frame([&] { DrawGamePage(app, app.game); });
  }
  void Press(App& app, NavAction action) {
    PressNav(action);
    Draw(app);
  }
  // Numbers the grid row by row: buttons 0 to 2, cards 3 to 5. Row 1, column 2 gives 1 * 3 + 2 =
  // 5.
  static int FocusedItem() {
    return GetGamePageFocus().page_row * 3 + GetGamePageFocus().page_column;
  }

  // Where the items stand on a 1280 x 720 display for a game without a logo: the buttons from (48, 168), 48
  // high and 14 apart; the cards from 452 to 642, the first 1.1 times as wide as the others, 14 apart.
  ImVec2 ItemCentre(App& app, int item) {
    if (item >= 3) {
      // The 96 is a 48 margin on each side and the 28 two gaps, leaving 1156 for shares of 1.1, 1
      // and 1. The lefts come to 48, about 472 and about 859.
      const float w = 1280.0f - 96.0f - 28.0f;
      const float lefts[] = {48.0f, 48.0f + w * 1.1f / 3.1f + 14.0f, 48.0f + w * 2.1f / 3.1f + 28.0f};
      // A point 40 inside the card's left edge, not its true centre; 547 is halfway between 452
      // and 642.
      return ImVec2(lefts[item - 3] + 40.0f, 547.0f);
    }
    float widths[3] = {};
    // The labels must match those the page draws, or the points miss their buttons. This costs a
    // frame in which the page itself isn't drawn.
    Frame([&] {
      widths[0] = dash::ButtonWidth(PrimaryButtonLabel(app, app.game).c_str(), false);
      widths[1] = dash::ButtonWidth("Settings", false);
      widths[2] = dash::ButtonWidth("Saves and install", false);
    });
    float x = 48.0f;
    for (int i = 0; i < item; ++i) x += widths[i] + 14.0f;
    return ImVec2(x + widths[item] / 2.0f, 192.0f);
  }
};

TEST_F(GamePageTest, TheFocusGrid) {
  App& app = MakeApp();
  app.OpenGamePage(0);
  struct Step {
    NavAction action;
    int item;
  };
  // Each step starts where the last one ended, so the order matters. The edges hold the focus, and
  // up or down keeps the column: 5 goes up to 2 and back down to 5.
  const Step steps[] = {
      {dash::NavLeft, 0},  {dash::NavUp, 0},    {dash::NavDown, 3}, {dash::NavRight, 4}, {dash::NavRight, 5},
      {dash::NavRight, 5}, {dash::NavUp, 2},    {dash::NavDown, 5}, {dash::NavLeft, 4},  {dash::NavLeft, 3},
      {dash::NavLeft, 3},  {dash::NavDown, 3},  {dash::NavUp, 0},
  };
  for (const Step& s : steps) {
    Press(app, s.action);
    EXPECT_EQ(FocusedItem(), s.item) << s.action;
  }
}

TEST_F(GamePageTest, ItemsOpenTheirPages) {
  App& app = MakeApp(1, true);  // game 1 is a PlayStation game
  struct Case {
    int game;
    int item;
    View view;
  };
  const Case cases[] = {
      {0, 0, View::Install},  // the main action of a game whose data is missing
      {0, 1, View::GameSettings}, {0, 2, View::GameSettings}, {0, 3, View::GameSettings},
      {0, 5, View::GameSettings}, {1, 3, View::GameSettings}, {1, 5, View::GameSettings},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "game " << c.game << " item " << c.item);
    app.OpenGamePage(c.game);
    app.install_states[c.game] = kNeedsGameData;
    // Set after OpenGamePage, which puts the focus back on the main button. Item 5 becomes row 1,
    // column 2, the reverse of FocusedItem.
    GetGamePageFocus() = GamePageFocus{c.item / 3, c.item % 3};
    Press(app, dash::NavA);
    EXPECT_EQ(app.view, c.view);
    EXPECT_EQ(app.game, c.game);
  }
}

TEST_F(GamePageTest, BGoesHomeWithTheGamesCardFocused) {
  App& app = MakeApp(1);
  app.OpenGamePage(1);
  Press(app, dash::NavB);
  EXPECT_EQ(app.view, View::Home);
  EXPECT_EQ(GetHomeState().home_focus, 1);
}

// MakeApp(2) gives three games, 0 to 2, so LB from 0 wraps to 2 and RB from 2 wraps to 0.
TEST_F(GamePageTest, LBAndRBSwitchGamesRoundTheList) {
  App& app = MakeApp(2);
  app.OpenGamePage(0);
  Press(app, dash::NavLB);
  EXPECT_EQ(app.game, 2);
  Press(app, dash::NavRB);
  EXPECT_EQ(app.game, 0);
  Press(app, dash::NavRB);
  EXPECT_EQ(app.game, 1);
  EXPECT_EQ(app.view, View::GamePage);
}

// The round trip ends on the same game, so only the focus going from 4 back to 0 shows that the
// page was reopened.
TEST_F(GamePageTest, WithOneGameLBAndRBReopenThePageOnTheMainButton) {
  App& app = MakeApp();
  app.OpenGamePage(0);
  Press(app, dash::NavDown);
  Press(app, dash::NavRight);
  EXPECT_EQ(FocusedItem(), 4);
  Press(app, dash::NavRB);
  EXPECT_EQ(app.game, 0);
  EXPECT_EQ(app.view, View::GamePage);
  EXPECT_EQ(FocusedItem(), 0);
}

TEST_F(GamePageTest, StartRunsTheMainActionEvenFromACard) {
  App& app = MakeApp();
  app.OpenGamePage(0);
  app.install_states[0] = kNeedsGameData;  // the main action opens the install screen
  Press(app, dash::NavDown);
  PressNav(dash::NavA);  // would open the achievements
  // Both presses wait for the same frame. The resulting view tells which one acted: Install for
  // Start, GameSettings for A on the card.
  PressNav(dash::NavStart);
  Draw(app);
  EXPECT_EQ(app.view, View::Install);
}

TEST_F(GamePageTest, AWinsOverAClickAndOnlyOneItemActs) {
  App& app = MakeApp();
  app.OpenGamePage(0);
  app.install_states[0] = kNeedsGameData;  // the main action opens the install screen
  const ImVec2 settings = ItemCentre(app, 1);
  // Rests the mouse away from the items for a frame first, so that the next position counts as a
  // move and takes the focus.
  MouseTo(640.0f, 400.0f);
  Draw(app);
  MouseTo(settings.x, settings.y);
  Draw(app);
  EXPECT_EQ(FocusedItem(), 1);
  // Moves the focus to the main button while the mouse stays over Settings, so A and the click aim
  // at different items.
  Press(app, dash::NavLeft);
  // A on the main button and a click on Settings in one frame: A wins, and nothing else acts.
  PressNav(dash::NavA);
  Click(settings.x, settings.y);
  // Starts as true so that the check below fails unless the frame really ran and the claim was
  // refused.
  bool claimed_again = true;
  Frame([&] {
    DrawGamePage(app, 0);
    // The page has already used this frame's one activation, so a further claim must fail.
    claimed_again = dash::ClaimActivation();
  });
  EXPECT_EQ(app.view, View::Install);
  EXPECT_FALSE(claimed_again);
}

TEST_F(GamePageTest, TheMouseFocusesItemsAndAClickOpensThem) {
  App& app = MakeApp();
  app.OpenGamePage(0);
  Draw(app);
  MouseTo(640.0f, 400.0f);
  Draw(app);
  const ImVec2 card = ItemCentre(app, 5);
  MouseTo(card.x, card.y);
  Draw(app);
  EXPECT_EQ(FocusedItem(), 5);
  // The frame count still names the frame just drawn, in which the hover moved the focus and
  // played exactly one sound.
  EXPECT_EQ(SoundsInFrame(ImGui::GetFrameCount()), std::vector<int>{kSoundMove});
  Press(app, dash::NavLeft);
  Draw(app);
  EXPECT_EQ(FocusedItem(), 4);  // a resting mouse leaves the focus to the keys
  Click(card.x, card.y);
  Draw(app);
  EXPECT_EQ(app.view, View::GameSettings);
}

TEST_F(GamePageTest, XCancelsARunningDownloadButNotAnInstall) {
  App& app = MakeApp();
  app.OpenGamePage(0);
  GameJobs& jobs = app.games[0]->jobs;
  {
    // The job counts as running until the block ends; the next block needs the same jobs free
    // again.
    test::HeldJob job(jobs, kJobInstall, "Checking the disc image");
    Press(app, dash::NavX);
    EXPECT_FALSE(jobs.task.cancel.load());
  }
  {
    test::HeldJob job(jobs, kJobDownload, "Downloading Tobble Skidorama", 3, 10);
    Draw(app);
    Press(app, dash::NavX);
    EXPECT_TRUE(jobs.task.cancel.load());
  }
  // Nothing runs: X does nothing at all.
  Press(app, dash::NavX);
  EXPECT_EQ(app.view, View::GamePage);
}

TEST_F(GamePageTest, TheMainButtonsLabel) {
  App& app = MakeApp();
  struct Case {
    int state;
    int running_game;
    bool job;
    const char* label;
  };
  // A running job outranks a running game: with both, the label is "Please wait". A running game
  // other than 0 leaves "Play".
  const Case cases[] = {
      {kNotInstalled, -1, false, "Download"}, {kNeedsGameData, -1, false, "Play"},
      {kReadyToPlay, -1, false, "Play"},      {kReadyToPlay, 0, false, "Playing"},
      {kReadyToPlay, 100, false, "Play"},     {kReadyToPlay, 0, true, "Please wait"},
      {kNotInstalled, -1, true, "Please wait"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    app.install_states[0] = c.state;
    app.running_game = c.running_game;
    // Destroyed at the end of each pass, so a held job can't leak into the next case.
    std::optional<test::HeldJob> job;
    if (c.job) job.emplace(app.games[0]->jobs, kJobDownload, "Downloading");
    EXPECT_EQ(PrimaryButtonLabel(app, 0), c.label);
    Draw(app);
  }
}

TEST_F(GamePageTest, TheStatusLine) {
  App& app = MakeApp();
  // The escaped bytes are a middle dot in UTF-8.
  const std::string asks = "  \xC2\xB7  Play asks for your ";
  struct Case {
    int state;
    int source_kind;
    const char* version;
    std::string text;
  };
  const Case cases[] = {
      {kNotInstalled, 0, nullptr, "Not on this PC yet. Download gets the newest version."},
      {kNeedsGameData, 0, nullptr, "Ready" + asks + "disc image the first time"},
      {kNeedsGameData, 1, "2.0.1", "Version 2.0.1" + asks + "copy of the game the first time"},
      {kNeedsGameData, 2, "2.0.1", "Version 2.0.1" + asks + "disc image the first time"},
      {kReadyToPlay, 2, nullptr, "Installed"},
      {kReadyToPlay, 2, "2.0.1", "Installed  \xC2\xB7  Version 2.0.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A null version stands for none known; the line then says "Ready" or "Installed" without a
    // number.
    SetInstalledVersion(0, c.version);
    app.install_states[0] = c.state;
    GetHubConfig().games[0].source_kind = c.source_kind;
    const GameStatusLine line = GamePageStatus(app, 0);
    EXPECT_EQ(line.text, c.text);
    EXPECT_FALSE(line.running || line.error);
    Draw(app);
  }

  // The loop leaves the game ready to play with a version, so these checks also show that an
  // error, and then a running job, replaces the install text.
  GameJobs& jobs = app.games[0]->jobs;
  jobs.error = true;
  jobs.message = "No release is out yet.";
  EXPECT_TRUE(GamePageStatus(app, 0).error);
  EXPECT_EQ(GamePageStatus(app, 0).text, "No release is out yet.");
  // 1 of 4 done is shown as 25%.
  test::HeldJob job(jobs, kJobDownload, "Downloading Tobble Skidorama", 1, 4);
  const GameStatusLine running = GamePageStatus(app, 0);
  EXPECT_TRUE(running.running);
  EXPECT_EQ(running.text, "Downloading Tobble Skidorama  25%");
  Draw(app);
}

TEST_F(GamePageTest, TheReleasesPage) {
  EXPECT_EQ(ReleasesPageAddress(), "https://github.com/" + GetHubConfig().repo + "/releases");
}

// Has no expectations of its own: it passes if each frame draws. The presses carry the focus along
// the cards, through 3, 4 and 5, as the state changes.
TEST_F(GamePageTest, CardsDrawInEveryState) {
  App& app = MakeApp(1, true);
  for (int game = 0; game < 2; ++game) {
    app.OpenGamePage(game);
    for (int state : {kNotInstalled, kNeedsGameData, kReadyToPlay}) {
      app.install_states[game] = state;
      Press(app, dash::NavDown);
      Press(app, dash::NavRight);
    }
  }
  // The loop ends with game 1 open, so the job is held there for the last draw to show it.
  test::HeldJob saves(app.games[1]->jobs, kJobDownload, "Downloading", 1, 2);
  Draw(app);
}

}  // namespace
}  // namespace qst::hub
