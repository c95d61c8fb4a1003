/*
 * Exercises TomlSettings, a flat store of keys and string values over one TOML file. The
 * constructor reads the file, Set and ClearAll change the store, and Save rewrites the lines of
 * changed keys and appends new keys at the end below a comment. Table headers do not scope the
 * keys, so the store and a real TOML reader can name the same line differently: an appended mute
 * is video.mute to tomllib when [video] is the last table. Changed keys stay in dirty until a save
 * succeeds. Most checks compare the file's exact bytes, because lines the user did not change must
 * survive.
 */
#include "core/toml_settings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/hub_config.h"
#include "core/toml_text.h"
#include "support/temp_dir.h"
#include "support/tomllib_reader.h"

namespace qst::hub {
namespace {

using test::ListFiles;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Each test has its own folder. game.toml is not there until the test writes it or Save creates
// it, so a store made first starts empty.
class TomlSettingsTest : public ::testing::Test {
 protected:
  // The configuration is shared by the whole process and its product title ends up in saved files.
  // Starting from a fresh one keeps a test independent of those run before it.
  void SetUp() override { GetHubConfig() = MakeHubConfig(); }
  std::string Path() const { return dir / "game.toml"; }
  // Builds the line Save puts above appended keys. It takes the title from the configuration, so
  // the expected bytes follow a changed product name.
  std::string Comment() const { return "# Set from the " + GetHubConfig().product_title + " launcher"; }
  TempDir dir;
};

// What tomllib must find for a stored value: bare numbers and booleans as themselves, all else as that string.
test::TomlLeaf ExpectedLeaf(const std::string& value) {
  if (value == "true" || value == "false") return {"bool", value};
  // A value that FormatTomlValue returns unchanged is written bare, so it must be a number here,
  // and a dot makes it a float: "1.5" is a float, "-3" an int. "007" comes back in quotes and is
  // therefore expected as a string.
  if (FormatTomlValue(value) == value) return {value.find('.') == std::string::npos ? "int" : "float", value};
  return {"str", value};
}

TEST_F(TomlSettingsTest, LineGrammar) {
  struct Case {
    std::string line;
    std::string key;
    const char* expected;  // Get with the default "(default)"
  };
  // A # starts a comment after a blank but not inside a word, so "abc # note" gives abc and "x#y"
  // stays whole. A key quoted as a whole loses its quotes, while a dotted key keeps its spelling,
  // as in a."b". Broken lines still give something where they can: an unclosed quote reads to the
  // end of the line.
  const Case cases[] = {
      {"fps = 30 # cap", "fps", "30"},
      {"name = \"x\"", "name", "x"},
      {"v = abc # note", "v", "abc"},
      {"v = \"a # b\" # note", "v", "a # b"},
      {"v = \"a\\\"b\"", "v", "a\"b"},
      {"v = \"a\\\\b\"", "v", "a\\b"},
      {"v = \"a\\nb\"", "v", "a\nb"},
      {"v = \"caf\\u00e9\"", "v", "caf\xC3\xA9"},
      {"v = \"unclosed", "v", "unclosed"},
      {"v = 'C:\\dir\\new'", "v", "C:\\dir\\new"},
      {"v = \"\"", "v", "(default)"},
      {"v =", "v", "(default)"},
      {"v = x#y", "v", "x#y"},
      {"v = 1e5", "v", "1e5"},
      {"v = [1, 2]", "v", "[1, 2]"},
      {" \t v \t=\t5 \v\f", "v", "5"},
      {"my key = 1", "my key", "1"},
      {"\"quoted key\" = 1", "quoted key", "1"},
      {"\"a=b\" = 2", "a=b", "2"},
      {"'lit' = 3", "lit", "3"},
      {"a.b = 4", "a.b", "4"},
      {"a.\"b\" = 4", "a.\"b\"", "4"},
      {"a.\"x=y\" = 4", "a.\"x=y\"", "4"},
      {"a\"x = \"y", "a\"x", "y"},
      {"\"open = 5", "\"open", "5"},
      {"[video]", "[video]", "(default)"},
      {"[video] # mine", "video", "(default)"},
      {"[[feature]]", "feature", "(default)"},
      {"# c = 1", "c", "(default)"},
      {"= 1", "", "(default)"},
      {"\"\" = 1", "", "(default)"},
      {"noequals", "noequals", "(default)"},
      {"Fps = 1", "fps", "(default)"},
  };
  for (const Case& c : cases) {
    WriteFile(Path(), c.line + "\n");
    // The constructor reads the file, so each case needs a new store after its line is written.
    TomlSettings store(Path());
    // An empty value, a missing key and a line that is no setting all give the default, so a
    // caller cannot tell them apart.
    EXPECT_EQ(store.Get(c.key, "(default)"), c.expected) << c.line;
  }
}

TEST_F(TomlSettingsTest, FormattingValues) {
  struct Case {
    const char* value;
    const char* written;
  };
  // This is narrower than what TOML allows bare: 1e5, 1_000 and inf would be valid without quotes
  // and are quoted all the same. Just true, false and plain decimal numbers stay bare, and a
  // number keeps its spelling, so 0.50 is not shortened.
  const Case cases[] = {
      {"true", "true"},         {"false", "false"},       {"5", "5"},           {"-3", "-3"},
      {"1.5", "1.5"},           {"+2", "+2"},             {"-0", "-0"},         {"0.50", "0.50"},
      {".5", "\".5\""},         {"5.", "\"5.\""},         {"05", "\"05\""},     {"1e5", "\"1e5\""},
      {"1.2.3", "\"1.2.3\""},   {"-", "\"-\""},           {"0x10", "\"0x10\""}, {"inf", "\"inf\""},
      {"", "\"\""},             {"on", "\"on\""},         {"True", "\"True\""}, {"a\"b\\", "\"a\\\"b\\\\\""},
      {"1_000", "\"1_000\""},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatTomlValue(c.value), c.written) << c.value;
}

TEST_F(TomlSettingsTest, ChangedKeysRewrittenNewKeysAppended) {
  WriteFile(Path(), "fps = 30 # cap\nname = \"x\"\n");
  TomlSettings store(Path());
  store.Set("fps", "60");
  store.Set("vsync", "on");
  ASSERT_TRUE(store.Save());
  // The changed line is written anew and loses its comment, the name line is untouched, and vsync
  // follows after a blank line and the launcher's comment.
  EXPECT_EQ(ReadFile(Path()), "fps = 60\nname = \"x\"\n\n" + Comment() + "\nvsync = \"on\"\n");
  EXPECT_EQ(ListFiles(dir.path()), std::vector<std::string>{"game.toml"});
  // Reloaded after the save: nothing is dirty any more, the values are what the file says.
  EXPECT_TRUE(store.dirty.empty());
  EXPECT_EQ(store.Get("vsync", ""), "on");
}

TEST_F(TomlSettingsTest, UntouchedLinesKeepEveryByte) {
  const std::string before =
      "# the port's own settings\n"
      "  fullscreen   =  true   # keep me\n"
      "\n"
      "[video]\n"
      "width = 3\n"
      "odd line\n"
      "title = 'lit'   \n";
  WriteFile(Path(), before);
  TomlSettings store(Path());
  EXPECT_EQ(store.Get("width", ""), "3");  // read flat, the table does not scope it
  store.Set("width", "4");
  store.Set("mute", "true");
  ASSERT_TRUE(store.Save());
  // Apart from width, the old lines come back with their spacing, including the blanks after 'lit'
  // and the line without an equals sign. mute goes to the very end, not next to width.
  EXPECT_EQ(ReadFile(Path()),
            "# the port's own settings\n"
            "  fullscreen   =  true   # keep me\n"
            "\n"
            "[video]\n"
            "width = 4\n"
            "odd line\n"
            "title = 'lit'   \n"
            "\n" +
                Comment() + "\nmute = true\n");
}

TEST_F(TomlSettingsTest, ChangedKeyOnTwoLinesRewritesBoth) {
  WriteFile(Path(), "v = 1\n[video]\nv = 2\n");
  TomlSettings store(Path());
  EXPECT_EQ(store.Get("v", ""), "2");  // the later line wins
  store.Set("v", "3");
  ASSERT_TRUE(store.Save());
  // Both lines have to change. With just the first one rewritten, the next load would take the old
  // 2 from the later line again.
  EXPECT_EQ(ReadFile(Path()), "v = 3\n[video]\nv = 3\n");
}

TEST_F(TomlSettingsTest, ClearAllDropsSettingLinesOnly) {
  WriteFile(Path(), "# top\na = 1\n\n[video]\nb = 2 # c\n[[feature]]\nc = \"x\"\n");
  TomlSettings store(Path());
  store.ClearAll();
  // The store forgets the values at once, before anything is saved.
  EXPECT_EQ(store.Get("a", "none"), "none");
  ASSERT_TRUE(store.Save());
  // Comments on their own line, blank lines and both kinds of header stay. The "# c" goes, as it
  // is part of the line that held b.
  EXPECT_EQ(ReadFile(Path()), "# top\n\n[video]\n[[feature]]\n");
}

TEST_F(TomlSettingsTest, ClearAllThenSetKeepsThatKeyInPlace) {
  WriteFile(Path(), "a = 1\nb = 2\nc = 3\n");
  TomlSettings store(Path());
  store.ClearAll();
  store.Set("b", "5");
  ASSERT_TRUE(store.Save());
  // Setting b again after the clear reuses its old line, so it is not appended under the
  // launcher's comment. The lines of a and c are still dropped.
  EXPECT_EQ(ReadFile(Path()), "b = 5\n");
}

TEST_F(TomlSettingsTest, EmptyValueIsTwoQuotesAndReadsAsAbsent) {
  TomlSettings store(Path());
  store.Set("name", "");
  ASSERT_TRUE(store.Save());
  // The file did not exist before, and the separating blank line is written even at its very top.
  EXPECT_EQ(ReadFile(Path()), "\n" + Comment() + "\nname = \"\"\n");
  EXPECT_EQ(store.Get("name", "dflt"), "dflt");
}

TEST_F(TomlSettingsTest, ByteOrderMarkAndCrLfAreKept) {
  // Kept as a string of its own because a hex escape takes in every hex digit that follows: in one
  // literal, the f of fullscreen would become part of the last escape.
  const std::string bom = "\xEF\xBB\xBF";
  WriteFile(Path(), bom + "fullscreen = true\r\n[video]\r\nwidth = 3 # w\r\n");
  TomlSettings store(Path());
  // The mark is not part of the first key, so setting it rewrites that line instead of adding a second one.
  EXPECT_EQ(store.Get("fullscreen", ""), "true");
  store.SetBool("fullscreen", false);
  store.Set("mute", "true");
  ASSERT_TRUE(store.Save());
  // Added lines, the blank one included, take the CRLF ending the file already uses. SaveTextLines
  // would turn the whole file to LF instead.
  const std::string expected =
      bom + "fullscreen = false\r\n[video]\r\nwidth = 3 # w\r\n\r\n" + Comment() + "\r\nmute = true\r\n";
  EXPECT_EQ(ReadFile(Path()), expected);

  test::TomlDocument document = test::ReadTomlFile(Path());
  ASSERT_TRUE(document.valid) << document.error;
  EXPECT_TRUE(document.bom);
  EXPECT_EQ(document.leaves["fullscreen"], (test::TomlLeaf{"bool", "false"}));
  // mute was appended below [video], so TOML places it in that table although the store knows it
  // as plain mute.
  EXPECT_EQ(document.leaves["video.mute"], (test::TomlLeaf{"bool", "true"}));
}

TEST_F(TomlSettingsTest, EverythingWrittenIsValidTomlAndReadsBack) {
  // The port's file as it might come, with tables; then every kind of value the launcher or a hand edit can store.
  WriteFile(Path(), "fullscreen = true\nwindow_width = 1920\n");
  // The first two keys are already in the file and are rewritten; the others are appended. The
  // controls value passes its length of 17 because it contains a zero byte, where a plain literal
  // would end. The newlines value holds text that looks like a header and a setting, which must
  // stay inside its string.
  const std::vector<std::pair<std::string, std::string>> stored = {
      {"fullscreen", "false"},
      {"window_width", "1280"},
      {"mouse_sensitivity", "1.5"},
      {"deadzone", "-3"},
      {"resolution_scale", "2"},
      {"present_effect", "fsr"},
      {"mod.widescreen", "true"},
      {"mod.frame-rate.rate", "original"},
      {"quote", "say \"hi\""},
      {"backslash", "C:\\games\\"},
      {"newlines", "line one\nline two\r\n[video]\nfake = 1"},
      {"controls", std::string("tab\tbell\x07nul\0del\x7f", 17)},
      {"comment_like", "# not a comment"},
      {"spaces", "  padded  "},
      {"looks_numeric", ".5"},
      {"leading_zero", "007"},
      {"exponent", "1e5"},
      {"unicode", "caf\xC3\xA9 \xE2\x9C\x93"},
      {"empty_looking", "''"},
      {"my key", "spaced key"},
      {"x=y", "equals in key"},
      {"two\nline key", "v"},
  };
  TomlSettings store(Path());
  for (const auto& [key, value] : stored) store.Set(key, value);
  ASSERT_TRUE(store.Save());

  test::TomlDocument document = test::ReadTomlFile(Path());
  ASSERT_TRUE(document.valid) << document.error << "\n" << ReadFile(Path());
  // An exact count shows that nothing leaked out of a value as a setting of its own, such as the
  // "fake = 1" after a line break.
  EXPECT_EQ(document.leaves.size(), stored.size());
  for (const auto& [key, value] : stored) EXPECT_EQ(document.leaves[key], ExpectedLeaf(value)) << key;

  // Our own reader gives back exactly what was stored.
  TomlSettings again(Path());
  // The number of values is checked before the lookups, so an extra key read from the file would
  // be noticed too.
  EXPECT_EQ(again.values.size(), stored.size());
  for (const auto& [key, value] : stored) EXPECT_EQ(again.Get(key, "(absent)"), value) << key;

  // Saving again rewrites the same lines in place: no key turns up twice, so the file stays valid.
  for (const auto& [key, value] : stored) again.Set(key, value + "!");
  ASSERT_TRUE(again.Save());
  document = test::ReadTomlFile(Path());
  ASSERT_TRUE(document.valid) << document.error << "\n" << ReadFile(Path());
  // With the added mark no value is a number or boolean any more, "1280!" for example, so each one
  // is expected as a string.
  for (const auto& [key, value] : stored) EXPECT_EQ(document.leaves[key], (test::TomlLeaf{"str", value + "!"})) << key;
}

TEST_F(TomlSettingsTest, NewKeysGoAfterTheLastTable) {
  WriteFile(Path(), "top = 1\n[video]\nwidth = 3\n");
  TomlSettings store(Path());
  store.Set("height", "2");
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(ReadFile(Path()), "top = 1\n[video]\nwidth = 3\n\n" + Comment() + "\nheight = 2\n");
  test::TomlDocument document = test::ReadTomlFile(Path());
  ASSERT_TRUE(document.valid) << document.error;
  // The file has no place for a top-level key after a table has begun, so to tomllib the new key
  // belongs to video.
  EXPECT_EQ(document.leaves["video.height"], (test::TomlLeaf{"int", "2"}));
}

TEST_F(TomlSettingsTest, SavingCreatesMissingFolders) {
  // Neither of the two folders exists yet; Save has to make both before it can write.
  const std::string path = dir / "games/tsk/tsk.toml";
  TomlSettings store(path);
  store.Set("a", "1");
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(ReadFile(path), "\n" + Comment() + "\na = 1\n");
}

TEST_F(TomlSettingsTest, FailedSaveLeavesTheOldFileByteForByteAndMemoryAsItWas) {
  // The literal is split so that the f of fps is not read as another hex digit of the escape
  // before it.
  const std::string before = "\xEF\xBB\xBF" "fps = 30 # cap\r\n";
  WriteFile(Path(), before);
  // As root permissions do not stop a write, so a folder that is not ours sits where the temporary must go.
  WriteFile(Path() + ".new/keep", "x");
  TomlSettings store(Path());
  store.Set("fps", "60");
  store.Set("vsync", "on");
  EXPECT_FALSE(store.Save());
  EXPECT_EQ(ReadFile(Path()), before);
  // The blocked save must not remove what is in its way: the folder and its file are still there,
  // and nothing was added.
  EXPECT_EQ(ListFiles(dir.path()), (std::vector<std::string>{"game.toml", "game.toml.new/keep"}));
  // Both changes stay marked, which is what lets the second Save below write them without another
  // Set.
  EXPECT_EQ(store.dirty.size(), 2u);

  // Nothing was forgotten: once the way is clear the same store saves the change.
  std::filesystem::remove_all(Path() + ".new");
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(ReadFile(Path()), "\xEF\xBB\xBF" "fps = 60\r\n\r\n" + Comment() + "\r\nvsync = \"on\"\r\n");
}

TEST_F(TomlSettingsTest, SaveIntoAFileInsteadOfAFolderFails) {
  WriteFile(dir / "games", "a file where the folder should be");
  TomlSettings store(dir / "games/tsk.toml");
  // games is a plain file, so the folder for tsk.toml cannot be made. Save has to report this and
  // leave that file alone.
  store.Set("a", "1");
  EXPECT_FALSE(store.Save());
  EXPECT_EQ(ListFiles(dir.path()), std::vector<std::string>{"games"});
  EXPECT_EQ(ReadFile(dir / "games"), "a file where the folder should be");
}

TEST_F(TomlSettingsTest, DamagedFileKeepsEveryLineItDidNotChange) {
  std::string junk = test::RandomBytes(3000, 11);
  // Line feeds are taken out of the random bytes, so they cannot break into several lines, one of
  // which might read as a setting.
  for (char& c : junk) {
    if (c == '\n') c = '\t';
  }
  const std::string before = "fps = 30\n" + junk + "\n\"unclosed = 1\nv = \"open\n[broken\nlast = 'x";
  WriteFile(Path(), before);
  TomlSettings store(Path());
  EXPECT_EQ(store.Get("fps", ""), "30");
  EXPECT_EQ(store.Get("v", ""), "open");
  store.Set("fps", "60");
  ASSERT_TRUE(store.Save());
  std::string expected = before;
  // "fps = 30" and its replacement both have eight characters, so all bytes behind them keep their
  // position in the expected text.
  expected.replace(0, 8, "fps = 60");
  // The old text ended without a line feed after 'x; saving adds the one that was missing.
  EXPECT_EQ(ReadFile(Path()), expected + "\n");
}

TEST_F(TomlSettingsTest, HugeFileIsReadInPartAndNeverReplaced) {
  // The setting comes first, so it is within the part that is read although the whole file passes
  // the limit by at least ten bytes.
  std::string before = "fps = 30\n";
  while (before.size() < kMaxSettingsFileBytes + 10) before += "# padding padding padding padding padding\n";
  WriteFile(Path(), before);
  TomlSettings store(Path());
  EXPECT_EQ(store.Get("fps", ""), "30");
  store.Set("fps", "60");
  // Reading too large a file or changing a value raises no message yet; it takes a refused save.
  EXPECT_EQ(store.TakeSaveRefusal(), "");
  EXPECT_FALSE(store.Save());
  // The first refused save is told once, by the file's name.
  EXPECT_EQ(store.TakeSaveRefusal(), "The settings file " + Path() +
                                         " is larger than 1 MiB, so the launcher does not change it. Your changes "
                                         "to it are not saved.");
  EXPECT_FALSE(store.Save());
  // Taking the message cleared it, and a second refusal does not raise it again, so the user is
  // not told on every save.
  EXPECT_EQ(store.TakeSaveRefusal(), "");
  EXPECT_EQ(ReadFile(Path()), before);
  EXPECT_EQ(ListFiles(dir.path()), std::vector<std::string>{"game.toml"});
}

}  // namespace
}  // namespace qst::hub
