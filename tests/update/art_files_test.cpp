#include "update/art_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/hub_config.h"
#include "core/install_layout.h"
#include "support/release_server.h"
#include "support/temp_dir.h"
#include "update/http_client.h"
#include "update/updater_config.h"

namespace qst {
namespace {

using test::ReleaseServer;
using test::Route;
using test::WriteFile;

// The build's record with one game whose art id belongs to this test process, so that its cache folder under the
// shared base folder is its own; the release-server override as the test sets it.
class ArtFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_record_ = hub::GetHubConfig();
    saved_server_ = ReleaseServerOverride;
    hub::GetHubConfig() = hub::MakeHubConfig();
    hub::GetHubConfig().games.at(0).art_id = kArtId;
    ReleaseServerOverride.clear();
    SetArtDownloadsEnabled(true);
    std::filesystem::remove_all(ArtFolder(kArtId));
  }
  void TearDown() override {
    std::filesystem::remove_all(ArtFolder(kArtId));
    hub::GetHubConfig() = saved_record_;
    ReleaseServerOverride = saved_server_;
    SetArtDownloadsEnabled(true);
  }

  const int kArtId = 700000000 + static_cast<int>(::getpid() % 100000000);
  hub::HubConfig saved_record_;
  std::string saved_server_;
};

TEST_F(ArtFilesTest, CacheFolderAndFoundFiles) {
  EXPECT_EQ(ArtFolder(90417263), hub::CacheDir() + "/art/90417263");
  const std::string folder = ArtFolder(kArtId);
  EXPECT_EQ(FindArtFile(kArtId, kArtGrid), "");

  // A ".png" comes before a ".jpg"; an empty file is passed over; other extensions are never found.
  WriteFile(folder + "/grid.jpg", "jpeg bytes");
  EXPECT_EQ(FindArtFile(kArtId, kArtGrid), folder + "/grid.jpg");
  WriteFile(folder + "/grid.png", "");
  EXPECT_EQ(FindArtFile(kArtId, kArtGrid), folder + "/grid.jpg");
  WriteFile(folder + "/grid.png", "png bytes");
  EXPECT_EQ(FindArtFile(kArtId, kArtGrid), folder + "/grid.png");
  WriteFile(folder + "/hero.img", "bytes");
  EXPECT_EQ(FindArtFile(kArtId, kArtHero), "");
  WriteFile(folder + "/logo.png", "");
  EXPECT_EQ(FindArtFile(kArtId, kArtLogo), "");
  EXPECT_EQ(FindArtFile(kArtId, kArtHeroThumbnail), "");
}

TEST_F(ArtFilesTest, AddressOfAPath) {
  struct Case {
    const char* server;
    const char* path;
    std::string address;
  };
  const Case cases[] = {
      {"", "grid/a.png", "https://pictures.gridvault.example/grid/a.png"},
      {"", "https://raw.host.example/x/hero.png", "https://raw.host.example/x/hero.png"},
      // With the override every picture comes from that server, so that a test never reaches the real service.
      {"http://127.0.0.1:9", "grid/a.png", "http://127.0.0.1:9/art/grid/a.png"},
      {"http://127.0.0.1:9/", "https://raw.host.example/x/hero.png", "http://127.0.0.1:9/art/raw.host.example/x/hero.png"},
  };
  for (const Case& c : cases) {
    ReleaseServerOverride = c.server;
    EXPECT_EQ(ArtAddress(c.path), c.address) << c.server << " " << c.path;
  }
}

TEST_F(ArtFilesTest, DownloadsThePicturesPathOfTheGameWithThatId) {
  InitHttp();
  ReleaseServer server({Route::Body("/art/grid/one.png", "grid bytes"), Route::Body("/art/noext", "logo bytes"),
                        Route::Status("/art/hero/two.jpg", 404, "not here")});
  ASSERT_TRUE(server.Started()) << server.StartError();
  ReleaseServerOverride = server.BaseUrl();
  hub::GameInfo& game = hub::GetHubConfig().games.at(0);
  game.grid_art = "grid/one.png";
  game.hero_art = "hero/two.jpg";
  game.logo_art = "noext";

  std::string bytes = "old", extension;
  EXPECT_EQ(DownloadGameArt(kArtId, kArtGrid, bytes, extension), "");
  EXPECT_EQ(bytes, "grid bytes");
  EXPECT_EQ(extension, ".png");
  EXPECT_EQ(DownloadGameArt(kArtId, kArtLogo, bytes, extension), "");
  EXPECT_EQ(bytes, "logo bytes");
  EXPECT_EQ(extension, ".img");
  EXPECT_NE(DownloadGameArt(kArtId, kArtHero, bytes, extension), "");

  // No request for what cannot be fetched.
  server.ClearRequests();
  game.hero_art = "";
  EXPECT_EQ(DownloadGameArt(kArtId, kArtHero, bytes, extension), kArtNoPath);
  EXPECT_EQ(DownloadGameArt(kArtId + 1, kArtGrid, bytes, extension), kArtNoPath);
  SetArtDownloadsEnabled(false);
  bytes = "old";
  EXPECT_EQ(DownloadGameArt(kArtId, kArtGrid, bytes, extension), kArtOffline);
  EXPECT_EQ(bytes, "");
  EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
}  // namespace qst
