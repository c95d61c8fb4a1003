/*
 * Tests the update check from its smallest parts upwards: versions are parsed and compared, asset
 * names matched, one release picked from a JSON answer, and a choice made between the stable and
 * beta picks. The later tests run the whole check against a loopback server and look at the
 * returned error, the result record, the log lines and the requests. The last test drives it
 * through UpdatesState, where the check runs on a task that has to be polled to its end before the
 * result is read.
 */
#include "update/release_check.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/task.h"
#include "support/release_list.h"
#include "support/release_server.h"
#include "update/http_client.h"

namespace qst {
namespace {

using test::FakeAsset;
using test::FakeRelease;
using test::ReleaseListJson;
using test::ReleaseServer;
using test::Route;

// Version numbers too large for 64 bits are held at this value instead of wrapping, so it is the
// expected result for them.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// ---------------------------------------------------------------------------------------------------------
// Versions

TEST(ParseVersionTest, TakesVersionsApart) {
  struct Case {
    const char* text;
    std::vector<std::int64_t> numbers;
    std::vector<std::string> prerelease;
  };
  const Case cases[] = {
      {"1.0.0-beta.2", {1}, {"beta", "2"}},
      {"2.1-RC10", {2, 1}, {"rc", "10"}},
      {"1.2.x3", {1, 2}, {}},
      {"", {0}, {}},
      {"0", {0}, {}},
      {"0.0.0", {0}, {}},
      {"1.2.0.0", {1, 2}, {}},
      {"1.0.2.0", {1, 0, 2}, {}},
      {"v1.2+build.7", {1, 2}, {}},
      {"V3", {3}, {}},
      {"vv3", {0}, {}},
      {"1.0-", {1}, {"0"}},
      {"1.0-.-_", {1}, {"0"}},
      {"1.0-Beta_3", {1}, {"beta", "3"}},
      {"1.0-rc1+build-5", {1}, {"rc", "1"}},
      {"1-a-b", {1}, {"a", "b"}},
      {" 7.1", {7, 1}, {}},
      {"99999999999999999999.1", {kMax, 1}, {}},
      {"1..2", {1, 0, 2}, {}},
  };
  for (const Case& c : cases) {
    ParsedVersion parsed = ParseVersion(c.text);
    EXPECT_EQ(parsed.numbers, c.numbers) << c.text;
    EXPECT_EQ(parsed.prerelease, c.prerelease) << c.text;
  }
}

// The pairs run from the main numbers through pre-release words to overflow. Pre-release numbers
// compare by value, so beta.2 is older than beta.10, which a text comparison would turn round, and
// rc010 equals rc10.
TEST(CompareVersionsTest, OrdersVersionsByOneRule) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  const Case cases[] = {
      {"1.0.0-beta.2", "1.0.0-beta.10", -1},
      {"1.0.0-beta.10", "1.0.0-rc.1", -1},
      {"1.0.0-rc.1", "1.0.0", -1},
      {"1.0.0", "1.0.0-rc.1", 1},
      {"v1.2", "1.2.0", 0},
      {"1.2", "V1.2.0.0", 0},
      {"1.10", "1.9", 1},
      {"2.0", "10.0", -1},
      {"0.0.0", "0.1.0", -1},
      {"1.0.0-1", "1.0.0-alpha", -1},          // a numeric identifier is older than a word
      {"1.0.0-alpha", "1.0.0-alpha.1", -1},    // running out first is older
      {"1.0.0-alpha", "1.0.0-alphb", -1},
      {"1.0.0-al", "1.0.0-alpha", -1},         // a shorter prefix is older
      {"1.0-RC1", "1.0-rc.1", 0},
      {"1.0-rc10", "1.0-rc9", 1},
      {"1.0-rc010", "1.0-rc10", 0},
      {"1.2.3+abc", "1.2.3+xyz", 0},
      {"1.0-", "1.0-0", 0},
      // Numbers past 2^63 stop at the largest 64-bit value, so they all compare equal to it.
      {"9223372036854775808", "9223372036854775807", 0},
      {"9223372036854775808", "99999999999999999999999", 0},
      {"9223372036854775808", "9223372036854775806", 1},
      {"1.0-beta.99999999999999999999", "1.0-beta.9223372036854775807", 0},
      {"1.0-beta.99999999999999999999", "1.0-beta.9223372036854775806", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareVersions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
    // The swapped call must give the opposite sign; a comparison that broke this would make the
    // pick depend on the order of the list.
    EXPECT_EQ(CompareVersions(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
  }
}

// Covers the number lists without the parser, so values it wouldn't produce can be tried. {1, -1}
// is older than {1} because the missing part counts as 0 and -1 is below that; the first differing
// part decides, so 99 can't outweigh kMax against kMax - 1.
TEST(CompareVersionsTest, NumbersCompareSignedWithMissingPartsAsZero) {
  EXPECT_EQ(CompareVersionNumbers({1, 2}, {1, 2, 0, 0}), 0);
  EXPECT_EQ(CompareVersionNumbers({1, 2}, {1, 2, 1}), -1);
  EXPECT_EQ(CompareVersionNumbers({1, -1}, {1}), -1);
  EXPECT_EQ(CompareVersionNumbers({kMax}, {kMax - 1, 99}), 1);
}

// The pattern must cover the whole text, and case counts, so a ".sig" after the archive name or
// "Windows" for "windows" is no match. "?" and "[a]" stand for themselves. The last case has many
// stars and no final "b", which makes a matcher that tries all the splits do a great deal of
// needless work.
TEST(GlobMatchTest, StarIsTheOnlyWildcard) {
  struct Case {
    const char* pattern;
    const char* text;
    bool expected;
  };
  const Case cases[] = {
      {"*windows-x64.zip", "TobblePort-1.2-windows-x64.zip", true},
      {"*windows-x64.zip", "windows-x64.zip", true},
      {"*windows-x64.zip", "TobblePort-windows-x64.zip.sig", false},
      {"*windows-x64.zip", "TobblePort-Windows-x64.zip", false},
      {"*windows-x64.zip", "TobblePort-linux-x64.zip", false},
      {"*", "", true},
      {"", "", true},
      {"", "a", false},
      {"**x", "x", true},
      {"a*b*c", "aXbYbc", true},
      {"a*b", "aXbYc", false},
      {"*.zip", "zip", false},
      {"?.zip", "a.zip", false},
      {"?.zip", "?.zip", true},
      {"[a].zip", "a.zip", false},
      {"*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
  };
  for (const Case& c : cases) EXPECT_EQ(GlobMatch(c.pattern, c.text), c.expected) << c.pattern << " / " << c.text;
}

// ---------------------------------------------------------------------------------------------------------
// Choosing inside one answer

FakeAsset Zip(const std::string& tag, const std::string& size = "1000") {
  // The size is JSON text and not a number, so that a test can list values such as null, a quoted
  // number or 1e400.
  return {"TobblePort-" + tag + "-linux-x64.zip", "https://downloads.invalid/" + tag + ".zip", size};
}
// The same release built for Windows, which a Linux launcher must pass by.
FakeAsset WindowsZip(const std::string& tag) {
  // It shares the tag with Zip and differs in the platform part of the name, so the asset pattern
  // alone has to tell them apart.
  return {"TobblePort-" + tag + "-windows-x64.zip", "https://downloads.invalid/" + tag + "-windows.zip", "1000"};
}
// The file name is the same for any tag and the address differs, so a test can tell from the
// address which of two lists was taken.
FakeAsset Sums(const std::string& tag) {
  return {"SHA256SUMS.txt", "https://downloads.invalid/" + tag + "/SHA256SUMS.txt", "300"};
}
// The page address holds the whole tag, prefix included. This lets a test tell apart two releases
// whose versions compare equal, such as v1.2 and v1.2.0.
FakeRelease Release(const std::string& tag, std::vector<FakeAsset> assets) {
  FakeRelease release;
  release.tag = tag;
  release.html_url = "https://releases.invalid/" + tag;
  release.assets = std::move(assets);
  return release;
}
// Takes the release by value and returns the changed copy, so it can be wrapped around
// Release(...) inside a list.
FakeRelease Draft(FakeRelease release) {
  release.draft = true;
  return release;
}
FakeRelease Pre(FakeRelease release) {
  release.prerelease = true;
  return release;
}

// Runs PickRelease on whole answers, both well formed and broken. An answer that can't be used
// must yield no release, never a guess from the readable part.
TEST(PickReleaseTest, ChoosesTheNewestSuitableRelease) {
  struct Case {
    const char* name;
    std::string body;
    std::string prefix;
    bool allow_prerelease;
    std::string expected_version;  // "" when nothing is chosen
    std::string expected_page;     // checked when not empty
  };
  const std::string glob = "*linux-x64.zip";
  // The prefix is removed where the tag has it; what remains must begin with a digit. With
  // "packages-v", the tag "packages-v1.2.3" gives 1.2.3 and a plain "1.2.3" stays, but "v1.2.4" is
  // passed over although its number is higher. The list order matters for equal versions alone:
  // 1.10 beats 1.9 from the middle of the list, while v1.2 and v1.2.0 tie and the first stays.
  const std::vector<Case> cases = {
      {"a draft, then a pre-release, then the third",
       ReleaseListJson({Draft(Release("v1.3.0", {Zip("1.3.0")})), Pre(Release("v1.2.5", {Zip("1.2.5")})),
                        Release("v1.2.0", {Zip("1.2.0")})}),
       "v", false, "1.2.0", ""},
      {"pre-releases allowed",
       ReleaseListJson({Draft(Release("v1.3.0", {Zip("1.3.0")})), Pre(Release("v1.2.5", {Zip("1.2.5")})),
                        Release("v1.2.0", {Zip("1.2.0")})}),
       "v", true, "1.2.5", ""},
      {"a tag prefix is removed",
       ReleaseListJson({Release("packages-v1.2.3", {Zip("1")})}), "packages-v", false, "1.2.3", ""},
      {"a tag with another prefix begins with a letter",
       ReleaseListJson({Release("v1.2.4", {Zip("1")}), Release("packages-v1.2.3", {Zip("2")})}), "packages-v",
       false, "1.2.3", ""},
      {"a plain tag is kept as it is", ReleaseListJson({Release("1.2.3", {Zip("1")})}), "packages-v", false,
       "1.2.3", ""},
      {"an empty prefix", ReleaseListJson({Release("2.0", {Zip("1")}), Release("v3.0", {Zip("2")})}), "", false,
       "2.0", ""},
      {"pre-release identifiers without the flag",
       ReleaseListJson({Release("v1.3.0-beta1", {Zip("1")}), Release("v1.2.0", {Zip("2")})}), "v", false,
       "1.2.0", ""},
      {"pre-release identifiers allowed",
       ReleaseListJson({Release("v1.3.0-beta1", {Zip("1")}), Release("v1.2.0", {Zip("2")})}), "v", true,
       "1.3.0-beta1", ""},
      {"equal versions keep the first listed",
       ReleaseListJson({Release("v1.2", {Zip("a")}), Release("v1.2.0", {Zip("b")})}), "v", false, "1.2",
       "https://releases.invalid/v1.2"},
      {"the newest wins wherever it is listed",
       ReleaseListJson({Release("v1.0", {Zip("a")}), Release("v1.10", {Zip("b")}), Release("v1.9", {Zip("c")})}),
       "v", false, "1.10", ""},
      {"no matching asset on the newest: only the Windows build",
       ReleaseListJson({Release("v2.0.0", {{"TobblePort-windows-x64.zip", "https://downloads.invalid/w", "5"}}),
                        Release("v1.0.0", {Zip("1")})}),
       "v", false, "1.0.0", ""},
      {"a tag that is no version", ReleaseListJson({Release("vbeta", {Zip("1")}), Release("latest", {Zip("2")})}),
       "v", false, "", ""},
      {"an empty list", "[]", "v", false, "", ""},
      {"not JSON", "<html>rate limited</html>", "v", false, "", ""},
      {"truncated", ReleaseListJson({Release("v1.0.0", {Zip("1")})}).substr(0, 60), "v", false, "", ""},
      {"trailing text after the list", ReleaseListJson({Release("v1.0.0", {Zip("1")})}) + "]", "v", false, "", ""},
      {"white space after the list is fine", ReleaseListJson({Release("v1.0.0", {Zip("1")})}) + " \r\n\t", "v",
       false, "1.0.0", ""},
      {"a single release object", test::ReleaseJson(Release("v4.0.0", {Zip("4")})), "v", false, "4.0.0", ""},
      {"an answer that is neither list nor object", "\"v1.0.0\"", "v", false, "", ""},
      {"elements that are no objects are skipped",
       "[1, \"v9.0\", null, [], " + test::ReleaseJson(Release("v1.1", {Zip("1")})) + "]", "v", false, "1.1", ""},
      {"missing tag_name", R"([{"assets": [{"name": "a-linux-x64.zip", "browser_download_url": "u"}]}])", "v",
       false, "", ""},
      {"tag_name that is no string", R"([{"tag_name": 5, "assets": [{"name": "a-linux-x64.zip"}]}])", "", false,
       "", ""},
      {"missing assets", R"([{"tag_name": "v1.0"}])", "v", false, "", ""},
      {"assets that are no list", R"([{"tag_name": "v1.0", "assets": {"name": "a-linux-x64.zip"}}])", "v", false,
       "", ""},
      {"a draft flag that is no boolean counts as not set",
       R"([{"tag_name": "v1.0", "draft": "true", "assets": [{"name": "a-linux-x64.zip"}]}])", "v", false, "1.0",
       ""},
  };
  for (const Case& c : cases) {
    std::optional<ReleaseInfo> release = PickRelease(c.body, glob, c.prefix, c.allow_prerelease);
    // Cases that expect nothing stop here, because the checks further down read through the
    // optional.
    if (c.expected_version.empty()) {
      EXPECT_FALSE(release.has_value()) << c.name << ": chose " << (release ? release->version : "");
      continue;
    }
    ASSERT_TRUE(release.has_value()) << c.name;
    EXPECT_EQ(release->version, c.expected_version) << c.name;
    // Picking looks at a single list and leaves the channel empty; the full check names it later,
    // as the RunUpdateCheck tests show.
    EXPECT_EQ(release->channel, "") << c.name;
    if (!c.expected_page.empty()) {
      EXPECT_EQ(release->page_url, c.expected_page) << c.name;
    }
  }
}

TEST(PickReleaseTest, FillsTheAssetAndTheChecksumList) {
  // Two assets fit the pattern and two carry the checksum list's name, and the rules for them
  // differ: the first fitting archive is taken, but the last checksum list. The "old" list
  // therefore stands before the archive and the right one at the end.
  FakeRelease release = Release("v1.4.0", {{"notes.txt", "https://downloads.invalid/notes", "10"},
                                           Sums("old"),
                                           Zip("1.4.0", "123456"),
                                           {"Other-linux-x64.zip", "https://downloads.invalid/other", "9"},
                                           Sums("1.4.0")});
  std::optional<ReleaseInfo> picked = PickRelease(ReleaseListJson({release}), "*linux-x64.zip", "v", false);
  ASSERT_TRUE(picked.has_value());
  EXPECT_EQ(picked->version, "1.4.0");
  EXPECT_EQ(picked->page_url, "https://releases.invalid/v1.4.0");
  EXPECT_EQ(picked->asset_name, "TobblePort-1.4.0-linux-x64.zip");  // the first matching asset
  EXPECT_EQ(picked->download_url, "https://downloads.invalid/1.4.0.zip");
  EXPECT_EQ(picked->size, 123456u);
  EXPECT_EQ(picked->sha256sums_url, "https://downloads.invalid/1.4.0/SHA256SUMS.txt");  // a later list wins

  // The checksum list's name is matched exactly; without one the address stays empty.
  release.assets = {Zip("1.4.0"), {"sha256sums.txt", "https://downloads.invalid/lower", "1"}};
  // The list's name is now in lower case. The release is still picked, with an empty
  // sha256sums_url, so a missing checksum list doesn't rule a release out at this step.
  picked = PickRelease(ReleaseListJson({release}), "*linux-x64.zip", "v", false);
  ASSERT_TRUE(picked.has_value());
  EXPECT_EQ(picked->sha256sums_url, "");

  // An empty pattern matches no asset at all.
  EXPECT_FALSE(PickRelease(ReleaseListJson({release}), "", "v", false).has_value());
}

// A size that is no positive number lists none (the checksum list alone vouches for the download); one that no byte
// count can hold cannot be trusted, and its release is never chosen.
TEST(PickReleaseTest, AnAssetSizeIsAPositiveNumberOrNone) {
  struct Case {
    std::string size;                       // JSON text; "" leaves it out
    std::optional<std::uint64_t> expected;  // absent: the release cannot be trusted
  };
  // Fractions are cut off, so 123.9 gives 123 and 0.5 gives 0, which means no size is listed.
  // Values below zero also give 0, even -1e400, which is beyond a double. At the upper end 2^64 is
  // the first value refused: the double just below it is 2^64 - 2048 = 18446744073709549568 and
  // still fits.
  const Case cases[] = {
      {"", 0},
      {"0", 0},
      {"0.5", 0},
      {"123.9", 123},
      {"1.5e3", 1500},
      {"18446744073709549568", 18446744073709549568ull},  // the largest double below 2^64
      {"-5", 0},
      {"-1e400", 0},
      {"\"123\"", 0},
      {"null", 0},
      {"true", 0},
      {"[1]", 0},
      {"{}", 0},
      {"18446744073709551616", std::nullopt},  // 2^64
      {"1e400", std::nullopt},
  };
  for (const Case& c : cases) {
    // An older release with a sound size stands behind it.
    std::string body = ReleaseListJson({Release("v2.0", {Zip("2.0", c.size)}), Release("v1.0", {Zip("1.0", "7")})});
    // This optional output receives the release that was passed over because of its size, which
    // lets the caller tell the user about it.
    std::optional<ReleaseInfo> untrusted;
    std::optional<ReleaseInfo> picked = PickRelease(body, "*linux-x64.zip", "v", false, &untrusted);
    ASSERT_TRUE(picked.has_value()) << c.size;
    // A size that can be read, zero included, leaves 2.0 chosen and the extra output empty.
    if (c.expected) {
      EXPECT_EQ(picked->version, "2.0") << c.size;
      EXPECT_EQ(picked->size, *c.expected) << c.size;
      EXPECT_FALSE(untrusted.has_value()) << c.size;
    } else {
      // A size that can't be held moves the choice on to 1.0 with its 7 bytes, and 2.0 is reported
      // separately.
      EXPECT_EQ(picked->version, "1.0") << c.size;
      EXPECT_EQ(picked->size, 7u) << c.size;
      ASSERT_TRUE(untrusted.has_value()) << c.size;
      EXPECT_EQ(untrusted->version, "2.0") << c.size;
    }
  }
}

// ---------------------------------------------------------------------------------------------------------
// Choosing between the channels

TEST(ChooseReleaseTest, FollowsTheChannelAndTheReofferRule) {
  // Builds a pick with the fields this test needs. The return type is spelled out as an optional
  // so that the result fits the table's stable and beta columns directly.
  auto candidate = [](const char* version) {
    ReleaseInfo release;
    release.version = version;
    release.asset_name = std::string("asset-") + version;
    return std::optional<ReleaseInfo>(release);
  };
  const std::optional<ReleaseInfo> none;
  struct Case {
    const char* channel;
    bool reoffer;
    const char* current;
    std::optional<ReleaseInfo> stable;
    std::optional<ReleaseInfo> beta;
    const char* expected;  // the chosen version, or "" for none
  };
  // Without re-offer the chosen version must be newer than the current one, so 1.1 is not offered
  // over 1.1.0. With it any different version will do, even an older one: stable 1.1.0 replaces
  // 1.2.0. On beta a plain check takes the newer of the two picks, while a re-offer looks at the
  // beta pick alone, giving 1.2.0-rc.1 although stable has 1.6.0. An unknown channel name acts as
  // stable.
  const std::vector<Case> cases = {
      {"stable", false, "1.0.0", candidate("1.1.0"), none, "1.1.0"},
      {"stable", false, "1.1.0", candidate("1.1"), none, ""},
      {"stable", false, "1.2.0", candidate("1.1.0"), none, ""},
      {"stable", false, "1.0.0", none, candidate("2.0.0"), ""},
      {"stable", true, "1.2.0", candidate("1.1.0"), none, "1.1.0"},
      {"stable", true, "1.1.0", candidate("1.1.0"), none, ""},
      {"anything", false, "1.0.0", candidate("1.1.0"), candidate("1.5.0"), "1.1.0"},
      {"beta", false, "1.0.0", candidate("1.0.5"), candidate("1.1.0-beta.1"), "1.1.0-beta.1"},
      {"beta", false, "1.0.0", candidate("1.2.0"), candidate("1.1.0-beta.1"), "1.2.0"},
      {"beta", false, "1.0.0", candidate("1.1.0"), candidate("1.1.0"), "1.1.0"},
      {"beta", false, "1.0.0", candidate("1.1.0"), none, "1.1.0"},
      {"beta", false, "1.5.0", candidate("1.1.0"), candidate("1.2.0-rc.1"), ""},
      {"beta", true, "1.5.0", candidate("1.6.0"), candidate("1.2.0-rc.1"), "1.2.0-rc.1"},
      {"beta", true, "1.2.0-rc.1", candidate("1.6.0"), candidate("1.2.0-rc.1"), ""},
      {"beta", true, "1.0.0", candidate("1.6.0"), none, ""},
  };
  for (const Case& c : cases) {
    std::optional<ReleaseInfo> chosen = ChooseRelease(c.channel, c.reoffer, c.current, c.stable, c.beta);
    // None is turned into "" so that one comparison serves both kinds of case; no candidate has an
    // empty version.
    std::string got = chosen ? chosen->version : "";
    EXPECT_EQ(got, c.expected) << c.channel << (c.reoffer ? " reoffer" : "") << " current " << c.current;
  }
  // An equal version on both channels stays with the beta release itself.
  std::optional<ReleaseInfo> beta = candidate("1.1.0");
  // The versions are equal, so the mark is what shows which of the two was returned. The stable
  // candidate's channel stays empty.
  beta->channel = "beta";
  std::optional<ReleaseInfo> chosen = ChooseRelease("beta", false, "1.0", candidate("1.1.0"), beta);
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(chosen->channel, "beta");
}

// ---------------------------------------------------------------------------------------------------------
// The check against the loopback release service

constexpr const char* kRepo = "example-owner/tobble-port";
constexpr const char* kBetaRepo = "example-owner/tobble-port-beta";
// Made of the "/api" in the configured address, then "/repos/", the repository and "/releases". If
// one of these parts changes, the server has no route for the request and the check reports a
// failure.
constexpr const char* kListPath = "/api/repos/example-owner/tobble-port/releases";
constexpr const char* kBetaListPath = "/api/repos/example-owner/tobble-port-beta/releases";

// GoogleTest builds a new fixture for each test, so every test starts with an idle task, a cancel
// flag that is not set and an empty log.
class RunUpdateCheckTest : public ::testing::Test {
 protected:
  // The timeouts belong to the HTTP client and not to this object, so TearDown has to put the
  // defaults back for later tests.
  void SetUp() override {
    InitHttp();
    SetHttpTimeoutsForTesting({std::chrono::milliseconds(5000), std::chrono::milliseconds(1000)});
  }
  void TearDown() override { SetHttpTimeoutsForTesting({}); }

  // A configuration whose release-service address carries a path of its own, as an override may.
  UpdaterConfig Config(const ReleaseServer& server, const std::string& current) {
    // The asset pattern and the tag prefix keep their defaults. These tests depend on those
    // defaults choosing the Linux archive and removing the "v" from the tag.
    UpdaterConfig config;
    config.repo = kRepo;
    config.current_version = current;
    config.api_base = server.Url("/api");
    // The lambda writes into the fixture through this, so a configuration must not be used after
    // its test has ended.
    config.log = [this](const std::string& line) { log.push_back(line); };
    return config;
  }

  // Uses EXPECT because a GoogleTest ASSERT can't stand in a function that returns a value. If the
  // start fails, the test goes on and the requests after it fail too.
  static std::unique_ptr<ReleaseServer> Serve(const std::vector<Route>& routes) {
    auto server = std::make_unique<ReleaseServer>(routes);
    EXPECT_TRUE(server->Started()) << server->StartError();
    return server;
  }

  // Sets the query that the check sends with its request, so that one page of 20 releases is the
  // expected answer.
  static Route List(const std::string& path, const std::string& body) {
    Route route = Route::Body(path, body);
    route.query = "per_page=20";
    return route;
  }

  std::vector<std::string> log;
  Task task;
};

// The list sets two traps: the highest version is a pre-release, which stable passes over, and the
// chosen release names its Windows archive first. The exact log line and request are checked as
// well, so a change to either wording or address shows here.
TEST_F(RunUpdateCheckTest, FindsTheNewestReleaseWithOneRequest) {
  auto server = Serve({List(kListPath, ReleaseListJson({Pre(Release("v1.3.0", {Zip("1.3.0")})),
                                                         Release("v1.2.0", {WindowsZip("1.2.0"), Zip("1.2.0"),
                                                                            Sums("1.2.0")}),
                                                         Release("v1.1.0", {Zip("1.1.0")})}))});
  UpdateCheckResult out;
  // The returned text is the error, and empty means that the check ran; what it found is in the
  // result record.
  EXPECT_EQ(RunUpdateCheck(task, Config(*server, "1.0.0"), "stable", false, &out), "");
  ASSERT_TRUE(out.release.has_value());
  EXPECT_EQ(out.release->version, "1.2.0");
  EXPECT_EQ(out.release->asset_name, "TobblePort-1.2.0-linux-x64.zip");
  EXPECT_EQ(out.release->channel, "stable");
  EXPECT_EQ(out.release->sha256sums_url, "https://downloads.invalid/1.2.0/SHA256SUMS.txt");
  EXPECT_EQ(out.message, "Version 1.2.0 is out. You have version 1.0.0.");
  EXPECT_EQ(task.Status(), "Checking for updates");
  EXPECT_EQ(log, std::vector<std::string>{"update: stable: stable 1.2.0, beta not asked, this is 1.0.0"});

  std::vector<test::ServedRequest> requests = server->Requests();
  // An ASSERT, because the lines after it index the list and would read past its end if no request
  // had arrived.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].path, kListPath);
  EXPECT_EQ(requests[0].query, "per_page=20");
}

// 0.0.0 gets no special treatment: any release is newer than it, and the message names it like
// another version.
TEST_F(RunUpdateCheckTest, NothingInstalledYet) {
  auto server = Serve({List(kListPath, ReleaseListJson({Release("v0.1.0", {Zip("0.1.0")})}))});
  UpdateCheckResult out;
  EXPECT_EQ(RunUpdateCheck(task, Config(*server, "0.0.0"), "stable", false, &out), "");
  ASSERT_TRUE(out.release.has_value());
  EXPECT_EQ(out.message, "Version 0.1.0 is out. You have version 0.0.0.");
}

// A server that answered counts as reached even if the answer is useless, so each body gives an
// empty error and the "newest version" message. That differs from a failed request, which returns
// an error text.
TEST_F(RunUpdateCheckTest, AnswersWithoutASuitableReleaseMeanTheNewestIsInstalled) {
  const std::string good = ReleaseListJson({Release("v1.0.0", {Zip("1.0.0")})});
  const std::vector<std::string> bodies = {
      "not json at all",
      good.substr(0, good.size() / 2),
      good + "trailing",
      R"([{"draft": false, "prerelease": false, "html_url": "x"}])",
      R"([{"tag_name": "v9.0.0", "assets": [{"browser_download_url": "u", "size": 5}]}])",
      "",
      ReleaseListJson({Release("v0.9.0", {Zip("0.9.0")})}),
      // Denser than any release list: refused before it takes fifty times its size in memory.
      [] {
        // About 1.2 million characters for 600001 tiny elements. The text itself is modest, but a
        // parsed value takes far more memory than the two characters it is written with.
        std::string zeros = "[0";
        for (int i = 0; i < 600000; ++i) zeros += ",0";
        return zeros + "]";
      }(),
  };
  auto server = Serve({});
  for (const std::string& body : bodies) {
    server->SetRoutes({List(kListPath, body)});
    UpdateCheckResult out;
    // Puts an empty release into the record beforehand, so the check has to remove it; a result
    // left over from an earlier check would otherwise look like an offer.
    out.release = ReleaseInfo{};
    EXPECT_EQ(RunUpdateCheck(task, Config(*server, "1.0.0"), "stable", false, &out), "") << body;
    EXPECT_FALSE(out.release.has_value()) << body;
    EXPECT_EQ(out.message, "You have the newest version (1.0.0).") << body;
  }
  // A null result record is allowed.
  server->SetRoutes({List(kListPath, good)});
  // 1.0.0 is newer than 0.5, so here there is a release to report and the missing record matters.
  EXPECT_EQ(RunUpdateCheck(task, Config(*server, "0.5"), "stable", false, nullptr), "");
}

// A quoted number, a negative one and null are all read as size 0. The release is still offered,
// in contrast to a size too large to hold, which the next test covers.
TEST_F(RunUpdateCheckTest, AnAssetSizeThatIsNoPositiveNumberStillOffersTheRelease) {
  auto server = Serve({});
  for (const char* size : {"\"41000000\"", "-5", "null"}) {
    server->SetRoutes({List(kListPath, ReleaseListJson({Release("v2.0.0", {Zip("2.0.0", size), Sums("2.0.0")})}))});
    UpdateCheckResult out;
    EXPECT_EQ(RunUpdateCheck(task, Config(*server, "1.0.0"), "stable", false, &out), "") << size;
    ASSERT_TRUE(out.release.has_value()) << size;
    EXPECT_EQ(out.release->version, "2.0.0");
    EXPECT_EQ(out.release->size, 0u);
    EXPECT_EQ(out.message, "Version 2.0.0 is out. You have version 1.0.0.");
  }
}

TEST_F(RunUpdateCheckTest, ANewerReleaseThatCannotBeTrustedIsNamedNotHidden) {
  // Both upper versions list sizes beyond 64 bits, and the usable one is what is installed. The
  // message must name the newer of the two, 3.0.0, and not 2.0.0.
  const std::string list =
      ReleaseListJson({Release("v3.0.0", {Zip("3.0.0", "1e400")}), Release("v2.0.0", {Zip("2.0.0", "1e30")}),
                       Release("v1.0.0", {Zip("1.0.0", "100")})});
  auto server = Serve({List(kListPath, list)});
  UpdateCheckResult out;
  out.release = ReleaseInfo{};
  EXPECT_EQ(RunUpdateCheck(task, Config(*server, "1.0.0"), "stable", false, &out), "");
  EXPECT_FALSE(out.release.has_value());
  EXPECT_EQ(out.message,
            "Version 3.0.0 is out, but its download is listed with a size that cannot be trusted, so it is not "
            "offered. You have version 1.0.0.");
  // The size is logged once, for 3.0.0, before the summary line. The summary names 1.0.0 as the
  // stable pick, because the other releases were left out before the choice was made.
  EXPECT_EQ(log, (std::vector<std::string>{
                     "update: example-owner/tobble-port: version 3.0.0 lists a size for TobblePort-3.0.0-linux-x64.zip "
                     "that cannot be trusted",
                     "update: stable: stable 1.0.0, beta not asked, this is 1.0.0"}));

  // One that is not newer than the installed version changes nothing, and a trusted newer one is offered.
  EXPECT_EQ(RunUpdateCheck(task, Config(*server, "3.0.0"), "stable", false, &out), "");
  // With 3.0.0 installed the oversized entry is no longer news, so the ordinary message returns.
  EXPECT_EQ(out.message, "You have the newest version (3.0.0).");
  server->SetRoutes({List(kListPath, ReleaseListJson({Release("v3.0.0", {Zip("3.0.0", "1e400")}),
                                                       Release("v2.0.0", {Zip("2.0.0", "100")})}))});
  EXPECT_EQ(RunUpdateCheck(task, Config(*server, "1.0.0"), "stable", false, &out), "");
  ASSERT_TRUE(out.release.has_value());
  // An offer that can be used takes precedence: 2.0.0 is newer than 1.0.0, so it is given even
  // though the unusable 3.0.0 is newer still.
  EXPECT_EQ(out.release->version, "2.0.0");
}

TEST_F(RunUpdateCheckTest, AServiceThatCannotBeReachedLeavesTheResultAlone) {
  auto server = Serve({Route::Status(kListPath, 404, "{\"message\": \"Not Found\"}")});
  UpdateCheckResult out;
  // A text from an earlier check, which must survive all three failures below. On an error the
  // record isn't touched, so the caller can keep showing what it had.
  out.message = "from before";
  EXPECT_EQ(RunUpdateCheck(task, Config(*server, "1.0.0"), "stable", false, &out),
            "Could not check for updates. Check your internet connection and try again.");
  EXPECT_EQ(out.message, "from before");
  EXPECT_FALSE(out.release.has_value());
  // The user sees one general message for all these failures; the server's status goes into the
  // log with the repository's name.
  EXPECT_EQ(log, std::vector<std::string>{"update: example-owner/tobble-port: The server answered 404."});

  // No server at all behind the address.
  UpdaterConfig config = Config(*server, "1.0.0");
  // These two fail before any HTTP status exists, first at the connection and then at the address
  // itself, and must end in the same message.
  config.api_base = "http://127.0.0.1:1";
  EXPECT_EQ(RunUpdateCheck(task, config, "stable", false, &out),
            "Could not check for updates. Check your internet connection and try again.");
  config.api_base = "not an address";
  EXPECT_EQ(RunUpdateCheck(task, config, "stable", false, &out),
            "Could not check for updates. Check your internet connection and try again.");
  EXPECT_EQ(out.message, "from before");
}

TEST_F(RunUpdateCheckTest, ACancelledCheckSaysSo) {
  auto server = Serve({List(kListPath, ReleaseListJson({Release("v2.0.0", {Zip("2.0.0")})}))});
  // The flag is set before the call, so the check itself must not clear it. Clearing belongs to
  // starting a task, which the StartUpdateCheck test relies on when it checks again after a
  // cancel.
  task.cancel = true;
  UpdateCheckResult out;
  EXPECT_EQ(RunUpdateCheck(task, Config(*server, "1.0.0"), "stable", false, &out), "Cancelled.");
  EXPECT_FALSE(out.release.has_value());
  EXPECT_EQ(out.message, "");
}

// With beta_repo empty, "beta" behaves as stable throughout: one request, no pre-releases, and
// "stable" in the result, the message and the log. Asking for a re-offer changes the wording to
// "is the newest on the stable channel".
TEST_F(RunUpdateCheckTest, TheBetaChannelWithoutABetaRepositoryIsStable) {
  auto server = Serve({List(kListPath, ReleaseListJson({Pre(Release("v2.0.0-beta.1", {Zip("b")})),
                                                         Release("v1.5.0", {Zip("1.5.0")})}))});
  UpdateCheckResult out;
  EXPECT_EQ(RunUpdateCheck(task, Config(*server, "1.0.0"), "beta", true, &out), "");
  ASSERT_TRUE(out.release.has_value());
  EXPECT_EQ(out.release->version, "1.5.0");
  EXPECT_EQ(out.release->channel, "stable");
  EXPECT_EQ(out.message, "Version 1.5.0 is the newest on the stable channel.");
  EXPECT_EQ(log, std::vector<std::string>{"update: stable: stable 1.5.0, beta not asked, this is 1.0.0"});
  EXPECT_EQ(server->Requests().size(), 1u);
}

TEST_F(RunUpdateCheckTest, TheBetaChannelAsksBothRepositories) {
  const std::string stable_list = ReleaseListJson({Release("v1.5.0", {Zip("1.5.0")})});
  // beta.10 stands second and is the newer one, so neither the list order nor a comparison by text
  // would find it. Both are marked as pre-releases, which are allowed when the beta repository is
  // read.
  const std::string beta_list = ReleaseListJson({Pre(Release("v1.6.0-beta.2", {Zip("b2")})),
                                                  Pre(Release("v1.6.0-beta.10", {Zip("b10")}))});
  auto server = Serve({List(kListPath, stable_list), List(kBetaListPath, beta_list)});
  UpdaterConfig config = Config(*server, "1.0.0");
  config.beta_repo = kBetaRepo;

  UpdateCheckResult out;
  EXPECT_EQ(RunUpdateCheck(task, config, "beta", false, &out), "");
  ASSERT_TRUE(out.release.has_value());
  EXPECT_EQ(out.release->version, "1.6.0-beta.10");
  EXPECT_EQ(out.release->channel, "beta");
  EXPECT_EQ(out.message, "Version 1.6.0-beta.10 is out. You have version 1.0.0.");
  // 1.6.0-beta.10 beats stable 1.5.0 on its main numbers, so its being a pre-release does not
  // matter here.
  EXPECT_EQ(log.back(), "update: beta: stable 1.5.0, beta 1.6.0-beta.10, this is 1.0.0");
  std::vector<test::ServedRequest> requests = server->Requests();
  ASSERT_EQ(requests.size(), 2u);
  // The stable list is asked for first, and both are asked for even though either could have held
  // the answer.
  EXPECT_EQ(requests[0].path, kListPath);
  EXPECT_EQ(requests[1].path, kBetaListPath);

  // The stable list failing still leaves the beta side's answer.
  server->SetRoutes({Route::Status(kListPath, 500), List(kBetaListPath, beta_list)});
  // The lines of the first check are removed so that the whole log can be compared; the result
  // record is reused on purpose and must be overwritten.
  log.clear();
  EXPECT_EQ(RunUpdateCheck(task, config, "beta", true, &out), "");
  ASSERT_TRUE(out.release.has_value());
  EXPECT_EQ(out.message, "Version 1.6.0-beta.10 is the newest on the beta channel.");
  EXPECT_EQ(log, (std::vector<std::string>{"update: example-owner/tobble-port: The server answered 500.",
                                           "update: beta: stable none, beta 1.6.0-beta.10, this is 1.0.0"}));

  // And the other way round; with nothing to re-offer the user stays where they are.
  server->SetRoutes({List(kListPath, stable_list), Route::Status(kBetaListPath, 404)});
  log.clear();
  // Stable 1.5.0 is newer than 1.0.0 and was found, yet a re-offer on beta gives a beta release or
  // nothing. The release left in the record by the call before must be gone as well.
  EXPECT_EQ(RunUpdateCheck(task, config, "beta", true, &out), "");
  EXPECT_FALSE(out.release.has_value());
  EXPECT_EQ(out.message,
            "There is no beta right now, so you stay on version 1.0.0. The next beta is offered as soon as it is out.");
  EXPECT_EQ(log.back(), "update: beta: stable 1.5.0, beta none, this is 1.0.0");

  // Both failing is a service that was not reached.
  server->SetRoutes({});
  // One list failing is tolerated, as the two checks above show; the error text is returned when
  // neither repository gave an answer.
  EXPECT_EQ(RunUpdateCheck(task, config, "beta", false, &out),
            "Could not check for updates. Check your internet connection and try again.");
}

// ---------------------------------------------------------------------------------------------------------
// The launcher's own check on its task

// Waits for the task's end the way the interface thread does: by polling.
int FinishTask(Task& task, std::string* result) {
  // Finish gives 0 until the task has ended, then its end state along with the result text.
  // Collecting the end also returns the task to idle, which a later start needs, so a test calls
  // this after each check it started.
  for (;;) {
    if (int end = task.Finish(result)) return end;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

TEST_F(RunUpdateCheckTest, StartUpdateCheckRunsTheCheckOnTheStatesTask) {
  // The server holds back its headers for up to 30 seconds, which leaves the task running while
  // the assertions look at the state. The cancel further down ends the wait early.
  Route slow = List(kListPath, ReleaseListJson({Release("v1.2.0", {Zip("1.2.0")})}));
  slow.stall_headers = true;
  slow.stall_seconds = 30;
  auto server = Serve({slow});
  UpdatesState state;
  // Both texts are left over from an imagined earlier check, and the start must empty them before
  // the new result is in.
  state.message = "old line";
  state.check.message = "old check";
  StartUpdateCheck(state, Config(*server, "1.0.0"), "stable", false);
  EXPECT_TRUE(state.checking);
  EXPECT_EQ(state.message, "");
  EXPECT_EQ(state.check.message, "");
  EXPECT_EQ(state.task.Status(), "Checking for updates");
  EXPECT_FALSE(state.CanUpdate());  // a check is running

  // A second start while it runs changes nothing.
  state.checking = false;
  StartUpdateCheck(state, Config(*server, "1.0.0"), "stable", false);
  EXPECT_FALSE(state.checking);

  state.task.cancel = true;
  std::string result;
  EXPECT_EQ(FinishTask(state.task, &result), Task::kCancelled);
  EXPECT_EQ(result, "Cancelled.");

  server->SetRoutes({List(kListPath, ReleaseListJson({Release("v1.2.0", {Zip("1.2.0")})}))});
  // The cancel flag was set for the run before, so this start has to reset it; otherwise the check
  // would end as cancelled again. It also relies on FinishTask having collected that run.
  StartUpdateCheck(state, Config(*server, "1.0.0"), "stable", false);
  EXPECT_EQ(FinishTask(state.task, &result), Task::kDone);
  ASSERT_TRUE(state.check.release.has_value());
  EXPECT_EQ(state.check.message, "Version 1.2.0 is out. You have version 1.0.0.");
  // An update is possible now because the check has ended, a release is in the record, and nothing
  // is being updated or already installed. The steps below take these conditions away one at a
  // time.
  EXPECT_TRUE(state.CanUpdate());

  // Nothing starts while an update is under way or installed.
  state.updating = true;
  // Collecting the task did not go through the state, so this flag is lowered by hand to serve as
  // the probe once more.
  state.checking = false;
  StartUpdateCheck(state, Config(*server, "1.0.0"), "stable", false);
  EXPECT_FALSE(state.checking);
  EXPECT_EQ(state.task.state.load(), Task::kIdle);
  state.updating = false;
  // An installed update blocks a new check and another update, even though the record still holds
  // 1.2.0 from the earlier check.
  state.installed = true;
  StartUpdateCheck(state, Config(*server, "1.0.0"), "stable", false);
  EXPECT_EQ(state.task.state.load(), Task::kIdle);
  EXPECT_FALSE(state.CanUpdate());

  // A check that finds nothing leaves nothing to update to.
  state.installed = false;
  // The server still lists 1.2.0, which is now the current version, so the check succeeds without
  // an offer. The release found before must be removed, or CanUpdate would still be true.
  StartUpdateCheck(state, Config(*server, "1.2.0"), "stable", false);
  EXPECT_EQ(FinishTask(state.task, &result), Task::kDone);
  EXPECT_FALSE(state.check.release.has_value());
  EXPECT_EQ(state.check.message, "You have the newest version (1.2.0).");
  EXPECT_FALSE(state.CanUpdate());
}

}  // namespace
}  // namespace qst
