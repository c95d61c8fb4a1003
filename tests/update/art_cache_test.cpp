#include "update/art_cache.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/hub_config.h"
#include "support/fake_textures.h"
#include "support/picture_builder.h"
#include "support/release_server.h"
#include "support/temp_dir.h"
#include "update/art_files.h"
#include "update/http_client.h"
#include "update/updater_config.h"

namespace qst {
namespace {

using hub::Texture;
using test::JpegBytes;
using test::PngBytes;
using test::PngClaimingSize;
using test::ReadFile;
using test::ReleaseServer;
using test::Route;
using test::SolidPixels;
using test::WriteFile;

using test::FakeCreateTexture;
using test::FakeDeleteTexture;
test::TextureLog& Log() { return test::FakeTextureLog(); }

// What one run of the cache left for the screens.
struct Shown {
  Texture grid, hero, logo, thumbnail;
  std::string status;
};

// Two games of art ids of this process (their cache folders under the shared base folder are their own), served
// by a loopback server through the release-server override: a PNG grid, a JPEG hero and a PNG logo each.
class ArtCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitHttp();
    Log() = test::TextureLog{};
    saved_hook_ = hub::TextureDeleteHook;
    hub::TextureDeleteHook = FakeDeleteTexture;
    saved_record_ = hub::GetHubConfig();
    saved_server_ = ReleaseServerOverride;
    hub::HubConfig record = hub::MakeHubConfig();
    record.games.push_back(record.games.at(0));
    for (int i = 0; i < 2; ++i) {
      record.games[i].art_id = ids_[i];
      record.games[i].grid_art = i == 0 ? "grid/0.png" : "grid/1.png";
      record.games[i].hero_art = i == 0 ? "hero/0.jpg" : "hero/1.jpg";
      record.games[i].logo_art = i == 0 ? "logo/0.png" : "logo/1.png";
    }
    hub::GetHubConfig() = record;
    for (int id : ids_) std::filesystem::remove_all(ArtFolder(id));
    ASSERT_TRUE(server_.Started()) << server_.StartError();
    Serve(grid_, hero_, logo_);
    ReleaseServerOverride = server_.BaseUrl();
  }
  void TearDown() override {
    for (int id : ids_) std::filesystem::remove_all(ArtFolder(id));
    hub::GetHubConfig() = saved_record_;
    ReleaseServerOverride = saved_server_;
    SetArtDownloadsEnabled(true);
    hub::TextureDeleteHook = saved_hook_;
  }

  void Serve(const std::string& grid, const std::string& hero, const std::string& logo) {
    std::vector<Route> routes;
    for (int i = 0; i < 2; ++i) {
      const std::string n = std::to_string(i);
      routes.push_back(Route::Body("/art/grid/" + n + ".png", grid));
      routes.push_back(Route::Body("/art/hero/" + n + ".jpg", hero));
      routes.push_back(Route::Body("/art/logo/" + n + ".png", logo));
    }
    server_.SetRoutes(routes);
  }

  // One launch: the worker's whole run, then one frame's upload; what game 0 shows afterwards.
  Shown Launch(bool online) {
    SetArtDownloadsEnabled(online);
    ArtCache cache({ids_[0], ids_[1]}, FakeCreateTexture);
    cache.Run();
    EXPECT_FALSE(cache.Finished());
    cache.UploadPending();
    EXPECT_TRUE(cache.Finished());
    return Shown{cache.Picture(0, kArtGrid), cache.Picture(0, kArtHero), cache.Picture(0, kArtLogo),
                 cache.Thumbnail(0), cache.Status()};
  }

  std::vector<std::string> Asked() const {
    std::vector<std::string> paths;
    for (const auto& request : server_.Requests()) paths.push_back(request.path);
    return paths;
  }

  std::string Cached(int game, const char* name) const { return ArtFolder(ids_[game]) + "/" + name; }

  const int ids_[2] = {710000000 + static_cast<int>(::getpid() % 10000000) * 2,
                       710000001 + static_cast<int>(::getpid() % 10000000) * 2};
  const std::string grid_ = PngBytes(60, 90, SolidPixels(60, 90, 0xCC2288FF));
  const std::string hero_ = JpegBytes(192, 62, SolidPixels(192, 62, 0x20C040FF));
  const std::string logo_ = PngBytes(40, 20, SolidPixels(40, 20, 0xFFEE0080));
  ReleaseServer server_;
  hub::DeleteTextureFn saved_hook_ = nullptr;
  hub::HubConfig saved_record_;
  std::string saved_server_;
};

TEST_F(ArtCacheTest, DownloadedOnceThenShownFromTheCacheOffline) {
  const Shown first = Launch(true);
  EXPECT_EQ(first.status, "");
  EXPECT_EQ((std::pair{first.grid.width, first.grid.height}), (std::pair{60, 90}));
  EXPECT_EQ((std::pair{first.hero.width, first.hero.height}), (std::pair{192, 62}));
  EXPECT_EQ((std::pair{first.logo.width, first.logo.height}), (std::pair{40, 20}));
  EXPECT_EQ((std::pair{first.thumbnail.width, first.thumbnail.height}), (std::pair{96, 31}));
  // Each picture kept as it came, under its kind and its address's extension, both games in order.
  EXPECT_EQ(Asked(), (std::vector<std::string>{"/art/grid/0.png", "/art/hero/0.jpg", "/art/logo/0.png",
                                                "/art/grid/1.png", "/art/hero/1.jpg", "/art/logo/1.png"}));
  for (int game = 0; game < 2; ++game) {
    EXPECT_EQ(ReadFile(Cached(game, "grid.png")), grid_);
    EXPECT_EQ(ReadFile(Cached(game, "hero.jpg")), hero_);
    EXPECT_EQ(ReadFile(Cached(game, "logo.png")), logo_);
  }
  EXPECT_EQ(Log().created.size(), 8u);  // three pictures and a thumbnail per game
  std::vector<unsigned> deleted = Log().deleted;
  std::sort(deleted.begin(), deleted.end());
  EXPECT_EQ(deleted, Log().created);  // and every one freed with the cache

  // The next launch reads the cache and asks for nothing, online or not.
  server_.ClearRequests();
  for (bool online : {false, true}) {
    const Shown again = Launch(online);
    EXPECT_EQ(again.status, "");
    EXPECT_NE(again.grid.id, 0u);
    EXPECT_NE(again.hero.id, 0u);
    EXPECT_NE(again.logo.id, 0u);
    EXPECT_NE(again.thumbnail.id, 0u);
  }
  EXPECT_TRUE(Asked().empty());
}

TEST_F(ArtCacheTest, DamagedCachedPictureIsDeletedAndFetchedAgainAtTheNextStart) {
  Launch(true);
  const std::string grid = Cached(0, "grid.png");
  WriteFile(grid, grid_.substr(0, grid_.size() / 2));  // cut short, as a full disk might leave it
  server_.ClearRequests();

  // The launch that finds it shows no grid and deletes it; the others still come from the cache.
  const Shown damaged = Launch(true);
  EXPECT_EQ(damaged.grid.id, 0u);
  EXPECT_NE(damaged.hero.id, 0u);
  EXPECT_FALSE(test::Exists(grid));
  EXPECT_TRUE(Asked().empty());

  // The next one fetches it again.
  const Shown mended = Launch(true);
  EXPECT_NE(mended.grid.id, 0u);
  EXPECT_EQ(ReadFile(grid), grid_);
  EXPECT_EQ(Asked(), std::vector<std::string>{"/art/grid/0.png"});
}

TEST_F(ArtCacheTest, EmptyCachedPictureIsDownloadedAgain) {
  Launch(true);
  WriteFile(Cached(0, "grid.png"), "");
  server_.ClearRequests();
  const Shown shown = Launch(true);
  EXPECT_NE(shown.grid.id, 0u);
  EXPECT_EQ(ReadFile(Cached(0, "grid.png")), grid_);
  EXPECT_EQ(Asked(), std::vector<std::string>{"/art/grid/0.png"});
}

TEST_F(ArtCacheTest, OfflineWithAnEmptyCacheShowsNothingAndSaysSo) {
  const Shown shown = Launch(false);
  EXPECT_EQ(shown.status, kArtSomeFailed);
  EXPECT_EQ(shown.grid.id, 0u);
  EXPECT_EQ(shown.thumbnail.id, 0u);
  EXPECT_TRUE(Log().created.empty());
  EXPECT_TRUE(Asked().empty());
  EXPECT_FALSE(test::Exists(ArtFolder(ids_[0])));
}

TEST_F(ArtCacheTest, FailedDownloadsAreCountedAndTheRestIsShown) {
  // A game without a hero picture, and a service that has lost the other game's logo.
  hub::GetHubConfig().games[0].hero_art = "";
  std::vector<Route> routes = {Route::Body("/art/grid/0.png", grid_), Route::Body("/art/logo/0.png", logo_),
                               Route::Body("/art/grid/1.png", grid_), Route::Body("/art/hero/1.jpg", hero_),
                               Route::Status("/art/logo/1.png", 404, logo_)};
  server_.SetRoutes(routes);
  const Shown shown = Launch(true);
  EXPECT_EQ(shown.status, kArtSomeFailed);
  EXPECT_NE(shown.grid.id, 0u);
  EXPECT_EQ(shown.hero.id, 0u);
  EXPECT_EQ(shown.thumbnail.id, 0u);
  EXPECT_NE(shown.logo.id, 0u);
  EXPECT_FALSE(test::Exists(Cached(1, "logo.png")));  // a failed answer is not kept
}

TEST_F(ArtCacheTest, PicturesTheDecoderRefusesLeaveTheirSlotsEmpty) {
  // A picture claiming 100 megapixels, and a PNG cut short: neither is shown, neither crashes the worker.
  const std::string huge = PngClaimingSize(10000, 10000);
  const std::string truncated = grid_.substr(0, grid_.size() - 20);
  Serve(huge, hero_, truncated);
  const Shown shown = Launch(true);
  EXPECT_EQ(shown.status, "");  // they arrived: nothing to download again in this run
  EXPECT_EQ(shown.grid.id, 0u);
  EXPECT_EQ(shown.logo.id, 0u);
  EXPECT_NE(shown.hero.id, 0u);
  // A fresh download is kept as it came; the next launch finds that it does not decode and deletes it.
  EXPECT_EQ(ReadFile(Cached(0, "grid.png")), huge);
  EXPECT_EQ(ReadFile(Cached(0, "logo.png")), truncated);
  Launch(false);
  EXPECT_FALSE(test::Exists(Cached(0, "grid.png")));
  EXPECT_FALSE(test::Exists(Cached(0, "logo.png")));
  EXPECT_TRUE(test::Exists(Cached(0, "hero.jpg")));
}

TEST_F(ArtCacheTest, StatusWhileDownloadingAndAStopThatWaitsForTheRequestInFlight) {
  Route stalled;
  stalled.path = "/art/";
  stalled.prefix = true;
  stalled.stall_headers = true;
  stalled.stall_seconds = 1;
  server_.SetRoutes({stalled});
  SetArtDownloadsEnabled(true);
  {
    ArtCache cache({ids_[0], ids_[1]}, FakeCreateTexture);
    cache.Start();
    cache.Start();  // a second start starts nothing
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (cache.Status() != kArtDownloading && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(cache.Status(), kArtDownloading);
    cache.UploadPending();
    EXPECT_FALSE(cache.Finished());
  }
  // The destructor waited for the first request and started no other.
  EXPECT_EQ(Asked(), std::vector<std::string>{"/art/grid/0.png"});
}

}  // namespace
}  // namespace qst
