// The home screen's Steam and community tiles: the Steam tile's label follows the shared Steam state and A on it
// is the App's Steam button; the community tile opens the build's address, or says why it couldn't.
#include "ui/home_screen_sources.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "integration/steam_flow.h"
#include "integration/steam_sentences.h"
#include "support/recording_opener.h"
#include "ui/dash_toast.h"
#include "ui/screen_test_app.h"

namespace qst::hub {
namespace {

// On a 1280 x 720 display with one game and the catalogue: game card, projects card, Steam, Discord, ...
constexpr int kSteamTile = 2;
constexpr int kCommunityTile = 3;

class HomeTilesTest : public test::ScreenTest {
 protected:
  void Draw(App& app) {
    Frame([&] { DrawHome(app); });
  }
  void Press(App& app, dash::NavAction action) {
    dash::PressNav(action);
    Draw(app);
  }
  void Activate(App& app, int tile) {
    Draw(app);
    for (int i = 0; i < tile; ++i) Press(app, dash::NavRight);
    ASSERT_EQ(GetHomeState().home_focus, tile);
    Press(app, dash::NavA);
  }
};

TEST_F(HomeTilesTest, TheSteamTileIsTheAppsSteamButton) {
  App& app = MakeApp();
  EXPECT_EQ(SteamTileLabel(app), "Add to Steam");  // before the probe has started
  app.steam = std::make_shared<SteamState>();
  app.steam->busy = true;
  app.steam->phase = kSteamPhaseClosing;
  EXPECT_EQ(SteamTileLabel(app), "Waiting for Steam to close");

  // The probe found no Steam: A on the tile says so.
  app.steam->busy = false;
  app.steam->probed = true;
  Activate(app, kSteamTile);
  EXPECT_EQ(dash::GetToast().text, steam_sentences::kSteamNotFound);
  EXPECT_TRUE(dash::GetToast().error);
}

TEST_F(HomeTilesTest, TheCommunityTileOpensItsAddressOrSaysWhyNot) {
  App& app = MakeApp();
  {
    test::RecordingOpener opener;
    Activate(app, kCommunityTile);
    EXPECT_EQ(opener.AwaitOpened(1), std::vector<std::string>{GetHubConfig().community_url});
    EXPECT_TRUE(dash::GetToast().text.empty());
  }
  // An address the desktop's handler is not given: nothing is opened, and the toast names the address.
  test::RecordingOpener opener;
  GetHubConfig().community_url = "chat.quarrystone.example/invite";
  Press(app, dash::NavA);
  EXPECT_EQ(dash::GetToast().text,
            "The community page could not be opened. Its address is chat.quarrystone.example/invite.");
  EXPECT_TRUE(dash::GetToast().error);
  EXPECT_TRUE(opener.AwaitOpened(0).empty());
}

}  // namespace
}  // namespace qst::hub
