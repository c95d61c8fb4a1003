// Adding the collection to a fake Steam installation in the user's home, with the artwork from a loopback server
// and a fake Steam client on a fake clock: when Steam is closed and opened again around the change, how long the
// run waits for it, and what the probe at start and the button's label make of the shared state.
#include "integration/steam_flow.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/hub_config.h"
#include "integration/steam_art.h"
#include "integration/steam_folders.h"
#include "integration/steam_sentences.h"
#include "integration/steam_shortcut.h"
#include "support/fake_steam_control.h"
#include "support/release_server.h"
#include "support/steam_files.h"
#include "support/temp_dir.h"
#include "update/http_client.h"
#include "update/scoped_env.h"

namespace qst {
namespace {

using test::FakeSteamControl;
using test::ReadFile;
using test::ReleaseServer;
using test::ScopedEnv;
using test::TempDir;

class SteamFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitHttp();
    hub::GetHubConfig() = hub::MakeHubConfig();
    ServeArt({});
    test::MakeFakeSteam(steam_, {"1001"}, "", test::LocalConfigVdf("", false));
    app_id_ = ShortcutAppId("\"" + OwnExePath() + "\"", ShortcutAppName());
  }
  void TearDown() override { hub::GetHubConfig() = hub::HubConfig(); }

  // The loopback server answers for these pictures only (every one when none is named).
  void ServeArt(const std::vector<std::string>& names) {
    server_ = std::make_unique<ReleaseServer>(test::SteamArtRoutes("/steam/", names));
    ASSERT_TRUE(server_->Started()) << server_->StartError();
    hub::GetHubConfig().steam_art_base_url = server_->Url("/steam/");
  }

  std::string List() const { return steam_ + "/userdata/1001/config/shortcuts.vdf"; }
  std::vector<std::string> Pictures() const { return test::ListFiles(steam_ + "/userdata/1001/config/grid"); }
  bool Added() const {
    std::optional<SteamLocation> found = FindSteam();
    return found && IsAddedToSteam(*found);
  }

  TempDir home_;
  ScopedEnv home_env_{"HOME", home_.path().c_str()};
  const std::string steam_ = home_ / ".local/share/Steam";
  std::unique_ptr<ReleaseServer> server_;
  std::uint32_t app_id_ = 0;
};

TEST_F(SteamFlowTest, SteamIsClosedForTheChangeAndOpenedAgainOnlyWhenItRan) {
  const std::string damaged = "not a list of games";
  struct Case {
    const char* name;
    bool running;         // Steam runs when the run begins
    int looks_to_exit;    // looks that still find it running after the exit request; negative: never exits
    bool damaged_list;    // the account's list cannot be read
    const char* message;  // empty: the run succeeds
    std::vector<std::string> events;
    long long elapsed_ms;  // on the fake clock when the run has ended
    int phase;             // the last phase of the run
  };
  const Case cases[] = {
      {"not running", false, 0, false, "", {}, 0, kSteamPhaseAdding},
      {"gone at the first look", true, 0, false, "", {"exit at 0 ms in phase 1", "open at 1500 ms in phase 3"},
       1500, kSteamPhaseReopening},
      {"gone after three looks", true, 3, false, "", {"exit at 0 ms in phase 1", "open at 4500 ms in phase 3"},
       4500, kSteamPhaseReopening},
      // Looked at every second; after a little more than 60 seconds the run gives up and leaves Steam alone.
      {"never closes", true, -1, false, steam_sentences::kSteamDidNotClose, {"exit at 0 ms in phase 1"}, 61000,
       kSteamPhaseClosing},
      // A change that fails after Steam was closed still opens it again.
      {"list damaged", true, 1, true, steam_sentences::kListUnreadable,
       {"exit at 0 ms in phase 1", "open at 2500 ms in phase 3"}, 2500, kSteamPhaseReopening},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(steam_ + "/userdata/1001/config/grid");
    std::filesystem::remove(List());
    if (c.damaged_list) test::WriteFile(List(), damaged);
    SteamState state;
    state.busy = true;
    FakeSteamControl fake(state, c.running, c.looks_to_exit);

    AddToSteamWorker(state, fake.Control());

    EXPECT_FALSE(state.busy);
    EXPECT_TRUE(state.result_ready);
    EXPECT_EQ(state.result.ok, std::string(c.message).empty());
    EXPECT_EQ(state.result.message, c.message);
    EXPECT_EQ(fake.Events(), c.events);
    EXPECT_EQ(fake.ElapsedMs(), c.elapsed_ms);
    EXPECT_EQ(state.phase, c.phase);
    if (c.message[0] == '\0') {
      EXPECT_EQ(state.result.art_count, 5);
      EXPECT_TRUE(Added());
      EXPECT_EQ(Pictures().size(), 5u);
    } else {
      // Nothing of Steam's was changed.
      EXPECT_EQ(ReadFile(List()), c.damaged_list ? damaged : "");
      EXPECT_TRUE(Pictures().empty());
    }
  }
}

TEST_F(SteamFlowTest, ThreeOfFivePicturesStillAddTheCollection) {
  ServeArt({"cover.png", "hero.png", "icon.png"});
  SteamState state;
  FakeSteamControl fake(state, false, 0);
  AddToSteamWorker(state, fake.Control());
  ASSERT_TRUE(state.result.ok) << state.result.message;
  EXPECT_EQ(state.result.art_count, 3);
  const std::string id = std::to_string(app_id_);
  EXPECT_EQ(Pictures(), (std::vector<std::string>{id + "_hero.png", id + "_icon.png", id + "p.png"}));
  EXPECT_EQ(SteamAddedSentence(state.result.art_count),
            "The collection is in your Steam library, with 3 of its 5 artwork pictures; the others didn't "
            "download.");
}

TEST_F(SteamFlowTest, WithoutSteamARunEndsBeforeAnythingIsFetchedOrClosed) {
  std::filesystem::remove_all(steam_);
  SteamState state;
  FakeSteamControl fake(state, true, 0);
  AddToSteamWorker(state, fake.Control());
  EXPECT_FALSE(state.result.ok);
  EXPECT_EQ(state.result.message, steam_sentences::kSteamNotFound);
  EXPECT_EQ(fake.Looks(), 0);
  EXPECT_TRUE(server_->Requests().empty());
}

TEST_F(SteamFlowTest, TheProbeTellsWhetherSteamHasTheCollection) {
  struct Case {
    const char* name;
    bool steam_folder;
    bool entry;                // the launcher's shortcut is in the list already
    const char* steam_game_id;  // set by Steam when it starts a game
    bool found, added;
  };
  const Case cases[] = {
      {"no Steam", false, false, nullptr, false, false},
      {"Steam without the collection", true, false, nullptr, true, false},
      {"Steam with the collection", true, true, nullptr, true, true},
      {"started by Steam", false, false, "3000000001", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(steam_);
    if (c.steam_folder) test::MakeFakeSteam(steam_, {"1001"}, "", test::LocalConfigVdf("", false));
    if (c.entry) {
      ASSERT_TRUE(AddToSteam(*FindSteam(), {}).ok);
    }
    ScopedEnv game_id("SteamGameId", c.steam_game_id);
    ScopedEnv app_id("SteamAppId", nullptr);
    SteamState state;
    ProbeSteam(state);
    EXPECT_TRUE(state.probed);
    EXPECT_EQ(state.found, c.found);
    EXPECT_EQ(state.added, c.added);
    EXPECT_EQ(SteamButtonLabel(&state), c.added ? "Open Steam" : "Add to Steam");
  }
}

TEST(SteamButton, TheLabelFollowsTheRunsPhase) {
  EXPECT_EQ(SteamButtonLabel(nullptr), "Add to Steam");
  struct Case {
    bool added;
    bool busy;
    int phase;
    const char* label;
  };
  const Case cases[] = {
      {false, false, 0, "Add to Steam"},
      {true, false, 0, "Open Steam"},
      {false, true, kSteamPhaseArtwork, "Getting the artwork"},
      {false, true, kSteamPhaseClosing, "Waiting for Steam to close"},
      {false, true, kSteamPhaseAdding, "Adding to your library"},
      {true, true, kSteamPhaseReopening, "Opening Steam again"},
      {false, true, -1, "Getting the artwork"},
      {false, true, 9, "Opening Steam again"},
  };
  for (const Case& c : cases) {
    SteamState state;
    state.added = c.added;
    state.busy = c.busy;
    state.phase = c.phase;
    EXPECT_EQ(SteamButtonLabel(&state), c.label) << c.phase;
  }
}

}  // namespace
}  // namespace qst
