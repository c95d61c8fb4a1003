/*
 * Tests how the Steam folder is found and which accounts in it are used. Fake Steam trees are
 * built under a temporary HOME, FindSteam is run on them, and its folder and account list are
 * compared with what was planted. The choice of the signed-in account is also tested directly
 * through ChooseSteamAccount, which takes the text of the sign-in list and the names of the
 * account folders. FindSteam reads HOME, so each test that calls it sets the variable first.
 */
#include "integration/steam_folders.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "support/steam_files.h"
#include "support/temp_dir.h"
#include "update/scoped_env.h"

namespace qst {
namespace {

using test::LoginUser;
using test::LoginUsersVdf;
using test::MakeFakeSteam;
using test::ScopedEnv;
using test::SteamIdOf;
using test::TempDir;

// The order is the order of preference: where several places hold a Steam folder, the lowest index
// wins. The tests refer to these places by index.
const char* const kPlaces[] = {
    ".steam/steam",
    ".local/share/Steam",
    ".var/app/com.valvesoftware.Steam/.local/share/Steam",
};

TEST(SteamFolders, TheCandidatesAreTheClientsFoldersInTheHomeInOrder) {
  TempDir home;
  // All three spellings must give the same candidates as the plain path. The folder x is never
  // created, so the ".." has to be resolved on the text alone.
  for (const std::string& given : {home.path(), home.path() + "/", home.path() + "/./x/.."}) {
    ScopedEnv env("HOME", given.c_str());
    std::vector<std::string> expected;
    for (const char* place : kPlaces) expected.push_back(home / place);
    EXPECT_EQ(SteamFolderCandidates(), expected) << given;
  }
}

TEST(SteamFolders, TheFirstPlaceWithAUserdataFolderIsSteam) {
  struct Case {
    std::vector<int> installed;  // indices into kPlaces that hold a Steam folder
    int found;                   // -1: none
  };
  // {2, 0} creates the last place before the first and still expects 0, so the order of creation
  // plays no part.
  const Case cases[] = {
      {{}, -1}, {{0}, 0}, {{1}, 1}, {{2}, 2}, {{1, 2}, 1}, {{0, 1, 2}, 0}, {{2, 0}, 0},
  };
  for (const Case& c : cases) {
    TempDir home;
    ScopedEnv env("HOME", home.path().c_str());
    for (int place : c.installed) {
      // Each installation has an account of its own, so the answer tells which one was read.
      MakeFakeSteam(home / kPlaces[place], {std::to_string(100 + place)}, "", "");
    }
    std::optional<SteamLocation> steam = FindSteam();
    if (c.found < 0) {
      EXPECT_FALSE(steam.has_value());
      continue;
    }
    // ASSERT leaves the test here, so the optional is never dereferenced while empty.
    ASSERT_TRUE(steam.has_value());
    EXPECT_EQ(steam->folder, home / kPlaces[c.found]);
    EXPECT_EQ(steam->accounts, std::vector<std::string>{std::to_string(100 + c.found)});
  }
}

TEST(SteamFolders, EveryNumberedFolderCountsWhenNoSignedInAccountIsKnown) {
  TempDir home;
  ScopedEnv env("HOME", home.path().c_str());
  const std::string steam = home / kPlaces[1];
  // Only "20", "3" and the ten-digit name, which is past 32 bits, may count from this row. "0",
  // "anonymous" and "12a" must not.
  MakeFakeSteam(steam, {"20", "0", "anonymous", "3", "12a", "9999999999"}, "", "");
  test::WriteFile(steam + "/userdata/55", "a file, not an account");
  // A link to a real folder counts as an account (44), while a dangling one does not (66).
  ASSERT_EQ(::symlink((steam + "/userdata/3").c_str(), (steam + "/userdata/44").c_str()), 0);
  ASSERT_EQ(::symlink((steam + "/missing").c_str(), (steam + "/userdata/66").c_str()), 0);
  // The order is that of text, not of numbers, so "20" comes before "3".
  const std::vector<std::string> expected{"20", "3", "44", "9999999999"};
  // No sign-in list, one that names no account with a folder, and one that is not a text file.
  for (const std::string& loginusers :
       {std::string(), LoginUsersVdf({{SteamIdOf(77), true, "5"}}), std::string("\x00\xFF{{\"", 5)}) {
    // The empty string stands for no file at all, so nothing is written on the first round.
    if (!loginusers.empty()) test::WriteFile(steam + "/config/loginusers.vdf", loginusers);
    std::optional<SteamLocation> found = FindSteam();
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->accounts, expected);
  }
  // The folder "0" alone is no account.
  TempDir other;
  ScopedEnv other_home("HOME", other.path().c_str());
  // Even a sign-in list that marks account 0 as most recent does not make the folder "0" an
  // account.
  MakeFakeSteam(other / kPlaces[0], {"0", "anonymous"}, LoginUsersVdf({{SteamIdOf(0), true, "1"}}), "");
  EXPECT_FALSE(FindSteam().has_value());
}

TEST(SteamFolders, TheSignedInAccountIsChosenByMostRecentThenTimestamp) {
  const std::vector<std::string> folders{"1", "2", "3", "4"};
  struct Case {
    const char* what;
    std::vector<LoginUser> users;
    std::string chosen;
  };
  // The recent mark is compared first, then the stamp, and a tie keeps the earlier user.
  // 18446744073709551616 is one past the 64-bit maximum, so it is held at that maximum and ties
  // with the longer number. 18446744073709551614 is one below the maximum and so loses to a stamp
  // held there.
  const Case cases[] = {
      {"the most recent wins over a larger stamp", {{SteamIdOf(1), false, "900"}, {SteamIdOf(2), true, "100"}}, "2"},
      {"neither recent: the larger stamp", {{SteamIdOf(1), false, "100"}, {SteamIdOf(2), false, "900"}}, "2"},
      {"both recent, equal stamps: the first", {{SteamIdOf(3), true, "5"}, {SteamIdOf(2), true, "5"}}, "3"},
      {"no stamps: the first", {{SteamIdOf(4), false, ""}, {SteamIdOf(1), false, ""}}, "4"},
      {"an account without a folder is ignored", {{SteamIdOf(9), true, "9"}, {SteamIdOf(1), false, "1"}}, "1"},
      {"none has a folder", {{SteamIdOf(9), true, "9"}}, ""},
      {"stamps past 64 bits both saturate, so the first stays",
       {{SteamIdOf(1), false, "99999999999999999999999"}, {SteamIdOf(2), false, "18446744073709551616"}}, "1"},
      {"a stamp past 64 bits is larger than any that fits",
       {{SteamIdOf(1), false, "18446744073709551614"}, {SteamIdOf(2), false, "99999999999999999999"}}, "2"},
  };
  for (const Case& c : cases) EXPECT_EQ(ChooseSteamAccount(LoginUsersVdf(c.users), folders), c.chosen) << c.what;

  struct TextCase {
    const char* what;
    std::string text;
    std::string chosen;
  };
  // Ids ending in 729, 730 and 731 are accounts 1, 2 and 3. With the mark "10", account 1 is not
  // recent, so stamp 2 beats stamp 1. With stamps "x" and "8", the "x" is skipped and 8 beats 7.
  // In the last case the nested mark still belongs to account 1, because its block runs to the
  // first '}'; both accounts are then recent without stamps, and the first stays.
  const TextCase texts[] = {
      {"the first individual id is account 1", "\"76561197960265729\" { }", "1"},
      {"an id below the first individual one", "\"00000000000000003\" { \"MostRecent\" \"1\" }", ""},
      {"keys in any letter case, spaces of any kind",
       "\"76561197960265730\"\n{\"timestamp\"\t\"7\"}\"76561197960265731\"\v\f\r\n{ \"MOSTRECENT\"\n\n\"1\" }", "3"},
      {"16 or 18 digits are no id", "\"7656119796026573\" {} \"765611979602657300\" {}", ""},
      {"a block without its closing brace", "\"76561197960265729\" { \"MostRecent\" \"1\"", ""},
      {"a recent mark that is not \"1\"", "\"76561197960265729\"{\"MostRecent\" \"10\" \"Timestamp\" \"1\"}"
       "\"76561197960265730\"{\"Timestamp\" \"2\"}", "2"},
      {"the first stamp made of digits counts",
       "\"76561197960265729\"{\"Timestamp\" \"x\" \"Timestamp\" \"8\"}\"76561197960265730\"{\"Timestamp\" \"7\"}", "1"},
      {"a brace inside the block ends nothing but the first '}' does",
       "\"76561197960265729\"{ \"x\" { \"MostRecent\" \"1\" } \"76561197960265730\" { \"MostRecent\" \"1\" }", "1"},
  };
  for (const TextCase& c : texts) EXPECT_EQ(ChooseSteamAccount(c.text, folders), c.chosen) << c.what;
}

TEST(SteamFolders, FindSteamChangesOnlyTheChosenAccount) {
  TempDir home;
  ScopedEnv env("HOME", home.path().c_str());
  const std::string steam = home / kPlaces[2];
  // Account 1 has the later stamp, but account 3 carries the recent mark and wins. Account 2 has a
  // folder and no sign-in entry, so it must not appear.
  MakeFakeSteam(steam, {"1", "2", "3"},
                LoginUsersVdf({{SteamIdOf(1), false, "1700000900"}, {SteamIdOf(3), true, "1700000100"}}), "");
  std::optional<SteamLocation> found = FindSteam();
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->folder, steam);
  EXPECT_EQ(found->accounts, std::vector<std::string>{"3"});
}

TEST(SteamFolders, HostileSignInListsEndQuickly) {
  // Many quoted ids whose block never closes, and many keys whose value never closes.
  std::string open_blocks;
  // Searching to the end of the text again for each id would cost quadratic time. No clock is
  // checked, so a slow scan shows only as a long run.
  for (int i = 0; i < 20000; ++i) open_blocks += "\"76561197960265729\" { ";
  EXPECT_EQ(ChooseSteamAccount(open_blocks, {"1"}), "");
  std::string open_values = "\"76561197960265729\" { ";
  for (int i = 0; i < 20000; ++i) open_values += "\"Timestamp\" \"";
  // The final brace follows an opening quote and still closes the block, so account 1 is chosen
  // without a usable stamp.
  EXPECT_EQ(ChooseSteamAccount(open_values + "}", {"1"}), "1");
}

}  // namespace
}  // namespace qst
