// The App's Steam button against a fake Steam installation in the user's home and a fake Steam client: what a
// press does by the probe's answer, the question it asks, the run its confirmation starts, the toasts of the
// run's outcome, and a launcher that quits while a run waits for Steam to close.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/app.h"
#include "integration/steam_flow.h"
#include "integration/steam_folders.h"
#include "integration/steam_sentences.h"
#include "integration/steam_shortcut.h"
#include "support/fake_steam_control.h"
#include "support/release_server.h"
#include "support/steam_files.h"
#include "ui/dash_toast.h"
#include "ui/modal.h"
#include "ui/screen_test_app.h"
#include "update/http_client.h"
#include "update/scoped_env.h"

namespace qst::hub {
namespace {

using test::FakeSteamControl;
using test::ReleaseServer;

const std::string kBody =
    "Adds the collection to your Steam library as a non Steam game, with its artwork, so you can start it from "
    "Steam, Big Picture or a Steam Deck.";
const std::string kClosingNote =
    "\n\nSteam reads its list of games only when it starts, so it closes for a moment and opens again afterwards.";

class AppSteamTest : public test::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    InitHttp();
    server_ = std::make_unique<ReleaseServer>(test::SteamArtRoutes("/steam/"));
    ASSERT_TRUE(server_->Started()) << server_->StartError();
    GetHubConfig().steam_art_base_url = server_->Url("/steam/");
    test::MakeFakeSteam(home_ / ".steam/steam", {"1001"}, "", test::LocalConfigVdf("", false));
  }

  // The App with a state as the probe leaves it, and the fake client in the real one's place.
  App& AppWithSteam(bool found, bool added, bool running, int looks_to_exit = 0) {
    App& app = app_ ? *app_ : MakeApp();
    app.steam = std::make_shared<SteamState>();
    app.steam->probed = true;
    app.steam->found = found;
    app.steam->added = added;
    fake_ = std::make_unique<FakeSteamControl>(*app.steam, running, looks_to_exit);
    app.steam_control = fake_->Control();
    return app;
  }

  static bool Added() {
    std::optional<SteamLocation> found = FindSteam();
    return found && IsAddedToSteam(*found);
  }

  // Until the condition holds, or 20 s have passed.
  static bool WaitFor(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  test::TempDir home_;
  test::ScopedEnv home_env_{"HOME", home_.path().c_str()};
  std::unique_ptr<ReleaseServer> server_;
  std::unique_ptr<FakeSteamControl> fake_;  // outlives the App's runs: the App goes in TearDown
};

TEST_F(AppSteamTest, APressDoesNothingBeforeTheProbeHasAnsweredOrWhileARunIsUnderWay) {
  struct Case {
    bool probed;
    bool busy;
  };
  for (const Case& c : {Case{false, false}, Case{true, true}}) {
    App& app = AppWithSteam(true, true, true);
    app.steam->probed = c.probed;
    app.steam->busy = c.busy;
    app.SteamPressed();
    EXPECT_FALSE(dash::IsModalOpen());
    EXPECT_TRUE(dash::GetToast().text.empty());
    EXPECT_EQ(fake_->Looks(), 0);
    EXPECT_TRUE(fake_->Events().empty());
  }
  app_->steam.reset();  // and before the probe has started at all
  app_->SteamPressed();
  EXPECT_FALSE(dash::IsModalOpen());
}

TEST_F(AppSteamTest, APressOpensSteamSaysItWasNotFoundOrAsks) {
  struct Case {
    const char* name;
    bool found, added, running;
    std::vector<std::string> events;
    const char* toast;
    std::string body;    // of the question; empty: no question
    const char* confirm;
  };
  const Case cases[] = {
      {"in Steam already", true, true, true, {"open at 0 ms in phase 0"}, "", "", ""},
      {"no Steam", false, false, true, {}, steam_sentences::kSteamNotFound, "", ""},
      {"Steam closed", true, false, false, {}, "", kBody, "Add to Steam"},
      {"Steam running", true, false, true, {}, "", kBody + kClosingNote, "Close Steam and add"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dash::CloseModal();
    dash::GetToast() = dash::Toast{};
    App& app = AppWithSteam(c.found, c.added, c.running);
    app.SteamPressed();
    EXPECT_EQ(fake_->Events(), c.events);
    EXPECT_EQ(dash::GetToast().text, c.toast);
    EXPECT_EQ(dash::GetToast().error, c.toast[0] != '\0');
    ASSERT_EQ(dash::IsModalOpen(), !c.body.empty());
    if (c.body.empty()) continue;
    EXPECT_EQ(dash::GetModal().title, "Add to Steam?");
    EXPECT_EQ(dash::GetModal().body, c.body);
    EXPECT_EQ(dash::GetModal().confirm_label, c.confirm);
    EXPECT_FALSE(app.steam->busy);  // nothing starts before the answer
  }
}

TEST_F(AppSteamTest, ConfirmingClosesSteamAddsTheCollectionAndToastsTheOutcomeOnce) {
  App& app = AppWithSteam(true, false, true, 2);
  app.SteamPressed();
  ASSERT_TRUE(dash::IsModalOpen());
  dash::GetModal().on_confirm();
  EXPECT_TRUE(app.steam->busy);
  app.SteamPressed();  // a second press while the run goes does nothing
  ASSERT_TRUE(WaitFor([&] { return app.steam->result_ready.load(); }));

  EXPECT_EQ(fake_->Events(), (std::vector<std::string>{"exit at 0 ms in phase 1", "open at 3500 ms in phase 3"}));
  EXPECT_TRUE(Added());
  EXPECT_EQ(SteamButtonLabel(app.steam.get()), "Add to Steam");  // until the frame has seen the outcome
  app.PollSteamResult();
  EXPECT_EQ(dash::GetToast().text, "The collection is in your Steam library, with its artwork.");
  EXPECT_FALSE(dash::GetToast().error);
  EXPECT_EQ(SteamButtonLabel(app.steam.get()), "Open Steam");

  dash::GetToast() = dash::Toast{};
  app.PollSteamResult();
  EXPECT_TRUE(dash::GetToast().text.empty());
}

TEST_F(AppSteamTest, TheOutcomeOfARunIsItsToast) {
  struct Case {
    SteamAddResult result;
    const char* toast;
    bool error;
  };
  const Case cases[] = {
      {{true, 5, ""}, "The collection is in your Steam library, with its artwork.", false},
      {{true, 3, ""},
       "The collection is in your Steam library, with 3 of its 5 artwork pictures; the others didn't download.",
       false},
      {{true, 0, ""}, "The collection is in your Steam library, but its artwork didn't download.", false},
      {{false, 0, steam_sentences::kListNotSaved}, steam_sentences::kListNotSaved, true},
      {{false, 0, steam_sentences::kSteamDidNotClose}, steam_sentences::kSteamDidNotClose, true},
  };
  for (const Case& c : cases) {
    App& app = AppWithSteam(true, false, false);
    app.steam->busy = true;
    PublishSteamResult(*app.steam, c.result);
    EXPECT_FALSE(app.steam->busy);
    app.PollSteamResult();
    EXPECT_EQ(dash::GetToast().text, c.toast);
    EXPECT_EQ(dash::GetToast().error, c.error);
    EXPECT_EQ(app.steam->added, c.result.ok);
    EXPECT_FALSE(app.steam->result_ready);
  }
}

TEST_F(AppSteamTest, ALauncherThatQuitsWhileARunWaitsForSteamLetsTheRunEnd) {
  AppWithSteam(true, false, true, 3);
  fake_->SetRealPause(std::chrono::milliseconds(20));
  app_->StartAddToSteam();
  ASSERT_TRUE(WaitFor([&] { return app_->steam->phase.load() == kSteamPhaseClosing; }));
  const std::weak_ptr<SteamState> state = app_->steam;

  app_.reset();

  // The run went on to its end: the collection is in Steam, Steam was opened again, and the thread let go of
  // the shared state.
  EXPECT_TRUE(state.expired());
  EXPECT_TRUE(Added());
  EXPECT_EQ(fake_->Events(), (std::vector<std::string>{"exit at 0 ms in phase 1", "open at 4500 ms in phase 3"}));
}

}  // namespace
}  // namespace qst::hub
