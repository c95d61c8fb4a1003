// One cached picture: the file name its address gives, where it comes from under the release-server override, and
// the read-or-fetch that keeps only pictures in the cache.
#include "update/picture_cache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "support/picture_builder.h"
#include "support/release_server.h"
#include "support/temp_dir.h"
#include "update/http_client.h"

namespace qst {
namespace {

using test::ReadFile;
using test::ReleaseServer;
using test::Route;
using test::WriteFile;

// The result becomes part of a file name on disk, so whatever is not a short plain extension turns
// into ".img".
TEST(ArtExtensionTest, OnlyAPlainExtensionReachesTheFileName) {
  struct Case {
    const char* address;
    const char* expected;
  };
  // The query and fragment go first, then only the last path segment counts:
  // "p.png/../../../etc/passwd" ends in "passwd", which has no dot. In "p.png%2F.." nothing
  // follows the last dot, so that falls back as well. Letter case is kept.
  const Case cases[] = {
      {"https://pictures.gridvault.example/grid/abc.png", ".png"},
      {"https://pictures.gridvault.example/grid/abc.JPG", ".JPG"},
      {"https://pictures.gridvault.example/grid/abc.png?size=large#top", ".png"},
      {"https://pictures.gridvault.example/grid/abc", ".img"},      // the host's dots name no file kind
      {"https://pictures.gridvault.example", ".img"},
      {"https://pictures.gridvault.example/a.b/c", ".img"},
      {"https://x.example/p.png/../../../etc/passwd", ".img"},
      {"https://x.example/p./../x", ".img"},
      {"https://x.example/p.", ".img"},
      {"https://x.example/p.png%2F..", ".img"},
      {"https://x.example/p.abcdefghi", ".img"},  // longer than any picture's extension
      {"https://x.example/p.webp2", ".webp2"},
      {"grid/abc.jpg", ".jpg"},
      {"abc", ".img"},
      {"", ".img"},
  };
  for (const Case& c : cases) EXPECT_EQ(ArtExtension(c.address), c.expected) << c.address;
}

// An empty override leaves the address alone. Otherwise the scheme is dropped and the rest, host
// included, goes below /art/.
TEST(PictureAddressViaTest, TheOverrideServesEveryPicture) {
  EXPECT_EQ(PictureAddressVia("", "https://pictures.gridvault.example/a.png"), "https://pictures.gridvault.example/a.png");
  EXPECT_EQ(PictureAddressVia("http://127.0.0.1:5/", "https://pictures.gridvault.example/a.png"),
            "http://127.0.0.1:5/art/pictures.gridvault.example/a.png");
  // With or without a slash at the end of the override, exactly one stands before "art"; an
  // address without a scheme is appended whole.
  EXPECT_EQ(PictureAddressVia("http://127.0.0.1:5", "grid/a.png"), "http://127.0.0.1:5/art/grid/a.png");
}

// GoogleTest builds a new fixture object for each test, so server, folder and cache start fresh.
class LoadCachedPictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitHttp();
    SetHttpTimeoutsForTesting({std::chrono::milliseconds(5000), std::chrono::milliseconds(2000)});
    ASSERT_TRUE(server_.Started()) << server_.StartError();
  }
  // The timeouts are set through a free function, not on the fixture, so they are put back here
  // for the tests that follow.
  void TearDown() override { SetHttpTimeoutsForTesting({}); }

  ReleaseServer server_;
  test::TempDir dir_;
  // Built from dir_, which must therefore stay declared above it.
  const std::string cached_ = dir_ / "cache/card.png";
  // 6 pixels wide against 2 for other_, so the decoded width tells which picture was loaded.
  const std::string picture_ = test::PngBytes(6, 3, test::SolidPixels(6, 3, 0x102030FF));
  const std::string other_ = test::PngBytes(2, 2, test::SolidPixels(2, 2, 0xFFFFFFFF));
};

TEST_F(LoadCachedPictureTest, TheCachedCopyWinsWhateverTheServerHas) {
  WriteFile(cached_, picture_);
  server_.SetRoutes({Route::Body("/p.png", other_)});
  // Being online must not cause a refresh: the server offers other_, yet the width stays 6 both
  // times.
  for (bool online : {false, true}) {
    DecodedPicture out;
    ASSERT_TRUE(LoadCachedPicture(cached_, server_.Url("/p.png"), online, nullptr, out));
    EXPECT_EQ(out.width, 6);
    EXPECT_EQ(out.pixels.size(), 6u * 3u * 4u);
  }
  EXPECT_TRUE(server_.Requests().empty());
}

// Each row gives the cache before, the server's answer and the cache after. Only bytes that decode
// as a picture may replace what is there; every failure leaves the cached file, or its absence,
// unchanged.
TEST_F(LoadCachedPictureTest, FetchesWhatIsMissingOrDamagedAndKeepsOnlyPictures) {
  struct Case {
    const char* what;
    const char* cached;  // null: no cached file
    bool online;
    Route served;
    bool loaded;
    std::string cached_after;  // "" : no file afterwards
  };
  const std::string damaged = "half a picture";
  const Case cases[] = {
      {"missing, fetched and cached", nullptr, true, Route::Body("/p.png", picture_), true, picture_},
      {"damaged, fetched again and replaced", "half a picture", true, Route::Body("/p.png", picture_), true, picture_},
      {"damaged and offline: nothing shown, nothing touched", "half a picture", false,
       Route::Body("/p.png", picture_), false, damaged},
      {"missing and offline", nullptr, false, Route::Body("/p.png", picture_), false, ""},
      {"an answer that is no picture is not cached", nullptr, true, Route::Body("/p.png", "<html>busy</html>"), false,
       ""},
      {"a refused request", nullptr, true, Route::Status("/p.png", 404, "gone"), false, ""},
      {"a refused request leaves a damaged copy", "half a picture", true, Route::Status("/p.png", 404), false,
       damaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes the folder as well, so a successful fetch has to create it before it can store the
    // picture.
    std::filesystem::remove_all(dir_ / "cache");
    if (c.cached) WriteFile(cached_, c.cached);
    server_.SetRoutes({c.served});
    DecodedPicture out;
    EXPECT_EQ(LoadCachedPicture(cached_, server_.Url("/p.png"), c.online, nullptr, out), c.loaded);
    EXPECT_EQ(out.width, c.loaded ? 6 : 0);
    bool present = false;
    // The flag separates a missing file from an empty one, which would both read as "".
    const std::string after = ReadFile(cached_, &present);
    EXPECT_EQ(present, !c.cached_after.empty());
    EXPECT_EQ(after, c.cached_after);
    // No temporary file may stay behind, whether the fetch succeeded or failed.
    EXPECT_FALSE(test::Exists(cached_ + ".part"));
  }
}

}  // namespace
}  // namespace qst
