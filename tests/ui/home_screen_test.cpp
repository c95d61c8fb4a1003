/*
 * Drives the home screen's row of tiles on a 1280 x 720 display and checks focus, views, toasts
 * and status texts. Some tests set the hub config and HomeState by hand and call BuildNavRows or
 * MoveHomeFocus directly; others send nav presses or mouse events and let a drawn frame act on
 * them; the rest compare the text functions with tables of App fields. The row is kept once it is
 * built, so a changed list of games, projects or addresses shows in it only after ResetHomeState.
 */
#include "ui/home_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/sounds.h"
#include "install/game_jobs.h"
#include "ui/screen_job.h"
#include "ui/screen_test_app.h"
#include "install/install_state.h"
#include "integration/community_link.h"
#include "platform/shell.h"
#include "ui/dash_toast.h"
#include "ui/home_screen_sources.h"

namespace qst::hub {
namespace {

using dash::NavAction;
using dash::PressNav;

class HomeScreenTest : public test::ScreenTest {
 protected:
  void Draw(App& app) {
    Frame([&] { DrawHome(app); });
  }
  // The press is made before the frame begins and used up by it, so each call is one step and the
  // checks after it see that frame's result.
  void Press(App& app, NavAction action) {
    PressNav(action);
    Draw(app);
  }
  // The centre of tile t on a 1280 x 720 display when tile 0 is focused and the tiles stand still: the first card
  // is 160 x 240 and the projects card 132 x 198; the round buttons are 104 square, 22 further on.
  static ImVec2 TileCentre(int t) {
    // From the left: the first card spans 48 to 208, the projects card 224 to 356 after a gap of
    // 16, and the Steam button 394 to 498, 16 + 22 further on. The other buttons follow 116 apart,
    // 104 wide with a gap of 12.
    const float xs[] = {128.0f, 290.0f, 446.0f, 562.0f, 678.0f, 794.0f};
    return ImVec2(xs[t], 600.0f);
  }
};

// A cleared art address drops the Steam tile, a cleared community address drops the community
// tile, and an empty project list drops the projects card; Settings and Exit stay in every case.
// Cards are the games plus the projects card, so two games and a catalogue make 3.
TEST_F(HomeScreenTest, BuildNavRowsByTheRecordsAddresses) {
  struct Case {
    bool steam, community, catalogue;
    int extra_games;
    std::vector<HomeRowKind> rows;
    int cards;
  };
  const Case cases[] = {
      {true, true, true, 0, {HomeGame, HomeProjectsCard, HomeSteam, HomeCommunity, HomeSettings, HomeExit}, 2},
      {false, false, true, 0, {HomeGame, HomeProjectsCard, HomeSettings, HomeExit}, 2},
      {true, false, true, 0, {HomeGame, HomeProjectsCard, HomeSteam, HomeSettings, HomeExit}, 2},
      {false, true, false, 0, {HomeGame, HomeCommunity, HomeSettings, HomeExit}, 1},
      {true, true, true, 1,
       {HomeGame, HomeGame, HomeProjectsCard, HomeSteam, HomeCommunity, HomeSettings, HomeExit}, 3},
  };
  // A copy, not a reference: each case starts from it, so addresses cleared and games added by the
  // case before do not carry over.
  const HubConfig build = GetHubConfig();
  ASSERT_FALSE(build.steam_art_base_url.empty());
  ASSERT_FALSE(build.community_url.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows.size());
    HubConfig& hub = GetHubConfig();
    hub = build;
    if (!c.steam) hub.steam_art_base_url.clear();
    if (!c.community) hub.community_url.clear();
    if (!c.catalogue) hub.projects.clear();
    for (int i = 0; i < c.extra_games; ++i) hub.games.push_back(hub.games[0]);
    // Without the reset BuildNavRows would keep the row of the previous case.
    ResetHomeState();
    BuildNavRows();
    const HomeState& home = GetHomeState();
    EXPECT_EQ(home.home_rows, c.rows);
    EXPECT_EQ(home.card_count, c.cards);
    std::vector<float> card_weights(c.cards, 0.0f), row_weights(c.rows.size(), 0.0f);
    // Tile 0 starts focused at full weight and the others at 0, so nothing eases in on the first
    // frame.
    card_weights[0] = row_weights[0] = 1.0f;
    EXPECT_EQ(home.card_weights, card_weights);
    EXPECT_EQ(home.row_weights, row_weights);
  }
}

// The config changes after the first build, yet neither a second BuildNavRows nor FocusHomeGame
// touches the row, so a tile's index keeps its meaning.
TEST_F(HomeScreenTest, TheTilesAreBuiltOnceARun) {
  BuildNavRows();
  const std::vector<HomeRowKind> rows = GetHomeState().home_rows;
  GetHubConfig().community_url.clear();
  GetHubConfig().projects.clear();
  BuildNavRows();
  FocusHomeGame(0);
  EXPECT_EQ(GetHomeState().home_rows, rows);
}

// home_focus indexes the whole row, card_focus just its cards. Left and Right stop at the ends; LB
// and RB wrap round the cards and treat a button as if it were the last card. With three cards, LB
// from tile 4 gives 2 - 1 = 1, and RB goes past 2 to 0.
TEST_F(HomeScreenTest, FocusArithmetic) {
  enum Move { Left, Right, LB, RB };
  struct Case {
    int extra_games;  // 0: game, projects, Steam, Discord, Settings, Exit; 1: two games first
    int focus, card;
    Move move;
    int expect_focus, expect_card;
  };
  const Case cases[] = {
      {0, 0, 0, Left, 0, 0},   // Left on the first tile does nothing
      {0, 5, 1, Right, 5, 1},  // Right on the last neither
      {0, 0, 0, Right, 1, 1},
      {0, 1, 1, Right, 2, 1},  // onto a button: the last card stays the one shown
      {0, 3, 1, Left, 2, 1},
      {0, 2, 1, Left, 1, 1},
      {0, 0, 0, LB, 1, 1},     // LB and RB go round the two cards
      {0, 1, 1, LB, 0, 0},
      {0, 0, 0, RB, 1, 1},
      {0, 1, 1, RB, 0, 0},
      {0, 3, 1, RB, 0, 0},     // from a button RB goes to the first card
      {0, 4, 1, LB, 0, 0},     // and LB to the card before the last
      {1, 4, 2, LB, 1, 1},
      {1, 6, 0, RB, 0, 0},
      {1, 2, 2, RB, 0, 0},
      {1, 0, 0, LB, 2, 2},
  };
  const HubConfig build = GetHubConfig();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.extra_games << " " << c.focus << " " << c.move);
    GetHubConfig() = build;
    for (int i = 0; i < c.extra_games; ++i) GetHubConfig().games.push_back(build.games[0]);
    ResetHomeState();
    BuildNavRows();
    HomeState& home = GetHomeState();
    // Set by hand, so a pair needs no walk to reach it. From tile 6 with card 0 shown RB gives 0,
    // not 1, which shows that it counts from the focus and not from the shown card.
    home.home_focus = c.focus;
    home.card_focus = c.card;
    MoveHomeFocus(c.move == Left, c.move == Right, c.move == LB, c.move == RB);
    EXPECT_EQ(home.home_focus, c.expect_focus);
    EXPECT_EQ(home.card_focus, c.expect_card);
  }
}

TEST_F(HomeScreenTest, FocusHomeGameAndTheProjectsCard) {
  MakeApp(1);
  FocusHomeGame(1);
  EXPECT_EQ(GetHomeState().home_focus, 1);
  EXPECT_EQ(GetHomeState().card_focus, 1);
  // Tile 2 exists but is the projects card: the index is checked against the games, and a miss
  // leaves the focus where it was.
  FocusHomeGame(2);  // no such game
  EXPECT_EQ(GetHomeState().home_focus, 1);
  FocusHomeProjectsCard();
  EXPECT_EQ(GetHomeState().home_focus, 2);
  EXPECT_EQ(GetHomeState().card_focus, 2);

  // The reset drops the built row, so the emptied project list counts, and it puts the focus back
  // on tile 0, where the refused call leaves it.
  ResetHomeState();
  GetHubConfig().projects.clear();
  FocusHomeProjectsCard();  // there is none
  EXPECT_EQ(GetHomeState().home_focus, 0);
}

TEST_F(HomeScreenTest, KeysWalkTheRowAndAOpensTheFocusedTile) {
  App& app = MakeApp();
  Draw(app);
  Press(app, dash::NavRight);
  Press(app, dash::NavRight);
  EXPECT_EQ(GetHomeState().home_focus, 2);
  EXPECT_EQ(GetHomeState().card_focus, 1);  // the projects card stays shown behind the buttons

  // The projects card and Steam do nothing yet; Settings opens the launcher's settings.
  Press(app, dash::NavA);
  EXPECT_EQ(app.view, View::Home);
  Press(app, dash::NavRight);
  Press(app, dash::NavRight);
  Press(app, dash::NavA);
  EXPECT_EQ(app.view, View::LauncherSettings);

  // The test keeps drawing the home screen itself, so it puts the view back by hand. The focus is
  // still on Settings, tile 4, and one Right reaches Exit.
  app.view = View::Home;
  Press(app, dash::NavRight);
  Press(app, dash::NavA);
  EXPECT_TRUE(app.quit);

  app.quit = false;
  Press(app, dash::NavRB);  // from a button to the first card
  Press(app, dash::NavA);
  EXPECT_EQ(app.view, View::GamePage);
  EXPECT_EQ(app.game, 0);
}

TEST_F(HomeScreenTest, TheMouseFocusesTilesItMovesOntoAndAClickOpensThem) {
  App& app = MakeApp();
  Draw(app);
  // The mouse first comes to rest off the tiles: a first position has nothing to move from, so the
  // move onto Settings after it is a real one.
  MouseTo(640.0f, 200.0f);
  Draw(app);
  // Onto the Settings tile: focus with the move sound.
  MouseTo(TileCentre(4).x, TileCentre(4).y);
  Draw(app);
  EXPECT_EQ(GetHomeState().home_focus, 4);
  // After the draw GetFrameCount still gives that frame's number, the one stamped on its sounds.
  // The list must hold the move sound and nothing else.
  EXPECT_EQ(SoundsInFrame(ImGui::GetFrameCount()), std::vector<int>{kSoundMove});
  // A resting mouse does not take the focus back from the keys.
  Press(app, dash::NavLeft);
  // A second frame with the mouse still over tile 4 and no new press: the focus has to stay on 3.
  Draw(app);
  EXPECT_EQ(GetHomeState().home_focus, 3);
  // A click on Exit focuses it and runs it.
  MouseTo(TileCentre(5).x, TileCentre(5).y);
  // Motion, press and release all reach the same frame, so a single draw both focuses Exit and
  // runs it.
  Click(TileCentre(5).x, TileCentre(5).y);
  Draw(app);
  EXPECT_EQ(GetHomeState().home_focus, 5);
  EXPECT_TRUE(app.quit);
}

TEST_F(HomeScreenTest, AClickAndAInOneFrameActOnce) {
  App& app = MakeApp();
  Draw(app);
  MouseTo(TileCentre(0).x, TileCentre(0).y);
  Draw(app);
  PressNav(dash::NavA);
  Click(TileCentre(0).x, TileCentre(0).y);
  // Starts true, so the check below also fails if the frame's callback never runs.
  bool claimed_again = true;
  Frame([&] {
    DrawHome(app);
    // Tried inside the same frame, after DrawHome, because activations are counted per frame.
    claimed_again = dash::ClaimActivation();
  });
  EXPECT_EQ(app.view, View::GamePage);
  EXPECT_FALSE(claimed_again);  // the frame's one activation is spent
}

TEST_F(HomeScreenTest, TheCommunityTileSaysWhenTheAddressCouldNotBeOpened) {
  App& app = MakeApp();
  Draw(app);
  for (int i = 0; i < 3; ++i) Press(app, dash::NavRight);
  ASSERT_EQ(GetHomeState().home_rows[GetHomeState().home_focus], HomeCommunity);
  const std::string& address = GetHubConfig().community_url;
  struct Case {
    const char* opener;  // what stands in for the desktop's opener
    bool toast;
  };
  // The first program does not exist, so starting it fails; the second runs and exits with
  // success. Emptying the toast before each press keeps the first case's text out of the second.
  for (const Case& c : {Case{"/nonexistent/qst-no-opener", true}, Case{"/bin/true", false}}) {
    SCOPED_TRACE(c.opener);
    dash::GetToast() = dash::Toast{};
    plat::SetShellOpenProgram(c.opener);
    Press(app, dash::NavA);
    plat::SetShellOpenProgram("");
    if (c.toast) {
      EXPECT_EQ(dash::GetToast().text, CommunityLinkFailedText(address));
      EXPECT_NE(dash::GetToast().text.find(address), std::string::npos);
      EXPECT_TRUE(dash::GetToast().error);
      // The error sound need only be among the frame's sounds, so others may play beside it.
      const std::vector<int> sounds = SoundsInFrame(ImGui::GetFrameCount());
      EXPECT_NE(std::find(sounds.begin(), sounds.end(), kSoundError), sounds.end());
    } else {
      EXPECT_EQ(dash::GetToast().text, "");
    }
  }
}

// The gear's x is 1280 - 48 - 11 = 1221. It is no tile of the row, and it opens although no
// earlier frame saw the mouse over it.
TEST_F(HomeScreenTest, TheGearOpensTheLauncherSettings) {
  App& app = MakeApp();
  Draw(app);
  // The gear stands 11 units left of the clock's right edge, 48 from the screen's right, 33 down.
  MouseTo(1221.0f, 33.0f);
  Click(1221.0f, 33.0f);
  Draw(app);
  EXPECT_EQ(app.view, View::LauncherSettings);
}

TEST_F(HomeScreenTest, TilesAndArtEaseOnlyWithManyFrames) {
  App& app = MakeApp();
  Draw(app);
  Press(app, dash::NavRight);
  EXPECT_FLOAT_EQ(GetHomeState().row_weights[1], 1.0f);  // the default of 45 frames: at once
  EXPECT_FLOAT_EQ(GetHomeState().card_weights[1], 1.0f);
  EXPECT_FLOAT_EQ(GetHomeState().row_weights[0], 0.0f);

  // The option decides whether weights ease, not the time step, which stays at 1/60 s. The first
  // step moves a tile's weight by 14/60 = 0.233 and a card's by 7/60 = 0.117, so cards ease at
  // half the tiles' rate.
  app.options.frames = 60;
  Press(app, dash::NavLeft);
  EXPECT_NEAR(GetHomeState().row_weights[0], 14.0f / 60.0f, 1e-4f);
  EXPECT_NEAR(GetHomeState().card_weights[0], 7.0f / 60.0f, 1e-4f);
  EXPECT_NEAR(GetHomeState().row_weights[1], 1.0f - 14.0f / 60.0f, 1e-4f);
  Frames(200, [&] { DrawHome(app); });
  EXPECT_NEAR(GetHomeState().row_weights[0], 1.0f, 1e-3f);
}

// A negative fraction gives no text at all. Others are rounded to the nearest whole, 40.4 to 40
// and 99.9 to 100, and begin with two spaces so that the result can follow a label directly.
TEST_F(HomeScreenTest, PercentText) {
  struct Case {
    float fraction;
    const char* text;
  };
  const Case cases[] = {{-1.0f, ""}, {0.0f, "  0%"}, {0.404f, "  40%"}, {0.999f, "  100%"}, {1.0f, "  100%"}};
  for (const Case& c : cases) EXPECT_EQ(PercentText(c.fraction), c.text) << c.fraction;
}

// Every case sets all three inputs on the one App, so nothing carries over. For kNeedsGameData,
// source_kind picks the words: 0 and 2 ask for a disc, 1 for a copy. running_game is compared with
// the card's own index, so 100 leaves card 0 blank.
TEST_F(HomeScreenTest, CardStatusByInstallState) {
  App& app = MakeApp();
  struct Case {
    int state;
    int source_kind;
    int running_game;
    const char* text;
  };
  const Case cases[] = {
      {kNotInstalled, 2, -1, "Not installed"},  {kNeedsGameData, 2, -1, "Needs your disc"},
      {kNeedsGameData, 0, -1, "Needs your disc"}, {kNeedsGameData, 1, -1, "Needs your copy"},
      {kReadyToPlay, 2, -1, ""},                  {kReadyToPlay, 2, 0, "Playing"},
      {kReadyToPlay, 2, 100, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    app.install_states[0] = c.state;
    app.running_game = c.running_game;
    GetHubConfig().games[0].source_kind = c.source_kind;
    EXPECT_EQ(GameStatusText(app, 0), c.text);
  }
}

TEST_F(HomeScreenTest, CardStatusWhileAJobRuns) {
  App& app = MakeApp();
  app.install_states[0] = kReadyToPlay;
  app.running_game = 0;  // a running job says more than the running game
  struct Case {
    int kind;
    long done, total;
    const char* text;
  };
  // The percentage is done / total: 40 / 100 gives 40% and 1 / 4 gives 25%. A total of 0 leaves it
  // out, as there is nothing to divide by, and kind 2 shows none even with 1 of 4 done.
  const Case cases[] = {
      {kJobDownload, 40, 100, "Downloading  40%"},
      {kJobDownload, 0, 0, "Downloading"},  // no size yet
      {kJobInstall, 1, 4, "Installing  25%"},
      {2, 1, 4, "Checking"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Lives for one pass of the loop, so each case has its own job. The card shows a short word
    // for the kind, not the job's label.
    test::HeldJob job(app.games[0]->jobs, c.kind, "Downloading Tobble", c.done, c.total);
    EXPECT_EQ(GameStatusText(app, 0), c.text);
  }
}

TEST_F(HomeScreenTest, TheLineUnderTheTitle) {
  App& app = MakeApp();
  // The bytes C2 B7 are the middle dot in UTF-8.
  const std::string ready = "Ready  \xC2\xB7  Play asks for your ";
  struct Case {
    int state;
    int source_kind;
    int running_game;
    const char* version;  // installed by the launcher, or nullptr
    std::string text;
  };
  // With 1.2.3 installed the version shows for a ready game, but not while game data is still
  // needed; there the line says what Play will ask for.
  const Case cases[] = {
      {kNotInstalled, 2, -1, nullptr, "Not on this PC yet"},
      {kNeedsGameData, 2, -1, nullptr, ready + "disc image the first time"},
      {kNeedsGameData, 1, -1, "1.2.3", ready + "copy of the game the first time"},
      {kReadyToPlay, 2, -1, nullptr, "Ready to play"},
      {kReadyToPlay, 2, 0, nullptr, "Playing now"},
      {kReadyToPlay, 2, -1, "1.2.3", "Ready to play  \xC2\xB7  Version 1.2.3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SetInstalledVersion(0, c.version);
    app.install_states[0] = c.state;
    app.running_game = c.running_game;
    GetHubConfig().games[0].source_kind = c.source_kind;
    const GameStatusLine line = HomeGameStatus(app, 0);
    EXPECT_EQ(line.text, c.text);
    // running speaks of a job, not of the game: it stays false even in the case that reads
    // "Playing now".
    EXPECT_FALSE(line.running);
    EXPECT_FALSE(line.error);
  }
}

TEST_F(HomeScreenTest, AFailedJobsMessageShowsUntilTheNextJobStarts) {
  App& app = MakeApp();
  app.install_states[0] = kReadyToPlay;
  GameJobs& jobs = app.games[0]->jobs;
  jobs.error = true;
  jobs.message = "The server answered 404.";
  GameStatusLine line = HomeGameStatus(app, 0);
  EXPECT_TRUE(line.error);
  EXPECT_EQ(line.text, "The server answered 404.");
  {
    // A running job comes before the earlier failure. Unlike the card, this line keeps the job's
    // full label, and 1 of 2 adds 50%.
    test::HeldJob job(jobs, kJobDownload, "Downloading Tobble Skidorama", 1, 2);
    line = HomeGameStatus(app, 0);
    EXPECT_TRUE(line.running);
    EXPECT_EQ(line.text, "Downloading Tobble Skidorama  50%");
    EXPECT_FLOAT_EQ(line.progress, 0.5f);
    Draw(app);  // the bar and the badge draw while it runs
  }
  // The job ended with the block; once the error flag is down too, the line goes back to the
  // install state.
  jobs.error = false;
  EXPECT_EQ(HomeGameStatus(app, 0).text, "Ready to play");
}

// The count follows the project list, so one entry less turns 9 into 8, and the sentence about
// installing goes once no entry is installable.
TEST_F(HomeScreenTest, TheProjectsBlurb) {
  EXPECT_EQ(ProjectsBlurb(), "9 more ports from Quarrystone. Gorlath Diroduredi installs right here.");
  for (ProjectEntry& row : GetHubConfig().projects) row.installable = false;
  GetHubConfig().projects.pop_back();
  EXPECT_EQ(ProjectsBlurb(), "8 more ports from Quarrystone.");
}

TEST_F(HomeScreenTest, DrawsWithEveryTileFocusedAndWithoutGames) {
  App& app = MakeApp();
  // Five presses reach Exit at tile 5; the sixth finds no further tile and leaves the focus there.
  for (int t = 0; t < 6; ++t) Press(app, dash::NavRight);
  EXPECT_EQ(GetHomeState().home_focus, 5);
  // A record without projects or addresses still has its game card, Settings and Exit.
  ResetHomeState();
  // Cleared between the reset and the next draw, so the row is built anew as game 0, Settings 1,
  // Exit 2.
  GetHubConfig().projects.clear();
  GetHubConfig().community_url.clear();
  GetHubConfig().steam_art_base_url.clear();
  Press(app, dash::NavRight);
  Press(app, dash::NavRight);
  EXPECT_EQ(GetHomeState().home_focus, 2);
  Press(app, dash::NavA);
  EXPECT_TRUE(app.quit);
}

}  // namespace
}  // namespace qst::hub
