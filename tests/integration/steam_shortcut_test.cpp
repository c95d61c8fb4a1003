/*
 * Tests adding the launcher to Steam's binary shortcut list, together with its grid pictures and
 * controller setting, and the file reading and replacing beneath that. The fixture builds a fake
 * Steam folder, treats the running test program as the launcher, and works out the app id that
 * names the pictures. Most AddToSteam tests plant a list, run it, then compare whole files byte
 * for byte with ones built by BinaryVdfBuilder. Per account the expected order is: read the list,
 * back it up, save the new one, then change the controller setting. An unreadable list ends the
 * run before later accounts are touched. The hub configuration is global, so it is set before the
 * code runs and reset afterwards.
 */
#include "integration/steam_shortcut.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include <gtest/gtest.h>

#include "core/hub_config.h"
#include "core/install_layout.h"
#include "integration/path_compare.h"
#include "integration/steam_file_io.h"
#include "integration/steam_sentences.h"
#include "platform/files.h"
#include "support/steam_files.h"
#include "support/temp_dir.h"

namespace qst {
namespace {

using test::BinaryVdfBuilder;
using test::Exists;
using test::ReadFile;
using test::ShellQuoted;
using test::TempDir;
using test::WriteFile;

// The eight-byte PNG signature. The tests append a name to it, so the pictures differ from one
// another and a swapped file is noticed.
const std::string kPng = "\x89PNG\r\n\x1A\n";

// The CRC-32 as zlib computes it, with the top bit set: the reference the app id is checked against.
std::uint32_t ZlibAppId(const std::string& exe_text, const std::string& name) {
  // Python turns argument bytes that are not valid in its encoding into surrogates; encoding with
  // surrogateescape turns them back, so the checksum covers the bytes that were passed.
  std::string out = test::RunShellOutput(
      "python3 -c 'import sys, zlib; print(zlib.crc32(sys.argv[1].encode(\"utf-8\", \"surrogateescape\") + "
      "sys.argv[2].encode(\"utf-8\", \"surrogateescape\")) | 0x80000000)' " +
      ShellQuoted(exe_text) + " " + ShellQuoted(name));
  // stoul throws when the output does not start with a number, so a failed command cannot pass for
  // an id of 0.
  return static_cast<std::uint32_t>(std::stoul(out));
}

// Builds one picture for each row of kSteamArtRows, in the same order, so an index into the result
// is also an index into the table.
std::vector<SteamArtFile> FivePictures() {
  std::vector<SteamArtFile> art;
  for (const SteamArtRow& row : kSteamArtRows) art.push_back({row.suffix, "", kPng + row.remote_name});
  return art;
}

std::vector<VdfNode> ParseFile(const std::string& path) {
  std::vector<VdfNode> tree;
  // ASSERT cannot be used in a function that returns a value, so after a failed parse the caller
  // still goes on with whatever the tree holds.
  EXPECT_TRUE(ParseBinaryVdf(ReadFile(path), tree)) << path;
  return tree;
}

// The reference points into the tree passed in, so the tree must be a named variable that outlives
// it. Without a "shortcuts" node the result is a shared empty list, which lets a size check fail
// cleanly instead of dereferencing null.
const std::vector<VdfNode>& Entries(const std::vector<VdfNode>& tree) {
  static const std::vector<VdfNode> none;
  const VdfNode* shortcuts = FindVdfChild(tree, "shortcuts");
  return shortcuts ? shortcuts->children : none;
}

std::string Upper(std::string text) {
  // toupper is undefined for negative values, which a plain char can hold for bytes above 127;
  // hence the cast to unsigned char first.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// GoogleTest makes a new fixture object for each test, so dir_ starts empty every time, while the
// hub configuration is shared by the whole program and has to be reset.
class SteamShortcutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The configuration comes first because the folder and the shortcut name read below belong to
    // the configured launcher.
    hub::GetHubConfig() = hub::MakeHubConfig();
    exe_ = OwnExePath();
    ASSERT_FALSE(exe_.empty());
    // The quotes are part of the text that is stored and hashed. Leaving them out would give a
    // different app id and so different picture names.
    exe_text_ = "\"" + exe_ + "\"";
    start_text_ = "\"" + hub::BaseDir() + "\"";
    app_id_ = ShortcutAppId(exe_text_, ShortcutAppName());
  }
  void TearDown() override { hub::GetHubConfig() = hub::HubConfig(); }

  // Creates the accounts with a controller file but no shortcut list, and returns the location
  // directly, so these tests do not depend on FindSteam or HOME.
  SteamLocation Steam(const std::vector<std::string>& accounts) {
    test::MakeFakeSteam(dir_.path(), accounts, "", test::LocalConfigVdf("", false));
    return {dir_.path(), accounts};
  }
  std::string List(const std::string& account) { return ShortcutsVdfPath(dir_.path(), account); }
  std::string Grid(const std::string& account) { return dir_ / ("userdata/" + account + "/config/grid"); }
  // The id must stay unsigned here: its top bit is set, so a signed number would print with a
  // minus sign and name another file.
  std::string GridFile(const std::string& account, std::uint32_t id, const char* suffix) {
    return Grid(account) + "/" + std::to_string(id) + suffix;
  }

  TempDir dir_;
  std::string exe_;
  std::string exe_text_;
  std::string start_text_;
  std::uint32_t app_id_ = 0;
};

TEST_F(SteamShortcutTest, TheAppIdIsZlibsCrc32OfThePathAndNameWithTheTopBitSet) {
  // 0xCBF43926 is the well-known CRC-32 check value for "123456789". Its top bit is already set,
  // so the OR changes nothing in this case.
  EXPECT_EQ(ShortcutAppId("123456789", ""), 0xCBF43926u | 0x80000000u);
  // The cases cover backslashes, bytes outside ASCII and two empty strings. The CRC of nothing is
  // 0, so the last id is exactly 2147483648, the lowest one possible.
  const std::pair<std::string, std::string> cases[] = {
      {"\"/home/player/.local/share/tobble-skidorama/TobbleSkidorama\"", "Tobble Skidorama Diroduredi"},
      {"\"C:\\Games\\Tobble\\TobbleSkidorama.exe\"", "Tobble Skidorama Diroduredi"},
      {"\"/home/j\xC3\xB6rg/Spiele/TobbleSkidorama\"", "Caf\xC3\xA9"},
      {"", ""},
  };
  for (const auto& [exe, name] : cases) {
    std::uint32_t id = ShortcutAppId(exe, name);
    EXPECT_EQ(id, ZlibAppId(exe, name)) << exe;
    EXPECT_GE(id, 2147483648u);
  }
}

TEST_F(SteamShortcutTest, ANewEntryKeyIsOneMoreThanTheLargestNumberedKey) {
  struct Case {
    std::vector<std::string> keys;
    std::string next;
  };
  // Keys made of digits alone are compared as numbers: "007" and "6" give 8, without the leading
  // zeros. A key with a letter or a space, or an empty one, is passed over, and with no numbered
  // key left the answer is "0". The long run of nines needs a carry through every digit and grows
  // by one.
  const Case cases[] = {
      {{}, "0"},
      {{"0", "1", "7"}, "8"},
      {{"7", "1", "0"}, "8"},
      {{"a", "x1"}, "0"},
      {{"a", "3", "x9"}, "4"},
      {{"9"}, "10"},
      {{"007", "6"}, "8"},
      {{"000"}, "1"},
      {{"", " 5", "5 "}, "0"},
      // Past what any integer holds: still one more, never a key that is already there.
      {{"18446744073709551615", "3"}, "18446744073709551616"},
      {{"99999999999999999999999999999999"}, "100000000000000000000000000000000"},
  };
  for (const Case& c : cases) {
    std::vector<VdfNode> entries;
    for (const std::string& key : c.keys) entries.push_back(MakeVdfMap(key));
    EXPECT_EQ(NextShortcutKey(entries), c.next) << testing::PrintToString(c.keys);
  }
}

TEST_F(SteamShortcutTest, ANewEntryHasItsEighteenChildrenInOrder) {
  VdfNode entry = MakeShortcutEntry("4", app_id_, exe_text_, start_text_);
  std::string bytes;
  WriteBinaryVdf({entry}, bytes);
  BinaryVdfBuilder expected;
  test::AppendLauncherShortcut(expected, "4", app_id_, "Tobble Skidorama Diroduredi", exe_text_, start_text_, "");
  // Comparing bytes also pins the order, the types and the spelling of the keys. The extra End is
  // the byte that closes the top level.
  EXPECT_EQ(bytes, expected.End().Bytes());
}

TEST_F(SteamShortcutTest, TheEntryIsFoundByTheFileItsPathNames) {
  const std::string folder = hub::BaseDir();
  const std::string name = exe_.substr(exe_.find_last_of('/') + 1);
  struct Case {
    std::string exe_text;
    bool found;
  };
  std::string backslashed = exe_;
  std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
  // Letter case, the kind of slash, doubled slashes, dot segments and the surrounding quotes make
  // no difference. The file name must still match to its end: a trailing "2" names another file,
  // and the folder alone is no match.
  const Case cases[] = {
      {exe_text_, true},
      {exe_, true},
      {Upper(exe_text_), true},
      {backslashed, true},
      {"\"" + folder + "/./sub/../" + name + "\"", true},
      {"\"" + folder + "//" + name + "\"", true},
      {"\"" + exe_ + "2\"", false},
      {"\"" + folder + "\"", false},
      {"\"\"", false},
      {"", false},
  };
  for (const Case& c : cases) {
    std::vector<VdfNode> entries;
    entries.push_back(MakeVdfMap("0"));
    entries.back().children.push_back(MakeVdfString("Exe", c.exe_text));
    EXPECT_EQ(FindShortcutEntry(entries, exe_) != nullptr, c.found) << c.exe_text;
  }

  // Only a map whose "exe" is a string is an entry.
  std::vector<VdfNode> entries{MakeVdfString("0", exe_text_), MakeVdfMap("1"), MakeVdfMap("2")};
  entries[1].children.push_back(MakeVdfInt("exe", 1));
  entries[2].children.push_back(MakeVdfString("EXE", exe_text_));
  // The result points into the vector itself, so comparing addresses proves which entry was found.
  EXPECT_EQ(FindShortcutEntry(entries, exe_), &entries[2]);
}

TEST_F(SteamShortcutTest, AnAccountWithoutAListGetsTheEntryItsArtAndTheControllerSetting) {
  SteamLocation steam = Steam({"12345"});
  SteamAddResult result = AddToSteam(steam, FivePictures());
  EXPECT_TRUE(result.ok) << result.message;
  EXPECT_EQ(result.art_count, 5);

  const std::string icon = GridFile("12345", app_id_, "_icon.png");
  BinaryVdfBuilder expected;
  expected.Map("shortcuts");
  // The entry stores the full path of its icon in the grid folder, so the app id must be settled
  // before the entry can be written.
  test::AppendLauncherShortcut(expected, "0", app_id_, "Tobble Skidorama Diroduredi", exe_text_, start_text_, icon);
  // The first End closes the "shortcuts" map and the second closes the top level.
  EXPECT_EQ(ReadFile(List("12345")), expected.End().End().Bytes());

  for (const SteamArtRow& row : kSteamArtRows) {
    EXPECT_EQ(ReadFile(GridFile("12345", app_id_, row.suffix)), kPng + row.remote_name) << row.suffix;
  }
  // No list was there, so there is nothing to back up; the controller file was changed and kept.
  EXPECT_FALSE(Exists(SteamBackupPath(List("12345"))));
  const std::string config = dir_ / "userdata/12345/config/";
  EXPECT_EQ(ReadFile(SteamBackupPath(config + "localconfig.vdf")), test::LocalConfigVdf("", false));
  // The new block must sit two tabs deep, with its value one tab deeper, keyed by the decimal app
  // id.
  EXPECT_NE(ReadFile(config + "localconfig.vdf").find("\"" + std::to_string(app_id_) +
                                                      "\"\n\t\t{\n\t\t\t\"UseSteamControllerConfig\"\t\t\"0\""),
            std::string::npos);
  // Only the files themselves remain: no temporary file is left anywhere.
  std::vector<std::string> files = test::ListFiles(config);
  // Five pictures, plus the list, the controller file and that file's backup.
  EXPECT_EQ(files.size(), 5u + 3u) << testing::PrintToString(files);
}

TEST_F(SteamShortcutTest, AnExistingListKeepsItsEntriesAndGainsOneAfterTheLargestKey) {
  SteamLocation steam = Steam({"777"});
  // The keys have a gap after "1", so the new key shows that the largest number counts: 8, not 3,
  // the number of entries. The negative app id and the varied fields must come through unchanged.
  const std::string before = test::ShortcutsVdfBytes({
      {"0", -5, "Emulator", "\"/opt/emu/emu\"", "\"/opt/emu/\"", {"favorite"}, true},
      {"1", 12, "Other", "\"/opt/other\"", "\"/opt/\"", {}, false},
      {"7", 99, "Third", "/opt/third", "", {"x"}, true},
  });
  WriteFile(List("777"), before);
  SteamAddResult result = AddToSteam(steam, FivePictures());
  ASSERT_TRUE(result.ok) << result.message;

  // The old list, byte for byte, is the start of the new one; only our entry is added to the map.
  std::string after = ReadFile(List("777"));
  BinaryVdfBuilder expected;
  // The last two bytes close the map and the top level. They are cut off so that the new entry can
  // follow the old ones, and the two End calls below put them back.
  expected.Append(before.substr(0, before.size() - 2));
  test::AppendLauncherShortcut(expected, "8", app_id_, "Tobble Skidorama Diroduredi", exe_text_, start_text_,
                               GridFile("777", app_id_, "_icon.png"));
  EXPECT_EQ(after, expected.End().End().Bytes());
  EXPECT_EQ(ReadFile(SteamBackupPath(List("777"))), before);
}

TEST_F(SteamShortcutTest, OurOwnEntryIsRepairedNotAddedTwice) {
  struct Case {
    const char* what;
    std::string exe_text;
    std::int32_t appid;      // 0: no "appid" child
    bool text_appid;         // an "appid" child of the wrong type
    std::string start_dir;
    std::uint32_t expected_id;
  };
  std::string backslashed = Upper(exe_text_);
  std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
  // An entry without a usable app id gets one from its own name, "My Launcher", not from the name
  // a new entry would have.
  const std::uint32_t id_from_name = ShortcutAppId(exe_text_, "My Launcher");
  // In the first case 1234 is kept although it is not what the hash gives, and so is the start
  // folder "/somewhere". In the other two the start folder is a pair of quotes around nothing or
  // is absent, and both are filled in with our own.
  const Case cases[] = {
      {"case and separators differ", backslashed, 1234, false, "\"/somewhere\"", 1234u},
      {"no appid, a name", exe_text_, 0, false, "\"\"", id_from_name},
      {"a text appid", exe_text_, 0, true, "", id_from_name},
  };
  for (const Case& c : cases) {
    TempDir dir;
    test::MakeFakeSteam(dir.path(), {"5"}, "", "");
    BinaryVdfBuilder list;
    list.Map("shortcuts").Map("0").String("AppName", "Other").String("Exe", "\"/opt/other\"").End();
    // The key "3" differs from the entry's position, 1, so a repair that renumbered the entries
    // would be noticed.
    list.Map("3");
    if (c.appid != 0) list.Int("appid", c.appid);
    if (c.text_appid) list.String("appid", "not a number");
    list.String("AppName", "My Launcher").String("Exe", c.exe_text);
    if (!c.start_dir.empty()) list.String("StartDir", c.start_dir);
    list.String("LaunchOptions", "--fullscreen").End().End().End();
    const std::string list_path = ShortcutsVdfPath(dir.path(), "5");
    WriteFile(list_path, list.Bytes());

    SteamAddResult result = AddToSteam({dir.path(), {"5"}}, FivePictures());
    ASSERT_TRUE(result.ok) << c.what << ": " << result.message;
    std::vector<VdfNode> tree = ParseFile(list_path);
    const std::vector<VdfNode>& entries = Entries(tree);
    ASSERT_EQ(entries.size(), 2u) << c.what;
    const VdfNode& ours = entries[1];
    EXPECT_EQ(ours.key, "3");
    EXPECT_EQ(FindVdfChild(ours.children, "exe")->text, c.exe_text) << c.what;
    EXPECT_EQ(FindVdfChild(ours.children, "LaunchOptions")->text, "--fullscreen") << c.what;
    // The app id used is the entry's own, or one appended after whatever "appid" it had; the pictures are
    // named after it.
    std::vector<const VdfNode*> ids;
    for (const VdfNode& child : ours.children) {
      if (child.key == "appid") ids.push_back(&child);
    }
    // A text "appid" stays where it is and a numeric one is added after it, which makes two. In
    // the other cases there must be exactly one.
    ASSERT_EQ(ids.size(), c.text_appid ? 2u : 1u) << c.what;
    EXPECT_EQ(ids.back()->type, kVdfInt) << c.what;
    // The file format holds a signed number, so it is cast back before being compared with an id
    // above 2147483647.
    EXPECT_EQ(static_cast<std::uint32_t>(ids.back()->number), c.expected_id) << c.what;
    if (c.text_appid) {
      EXPECT_EQ(ids.front()->text, "not a number") << c.what;
    }
    EXPECT_TRUE(Exists(dir.path() + "/userdata/5/config/grid/" + std::to_string(c.expected_id) + "p.png")) << c.what;
    const VdfNode* start = FindVdfChild(ours.children, "StartDir");
    ASSERT_NE(start, nullptr) << c.what;
    EXPECT_EQ(start->text, c.start_dir == "\"/somewhere\"" ? c.start_dir : start_text_) << c.what;
  }
}

TEST_F(SteamShortcutTest, AListThatCannotBeReadStopsTheRunAndIsLeftAsItIs) {
  struct Case {
    const char* what;
    std::string bytes;
    bool folder = false;
  };
  // The explicit lengths are needed because the bytes contain zeros, at which a plain literal
  // would end. The 14-byte case is a complete empty list followed by one more closing byte.
  const Case cases[] = {
      {"truncated", test::ShortcutsVdfBytes({{"0", 1, "A", "/a", "", {}, false}}).substr(0, 30)},
      {"a byte too many", std::string("\x00shortcuts\x00\x08\x08\x08", 14)},
      {"shortcuts is not a map", std::string("\x01shortcuts\x00text\x00\x08", 17)},
      {"a folder in its place", "", true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    test::MakeFakeSteam(dir.path(), {"1", "2", "3"}, "", test::LocalConfigVdf("", false));
    // The damaged list belongs to the middle account, so one run shows both what happens before it
    // and what happens after it.
    const std::string broken = ShortcutsVdfPath(dir.path(), "2");
    if (c.folder) {
      // Writing a file below the list's own path turns that path into a folder.
      WriteFile(broken + "/inside", "x");
    } else {
      WriteFile(broken, c.bytes);
    }
    SteamAddResult result = AddToSteam({dir.path(), {"1", "2", "3"}}, FivePictures());
    EXPECT_FALSE(result.ok) << c.what;
    EXPECT_EQ(result.message, steam_sentences::kListUnreadable) << c.what;
    // The account before keeps its change; the broken one and the one after are untouched.
    EXPECT_TRUE(Exists(ShortcutsVdfPath(dir.path(), "1"))) << c.what;
    if (!c.folder) {
      EXPECT_EQ(ReadFile(broken), c.bytes) << c.what;
    }
    // No backup may appear, since the list is copied only once it has been read successfully.
    EXPECT_FALSE(Exists(SteamBackupPath(broken))) << c.what;
    EXPECT_FALSE(Exists(ShortcutsVdfPath(dir.path(), "3"))) << c.what;
    // The controller file of account 3 exists from the start, so its backup is what would betray a
    // change.
    EXPECT_FALSE(Exists(dir.path() + "/userdata/3/config/localconfig.vdf.tobble_skidorama-backup")) << c.what;
  }
}

TEST_F(SteamShortcutTest, AListThatCannotBeSavedSaysSoAndLeavesTheOldOne) {
  SteamLocation steam = Steam({"9"});
  const std::string before = test::ShortcutsVdfBytes({{"0", 1, "A", "/a", "", {}, false}});
  WriteFile(List("9"), before);
  // Something that is not a file holds the temporary name, so the new list cannot be written.
  WriteFile(SteamTempPath(List("9")) + "/keep", "x");
  SteamAddResult result = AddToSteam(steam, FivePictures());
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.message, steam_sentences::kListNotSaved);
  EXPECT_EQ(ReadFile(List("9")), before);
  // The backup is made before the new list is written, so it exists even though the save failed.
  EXPECT_EQ(ReadFile(SteamBackupPath(List("9"))), before);
  // The controller setting is changed only after the list is saved.
  EXPECT_EQ(ReadFile(dir_ / "userdata/9/config/localconfig.vdf"), test::LocalConfigVdf("", false));
}

TEST_F(SteamShortcutTest, OnlyThePicturesThatArrivedAreWrittenAndCounted) {
  SteamLocation steam = Steam({"21", "22"});
  std::vector<SteamArtFile> art = FivePictures();
  // An empty png stands for a picture that did not arrive.
  art[1].png.clear();
  art[3].png.clear();
  // The second account's grid cannot take the hero picture.
  WriteFile(GridFile("22", app_id_, "_hero.png") + "/keep", "x");
  SteamAddResult result = AddToSteam(steam, art);
  ASSERT_TRUE(result.ok) << result.message;
  // Account 21 takes three pictures and account 22 takes two, because its hero picture fails. The
  // result is 2, not the sum of 5, and a missing picture does not make the run fail.
  EXPECT_EQ(result.art_count, 2);
  std::vector<std::string> grid = test::ListFiles(Grid("21"));
  const std::string id = std::to_string(app_id_);
  EXPECT_EQ(grid, (std::vector<std::string>{id + "_hero.png", id + "_icon.png", id + "p.png"}));
  EXPECT_FALSE(Exists(GridFile("22", app_id_, "_hero.png.tobble_skidorama-new")));
}

TEST_F(SteamShortcutTest, WithoutAccountsTheRunSucceedsWithAllPictures) {
  // No account lacks a picture, so the count stays at the full five although none were passed in.
  SteamAddResult result = AddToSteam({dir_.path(), {}}, {});
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.art_count, 5);
  EXPECT_TRUE(result.message.empty());
}

TEST_F(SteamShortcutTest, IsAddedOnlyWhenEveryAccountsListHoldsTheEntry) {
  SteamLocation steam = Steam({"31", "32"});
  // An empty account list counts as not added, although "every account has it" would hold for no
  // accounts.
  EXPECT_FALSE(IsAddedToSteam({dir_.path(), {}}));
  EXPECT_FALSE(IsAddedToSteam(steam));
  ASSERT_TRUE(AddToSteam({dir_.path(), {"31"}}, {}).ok);
  EXPECT_TRUE(IsAddedToSteam({dir_.path(), {"31"}}));
  EXPECT_FALSE(IsAddedToSteam(steam));
  WriteFile(List("32"), test::ShortcutsVdfBytes({{"0", 1, "A", "/a", "", {}, false}}));
  EXPECT_FALSE(IsAddedToSteam(steam));
  // Account 31 already has the entry and account 32 has a list with another program, so this run
  // repairs one and extends the other.
  ASSERT_TRUE(AddToSteam(steam, {}).ok);
  EXPECT_TRUE(IsAddedToSteam(steam));
  // A list that cannot be parsed gives a plain no.
  WriteFile(List("32"), "damaged");
  EXPECT_FALSE(IsAddedToSteam(steam));
}

TEST(SteamFileIo, AFailedReplaceLeavesTheTargetAndNoTemporaryFile) {
  // This test does not use the fixture, so it sets the configuration itself and resets it at the
  // end.
  hub::GetHubConfig() = hub::MakeHubConfig();
  TempDir dir;
  const std::string target = dir / "shortcuts.vdf";
  ASSERT_TRUE(WriteFileReplacing(target, "first"));
  EXPECT_EQ(ReadFile(target), "first");
  EXPECT_EQ(SteamTempPath(target), target + ".tobble_skidorama-new");
  EXPECT_EQ(SteamBackupPath(target), target + ".tobble_skidorama-backup");

  // A link planted under the temporary name is replaced, never written through.
  WriteFile(dir / "elsewhere", "keep");
  ASSERT_EQ(::symlink((dir / "elsewhere").c_str(), SteamTempPath(target).c_str()), 0);
  ASSERT_TRUE(WriteFileReplacing(target, "second"));
  EXPECT_EQ(ReadFile(target), "second");
  EXPECT_EQ(ReadFile(dir / "elsewhere"), "keep");

  // The move fails (a folder with something in it holds the target's name): the temporary file goes.
  const std::string folder = dir / "folder";
  WriteFile(folder + "/inside", "x");
  EXPECT_FALSE(WriteFileReplacing(folder, "third"));
  EXPECT_FALSE(Exists(SteamTempPath(folder)));
  EXPECT_EQ(ReadFile(folder + "/inside"), "x");

  // The disk refuses the flush: the old file stays and the temporary file goes.
  plat::SetFileSyncForTesting([](int) { return -1; });
  EXPECT_FALSE(WriteFileReplacing(target, "fourth"));
  plat::SetFileSyncForTesting(nullptr);
  EXPECT_EQ(ReadFile(target), "second");
  EXPECT_FALSE(Exists(SteamTempPath(target)));
  hub::GetHubConfig() = hub::HubConfig();
}

TEST(SteamFileIo, OnlyWholeRegularFilesWithinTheCapAreRead) {
  TempDir dir;
  // Starting with old content shows that a read replaces the buffer instead of appending to it.
  std::string bytes = "stale";
  WriteFile(dir / "list", std::string("\x00\x01\x02", 3));
  EXPECT_TRUE(ReadFileBytes(dir / "list", bytes));
  EXPECT_EQ(bytes, std::string("\x00\x01\x02", 3));
  EXPECT_FALSE(ReadFileBytes(dir / "missing", bytes));
  EXPECT_FALSE(ReadFileBytes(dir.path(), bytes));
  // Opening a FIFO to read normally waits for a writer, and there is none here, so the reader has
  // to refuse it without blocking.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  EXPECT_FALSE(ReadFileBytes(dir / "fifo", bytes));
  // truncate also lengthens a file, filling it with zeros. This makes one of exactly the permitted
  // size without writing the data; one byte more must be refused.
  ASSERT_EQ(::truncate((dir / "list").c_str(), static_cast<off_t>(kMaxSteamFileBytes)), 0);
  EXPECT_TRUE(ReadFileBytes(dir / "list", bytes));
  EXPECT_EQ(bytes.size(), kMaxSteamFileBytes);
  ASSERT_EQ(::truncate((dir / "list").c_str(), static_cast<off_t>(kMaxSteamFileBytes + 1)), 0);
  EXPECT_FALSE(ReadFileBytes(dir / "list", bytes));
  // The buffer was full from the read before, so this shows that a refused read clears it and
  // leaves no earlier content for the caller.
  EXPECT_TRUE(bytes.empty());
}

}  // namespace
}  // namespace qst
