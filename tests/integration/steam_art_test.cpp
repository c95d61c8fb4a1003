/*
 * Fetches the artwork from a loopback server to check which answers are kept as pictures, then
 * checks how the base address is built when a release-server override is set. Both tests write to
 * the process-wide hub config, and the second also to ReleaseServerOverride, so each puts these
 * back before it ends. Nothing here reaches an outside host: the second test only compares address
 * strings.
 */
#include "integration/steam_art.h"

#include <gtest/gtest.h>

#include "core/hub_config.h"
#include "support/release_server.h"
#include "update/http_client.h"
#include "update/updater_config.h"

namespace qst {
namespace {

using test::ReleaseServer;
using test::Route;

// The eight signature bytes that open every PNG file.
const std::string kPng = "\x89PNG\r\n\x1A\n";

TEST(SteamArt, FivePicturesInTheirOrderKeepingOnlyPngBodiesThatArrived) {
  InitHttp();
  // The 404 answer carries a valid signature, so only its status can rule it out. The icon stops
  // one byte short of the signature, while the logo is exactly those eight bytes and still counts
  // as a picture.
  ReleaseServer server({
      Route::Body("/art/cover.png", kPng + "cover"),
      Route::Status("/art/wide.png", 404, kPng + "not found page"),
      Route::Body("/art/hero.png", "<html>a picture host's error page</html>"),
      Route::Body("/art/logo.png", kPng),
      Route::Body("/art/icon.png", kPng.substr(0, 7)),
  });
  ASSERT_TRUE(server.Started()) << server.StartError();
  hub::GetHubConfig() = hub::MakeHubConfig();
  hub::GetHubConfig().steam_art_base_url = server.Url("/art/");

  std::vector<SteamArtFile> art = FetchSteamArt();
  // Reset ahead of the assertions, because a failing ASSERT leaves the test at once and later
  // tests would inherit the loopback address.
  hub::GetHubConfig() = hub::HubConfig();

  struct Expected {
    const char* suffix;
    const char* remote;
    std::string png;
  };
  const Expected expected[] = {
      {"p.png", "cover.png", kPng + "cover"}, {".png", "wide.png", ""}, {"_hero.png", "hero.png", ""},
      {"_logo.png", "logo.png", kPng},        {"_icon.png", "icon.png", ""},
  };
  ASSERT_EQ(art.size(), 5u);
  for (std::size_t i = 0; i < art.size(); ++i) {
    EXPECT_EQ(art[i].suffix, expected[i].suffix);
    // The address is filled in even for a picture that was dropped; only its bytes stay empty.
    EXPECT_EQ(art[i].url, server.Url("/art/") + expected[i].remote);
    EXPECT_EQ(art[i].png, expected[i].png) << expected[i].remote;
  }
  // One request per picture, in list order: a failed one is neither asked for again nor keeps the
  // later ones from being fetched.
  std::vector<std::string> asked;
  for (const auto& request : server.Requests()) asked.push_back(request.path);
  EXPECT_EQ(asked, (std::vector<std::string>{"/art/cover.png", "/art/wide.png", "/art/hero.png", "/art/logo.png",
                                             "/art/icon.png"}));
}

TEST(SteamArt, TheReleaseServerOverrideServesThePicturesFromTheSamePath) {
  struct Case {
    const char* record;    // the build's Steam art address
    const char* override;  // the release-server override
    const char* expected;
  };
  // The override takes the place of scheme and host while the path stays. A slash at its end is
  // not doubled: "/api/" and "/owner" join as "/api/owner". An address without a path comes out as
  // "/".
  const Case cases[] = {
      {"https://raw.example/owner/repo/main/docs/steam/", "", "https://raw.example/owner/repo/main/docs/steam/"},
      {"https://raw.example/owner/repo/main/docs/steam/", "http://127.0.0.1:8080",
       "http://127.0.0.1:8080/owner/repo/main/docs/steam/"},
      {"https://raw.example/owner/repo/main/docs/steam/", "http://127.0.0.1:8080/api/",
       "http://127.0.0.1:8080/api/owner/repo/main/docs/steam/"},
      {"https://raw.example", "http://127.0.0.1:8080", "http://127.0.0.1:8080/"},
  };
  const std::string saved = ReleaseServerOverride;
  for (const Case& c : cases) {
    hub::GetHubConfig().steam_art_base_url = c.record;
    ReleaseServerOverride = c.override;
    EXPECT_EQ(SteamArtBaseUrl(), c.expected) << c.record << " " << c.override;
  }
  ReleaseServerOverride = saved;
  hub::GetHubConfig() = hub::HubConfig();
}

}  // namespace
}  // namespace qst
