/*
 * Checks the path from two text files to a finished achievement record: the parsers turn
 * definitions and unlocked ids into values, and LoadAchievementsFrom joins the two by id, makes
 * the icon textures and sums the scores. The parser tests work on strings alone. The loading tests
 * share a fixture that keeps both files in a temporary folder and uses fake texture functions,
 * whose log shows which textures were made and freed. The last test enters through
 * LoadAchievements, which works out both paths from the game.
 */
#include "integration/achievements.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "core/install_layout.h"
#include "support/fake_textures.h"
#include "support/picture_builder.h"
#include "support/scoped_home.h"
#include "support/temp_dir.h"

namespace qst::hub {
namespace {

namespace fs = std::filesystem;
using test::PngBytes;
using test::SolidPixels;
using test::TempDir;
using test::WriteFile;

using test::FakeCreateTexture;
using test::FakeDeleteTexture;
// The log outlives a single test, so SetUp has to reset it before a test compares texture ids.
test::TextureLog& Log() { return test::FakeTextureLog(); }

class AchievementsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log() = test::TextureLog{};
    // The hook is global to the process; the old value is kept so that later tests get it back.
    saved_hook_ = TextureDeleteHook;
    TextureDeleteHook = FakeDeleteTexture;
  }
  // Runs after the test body has ended, so records local to the body are destroyed while the fake
  // hook is still in place and never reach the real deleter.
  void TearDown() override { TextureDeleteHook = saved_hook_; }

  std::string Folder() const { return dir_ / "achievements"; }
  std::string Unlocked() const { return dir_ / "unlocked.toml"; }
  void WriteDefinitions(const std::string& text) { WriteFile(Folder() + "/achievements.toml", text); }
  // The side length doubles as a mark: icons written with different sides can be told apart by
  // their texture's width.
  void WriteIcon(const std::string& relative, int side = 8) {
    WriteFile(Folder() + "/" + relative, PngBytes(side, side, SolidPixels(side, side, 0x336699FF)));
  }

  TempDir dir_;
  DeleteTextureFn saved_hook_ = nullptr;
};

// Double quotes decode escapes, single quotes keep backslashes as they are, and text after the
// closing quote is dropped. A value whose quote is never closed, down to a lone quote character,
// comes back unchanged, as does one without quotes.
TEST(UnquoteTomlString, Table) {
  struct Case {
    std::string value;
    std::string text;
  };
  const Case cases[] = {
      {R"("Speed Demon")", "Speed Demon"},
      {R"("say \"hi\"")", R"(say "hi")"},
      {R"("one \\ two")", R"(one \ two)"},
      {R"("line\nbreak")", "line\nbreak"},  // the port's files are TOML: its escapes mean what TOML says
      {R"("caf\u00E9")", "caf\xC3\xA9"},
      {R"("")", ""},
      {R"("10")", "10"},
      {"10", "10"},
      {R"('C:\path')", R"(C:\path)"},
      {R"("closed" trailing)", "closed"},
      {R"("never closed)", "never closed"},
      {R"(")", R"(")"},
      {"plain text", "plain text"},
  };
  for (const Case& c : cases) EXPECT_EQ(UnquoteTomlString(c.value), c.text) << c.value;
}

// A record starts at each [[achievements]] line and takes the known keys until the next one.
// Spaces, tabs and a carriage return around a value are trimmed, and the split is at the first
// equals sign, so "label = = two equals" yields "= two equals". Four headers give four records,
// even where nothing follows the header.
TEST(ParseAchievementDefinitions, TheLineGrammar) {
  const std::string text =
      "title = \"before any record\"\r\n"
      "[[achievements]]\r\n"
      "  id = 3\r\n"
      "\tlabel = \"First Lap\"   \r\n"
      "description=\"Finish a lap\"\n"
      "label = \"First Lap, again\"\n"  // a repeated key keeps the later value
      "[other.table]\n"                 // other headers do not end the record
      "unachieved_description = Keep driving\n"
      "gamerscore = \"10\"\n"
      "icon_path = icons/lap.png\n"
      "no equals sign here\n"
      "Label = ignored: keys are case-sensitive\n"
      "[[achievements]]\n"
      "gamerscore = 5\n"
      "[[achievements]]\n"
      "[[achievements]]\n"
      "id = 3\n"
      "label = = two equals\n";
  const std::vector<AchievementDefinition> records = ParseAchievementDefinitions(text);
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].id, 3);
  EXPECT_EQ(records[0].label, "First Lap, again");
  EXPECT_EQ(records[0].description, "Finish a lap");
  EXPECT_EQ(records[0].unachieved_description, "Keep driving");
  EXPECT_EQ(records[0].gamerscore, 10);
  EXPECT_EQ(records[0].icon_path, "icons/lap.png");
  EXPECT_EQ(records[1].id, 0);  // no id
  EXPECT_EQ(records[1].gamerscore, 5);
  EXPECT_EQ(records[1].label, "");
  EXPECT_EQ(records[2].gamerscore, 0);  // no gamerscore
  EXPECT_EQ(records[3].id, 3);
  EXPECT_EQ(records[3].label, "= two equals");

  // Keys with no header before them have no record to go to, so they create none.
  EXPECT_TRUE(ParseAchievementDefinitions("").empty());
  EXPECT_TRUE(ParseAchievementDefinitions("id = 1\nlabel = x\n").empty());
}

// The same text is read as a 64-bit id and as an int score, each held at its own limits:
// 4294967296 fits the id but turns the score into INT_MAX. Reading stops at the first character
// that is no digit, so "12 points" is 12 and "0x10" is 0.
TEST(ParseAchievementDefinitions, HostileNumbersStopAtTheirLimits) {
  struct Case {
    const char* text;
    std::int64_t id;
    int gamerscore;
  };
  const Case cases[] = {
      {"99999999999999999999999999", INT64_MAX, INT_MAX},
      {"-99999999999999999999999999", INT64_MIN, INT_MIN},
      {"4294967296", 4294967296LL, INT_MAX},
      {"-1", -1, -1},
      {"12 points", 12, 12},
      {"points", 0, 0},
      {"0x10", 0, 0},
      {"\"\"", 0, 0},
  };
  for (const Case& c : cases) {
    const std::string text = std::string("[[achievements]]\nid = ") + c.text + "\ngamerscore = " + c.text + "\n";
    const std::vector<AchievementDefinition> records = ParseAchievementDefinitions(text);
    ASSERT_EQ(records.size(), 1u) << c.text;
    EXPECT_EQ(records[0].id, c.id) << c.text;
    EXPECT_EQ(records[0].gamerscore, c.gamerscore) << c.text;
  }
}

// Ids count up from 0, so a last id of kMaxAchievements - 1 shows that the first records are kept
// and the 50 extra ones are dropped.
TEST(ParseAchievementDefinitions, ReadsAtMostTheCap) {
  std::string text;
  for (std::size_t i = 0; i < kMaxAchievements + 50; ++i) text += "[[achievements]]\nid = " + std::to_string(i) + "\n";
  const std::vector<AchievementDefinition> records = ParseAchievementDefinitions(text);
  ASSERT_EQ(records.size(), kMaxAchievements);
  EXPECT_EQ(records.back().id, static_cast<std::int64_t>(kMaxAchievements - 1));
}

// Text after the number or the bracket does no harm, but the prefix must match in case and start
// with its bracket. A header without digits adds nothing, rather than the 0 a definition would
// get; otherwise it would unlock records that have no id.
TEST(ParseUnlockedIds, Table) {
  const std::string text =
      "[unlocked.1]\n"
      "   [unlocked.7]\r\n"
      "[unlocked.8] = true\n"
      "[unlocked.x]\n"
      "[unlocked.]\n"
      "unlocked.9\n"
      "[Unlocked.10]\n"
      "[unlocked. 11]\n"
      "[unlocked.99999999999999999999999]\n"
      "time = 2024";
  const std::set<std::int64_t> expected = {1, 7, 8, 11, INT64_MAX};
  EXPECT_EQ(ParseUnlockedIds(text), expected);
}

TEST_F(AchievementsTest, LoadsItemsIconsAndTotals) {
  WriteDefinitions(
      "[[achievements]]\nid = 1\nlabel = \"Lap\"\ndescription = \"Drive\"\ngamerscore = 10\n"
      "icon_path = \"icons/lap.png\"\n"
      "[[achievements]]\nid = 2\nlabel = \"Win\"\nunachieved_description = \"Secret\"\ngamerscore = 25\n"
      "icon_path = icons/win.png\n"
      "[[achievements]]\nid = 3\nlabel = \"No icon\"\ngamerscore = 5\n");
  // Sides of 16 and 32 let the width checks below prove that each item got its own icon and not
  // its neighbour's.
  WriteIcon("icons/lap.png", 16);
  WriteIcon("icons/win.png", 32);
  // Id 40 has no definition, so it must not count: two items are unlocked, worth 25 + 5 = 30 of
  // the 40 points.
  WriteFile(Unlocked(), "[unlocked.2]\n[unlocked.3]\n[unlocked.40]\n");

  GameAchievements a;
  LoadAchievementsFrom(Folder(), Unlocked(), a, FakeCreateTexture);
  EXPECT_TRUE(a.loaded);
  EXPECT_TRUE(a.has_file);
  ASSERT_EQ(a.items.size(), 3u);
  ASSERT_EQ(a.textures.size(), 3u);
  EXPECT_EQ(a.items[0].label, "Lap");
  EXPECT_EQ(a.items[0].description, "Drive");
  EXPECT_FALSE(a.items[0].unlocked);
  EXPECT_TRUE(a.items[1].unlocked);
  EXPECT_EQ(a.items[1].unachieved_description, "Secret");
  EXPECT_TRUE(a.items[2].unlocked);
  EXPECT_EQ(a.textures[0].width, 16);
  EXPECT_EQ(a.textures[1].width, 32);
  // An item without an icon still has a slot in textures, with id 0, so both lists can be read
  // with the same index.
  EXPECT_EQ(a.textures[2].id, 0u);
  EXPECT_EQ(a.items[0].icon, a.textures[0].id);
  EXPECT_EQ(a.items[1].icon, a.textures[1].id);
  EXPECT_EQ(a.unlocked_count, 2);
  EXPECT_EQ(a.unlocked_gamerscore, 30);
  EXPECT_EQ(a.total_gamerscore, 40);

  // Every load reads everything again and frees what the last one made; so does the record's end.
  const std::vector<unsigned> first = Log().created;
  WriteFile(Unlocked(), "[unlocked.1]\n");
  LoadAchievementsFrom(Folder(), Unlocked(), a, FakeCreateTexture);
  EXPECT_EQ(Log().deleted, first);
  EXPECT_TRUE(a.items[0].unlocked);
  EXPECT_FALSE(a.items[1].unlocked);
  EXPECT_EQ(a.unlocked_gamerscore, 10);
  // The first load made two textures, since the third item has no icon; what follows them in the
  // log belongs to the second load.
  const std::vector<unsigned> second(Log().created.begin() + 2, Log().created.end());
  Log().deleted.clear();
  {
    // Swapping moves the textures into a record that dies at the end of this block, so its
    // destructor can be watched while a stays usable and has none left to free.
    GameAchievements moved_out;
    std::swap(moved_out.textures, a.textures);
  }
  EXPECT_EQ(Log().deleted, second);
}

TEST_F(AchievementsTest, MissingFilesLeaveTheRecordEmptyOrLocked) {
  GameAchievements a;
  // A stale count, to prove that a load resets the totals even when there is no definitions file.
  a.unlocked_count = 9;
  LoadAchievementsFrom(Folder(), Unlocked(), a, FakeCreateTexture);
  EXPECT_TRUE(a.loaded);
  EXPECT_FALSE(a.has_file);
  EXPECT_TRUE(a.items.empty());
  EXPECT_EQ(a.unlocked_count, 0);

  // A definitions file without records, an empty one: found, with nothing in it.
  for (const char* text : {"title = \"x\"\n", ""}) {
    WriteDefinitions(text);
    LoadAchievementsFrom(Folder(), Unlocked(), a, FakeCreateTexture);
    EXPECT_TRUE(a.has_file);
    EXPECT_TRUE(a.items.empty());
  }

  // No unlocked list, or none known: every achievement locked. A record without an id is unlocked only by 0.
  WriteDefinitions("[[achievements]]\nlabel = \"no id\"\n");
  for (const std::string& unlocked : {Unlocked(), std::string()}) {
    LoadAchievementsFrom(Folder(), unlocked, a, FakeCreateTexture);
    ASSERT_EQ(a.items.size(), 1u);
    EXPECT_FALSE(a.items[0].unlocked);
  }
  // A missing id is stored as 0, so an unlocked id of 0 matches it.
  WriteFile(Unlocked(), "[unlocked.0]\n");
  LoadAchievementsFrom(Folder(), Unlocked(), a, FakeCreateTexture);
  EXPECT_TRUE(a.items[0].unlocked);

  // No texture callback: the list without icons.
  WriteIcon("i.png");
  WriteDefinitions("[[achievements]]\nicon_path = i.png\n");
  LoadAchievementsFrom(Folder(), Unlocked(), a, nullptr);
  ASSERT_EQ(a.textures.size(), 1u);
  EXPECT_EQ(a.textures[0].id, 0u);
}

TEST_F(AchievementsTest, IconsOnlyFromInsideTheFolderAndWithinTheCaps) {
  TempDir outside;
  // A valid picture, so that only its place outside the folder can be the reason it is refused.
  // The same holds for beside.png.
  WriteFile(outside / "icon.png", PngBytes(8, 8, SolidPixels(8, 8, 0xFFFFFFFF)));
  WriteFile(dir_ / "beside.png", PngBytes(8, 8, SolidPixels(8, 8, 0xFFFFFFFF)));
  WriteIcon("good.png");
  WriteIcon("sub/good.png");
  fs::create_directories(Folder() + "/real");
  // The counterpart of linked/icon.png: a real subfolder is accepted, so the other fails because
  // of the link and not because of its depth.
  WriteIcon("real/icon.png");
  fs::create_directory_symlink(outside.path(), Folder() + "/linked");
  fs::create_symlink(outside / "icon.png", Folder() + "/link.png");
  ASSERT_EQ(::mkfifo((Folder() + "/fifo.png").c_str(), 0600), 0);
  WriteFile(Folder() + "/big.png", std::string(kMaxAchievementIconBytes + 1, 'x'));
  WriteFile(Folder() + "/huge.png", test::PngClaimingSize(2000, 2000));  // 4 megapixels: more than an icon needs
  // A real picture one column wider than 1024 x 1024, whereas huge.png merely claims its size.
  WriteFile(Folder() + "/large.png", PngBytes(1025, 1024, SolidPixels(1025, 1024, 0xFFFFFFFF)));
  WriteFile(Folder() + "/text.png", "not a picture");
  WriteFile(Folder() + "/bmp.png", test::BmpBytes(8, 8, SolidPixels(8, 8, 0xFFFFFFFF)));

  struct Case {
    std::string path;
    bool icon;
  };
  // Some refused paths, such as "./good.png" and "sub/../good.png", would lead to a good icon, so
  // they are turned down for their form and not for what they point at.
  const Case cases[] = {
      {"good.png", true},
      {"sub/good.png", true},
      {"real/icon.png", true},
      {"", false},
      {"../beside.png", false},
      {"sub/../good.png", false},
      {"./good.png", false},
      {outside / "icon.png", false},
      {"linked/icon.png", false},
      {"link.png", false},
      {"sub\\\\good.png", false},
      {"C:/good.png", false},
      {"fifo.png", false},  // never opened: a reader would wait for a writer
      {"big.png", false},
      {"huge.png", false},
      {"large.png", false},
      {"text.png", false},
      {"bmp.png", false},
      {"missing.png", false},
  };
  std::string text;
  // The path is written in double quotes and so is unescaped on loading: the four backslashes in
  // the source are two in the file and one in the path that is checked.
  for (const Case& c : cases) text += "[[achievements]]\nicon_path = \"" + c.path + "\"\n";
  WriteDefinitions(text);
  GameAchievements a;
  LoadAchievementsFrom(Folder(), Unlocked(), a, FakeCreateTexture);
  // Refused icons keep their record and slot, which is what lets cases[i] be compared with item i.
  ASSERT_EQ(a.textures.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(a.textures[i].id != 0, cases[i].icon) << cases[i].path;
    EXPECT_EQ(a.items[i].icon, a.textures[i].id) << cases[i].path;
  }
}

TEST_F(AchievementsTest, HostileNumbersNeverOverflowTheTotals) {
  std::string text;
  std::string unlocked;
  for (int i = 0; i < 3; ++i) {
    text += "[[achievements]]\nid = " + std::to_string(i) + "\ngamerscore = 99999999999999999999\n";
    unlocked += "[unlocked." + std::to_string(i) + "]\n";
  }
  // The id is too large for 64 bits in both files. Each parser stops it at INT64_MAX, so the two
  // still match and the item counts as unlocked.
  text += "[[achievements]]\nid = 99999999999999999999\ngamerscore = -99999999999999999999\n";
  unlocked += "[unlocked.99999999999999999999]\n";
  WriteDefinitions(text);
  WriteFile(Unlocked(), unlocked);
  GameAchievements a;
  LoadAchievementsFrom(Folder(), Unlocked(), a, FakeCreateTexture);
  ASSERT_EQ(a.items.size(), 4u);
  EXPECT_EQ(a.items[0].gamerscore, INT_MAX);
  EXPECT_EQ(a.items[3].gamerscore, INT_MIN);
  EXPECT_TRUE(a.items[3].unlocked);
  EXPECT_EQ(a.unlocked_count, 4);
  // 3 x INT_MAX + INT_MIN, summed wide: past the int range, so the total stops at its top.
  EXPECT_EQ(a.total_gamerscore, INT_MAX);
  EXPECT_EQ(a.unlocked_gamerscore, INT_MAX);
}

TEST_F(AchievementsTest, TheGamesOwnFilesByTitleId) {
  test::ScopedHome home;
  fs::create_directories(home.dir() / "Documents");
  // The process id keeps test runs going on at the same time out of each other's game folder.
  const std::string id = "achievements_test_" + std::to_string(::getpid());
  GameInfo game;
  game.id = id.c_str();
  game.source_kind = kXboxDiscSource;
  // The unlocked file is named after the title id as eight upper-case hex digits, padded with
  // zeros: 0x12AB gives 000012AB.
  game.xbox_title_id = 0x12AB;
  EXPECT_EQ(AchievementsFolder(game), GameDataDir(game) + "/achievements");
  EXPECT_EQ(UnlockedAchievementsPath(game), home.dir() / ("Documents/" + id + "/achievements/000012AB.toml"));

  WriteFile(AchievementsFolder(game) + "/achievements.toml", "[[achievements]]\nid = 7\n[[achievements]]\nid = 8\n");
  WriteFile(UnlockedAchievementsPath(game), "  [unlocked.7]\n");
  GameAchievements a;
  LoadAchievements(game, a, FakeCreateTexture);
  // Removed before the assertions, since a failing ASSERT leaves the test at once and would leave
  // the folder behind. The record is already in memory.
  fs::remove_all(GameDir(game));
  ASSERT_EQ(a.items.size(), 2u);
  EXPECT_TRUE(a.items[0].unlocked);
  EXPECT_FALSE(a.items[1].unlocked);

  // Without a Documents folder there is no unlocked list to read, and no path is made up for one.
  fs::remove_all(home.dir() / "Documents");
  EXPECT_EQ(UnlockedAchievementsPath(game), "");
}

}  // namespace
}  // namespace qst::hub
