/*
 * Checks a settings store that is backed by a text file of "key = value" lines. The constructor
 * reads the file, Get and Set work in memory, and Save merges the changes into the lines that were
 * read and writes them all. Most tests write exact bytes, change a few keys, save and compare the
 * whole file; a second store on the same path shows what a later run would read. The rule behind
 * them is that a save rewrites only lines whose setting changed and keeps comments, unknown lines
 * and each line's own end.
 */
#include "core/text_file_settings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace qst {
namespace {

using test::ListFiles;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Every test gets its own temporary folder. The settings file does not exist until the test writes
// or saves it.
class TextFileSettingsTest : public ::testing::Test {
 protected:
  std::string Path() const { return dir / "launcher.txt"; }
  TempDir dir;
};

// The first "=" splits a line, so "a=b" can be a value. A "#" begins a comment only after a space
// and behind a value: "a #b" reads as "a", but "a#b" and "#x" are kept whole. A key containing a
// space makes the line no setting at all, so neither "my key" nor "key" is found. Keys are
// case-sensitive, and an empty value counts as absent.
TEST_F(TextFileSettingsTest, LineGrammar) {
  struct Case {
    std::string line;
    const char* key;
    const char* expected;  // what Get gives with the default "(default)"
  };
  const Case cases[] = {
      {"key = a#b", "key", "a#b"},
      {"key = a #b", "key", "a"},
      {"key = #x", "key", "#x"},
      {"key = #", "key", "#"},
      {"key=1", "key", "1"},
      {"\t  key  =  v  \t", "key", "v"},
      {"key = a # b # c", "key", "a"},
      {"key = \"quoted\"", "key", "\"quoted\""},
      {"key = a=b", "key", "a=b"},
      {"key =", "key", "(default)"},
      {"key = ", "key", "(default)"},
      {"my key = 1", "my key", "(default)"},
      {"my key = 1", "key", "(default)"},
      {"# key = 1", "key", "(default)"},
      {"= v", "", "(default)"},
      {"key", "key", "(default)"},
      {"Key = 1", "key", "(default)"},
  };
  for (const Case& c : cases) {
    WriteFile(Path(), c.line + "\n");
    TextFileSettings store(Path());
    EXPECT_EQ(store.Get(c.key, "(default)"), c.expected) << c.line;
  }
}

TEST_F(TextFileSettingsTest, NewFileHoldsTheCommentAndKeysInKeyOrder) {
  TextFileSettings store(Path());
  store.Set("ui_sounds", "off");
  store.SetBool("fullscreen", true);
  ASSERT_TRUE(store.Save());
  // Keys come out sorted, fullscreen first although it was set second.
  EXPECT_EQ(ReadFile(Path()), "# Set from the launcher\nfullscreen = on\nui_sounds = off\n");
  EXPECT_EQ(ListFiles(dir.path()), std::vector<std::string>{"launcher.txt"});

  TextFileSettings again(Path());
  EXPECT_TRUE(again.GetBool("fullscreen", false));
  EXPECT_FALSE(again.GetBool("ui_sounds", true));
}

TEST_F(TextFileSettingsTest, SaveTouchesOnlyChangedLines) {
  const std::string before =
      "# launcher settings\n"
      "  fullscreen = on   # big\n"
      "\n"
      "volume = 80 # quiet\n"
      "my key = 1\n"
      "odd line without equals\n"
      "auto_update=on\n";
  WriteFile(Path(), before);
  TextFileSettings store(Path());
  store.Set("volume", "80");  // same value: the line stays as it is, comment and all
  // A changed line is written anew in the standard form, so "auto_update=on" also gains spaces
  // around the "=".
  store.Set("auto_update", "off");
  // With no line for this key, it goes to the end of the file, after a blank line and the
  // launcher's comment.
  store.Set("update_check", "on");
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(ReadFile(Path()),
            "# launcher settings\n"
            "  fullscreen = on   # big\n"
            "\n"
            "volume = 80 # quiet\n"
            "my key = 1\n"
            "odd line without equals\n"
            "auto_update = off\n"
            "\n"
            "# Set from the launcher\n"
            "update_check = on\n");

  store.Set("volume", "90");
  ASSERT_TRUE(store.Save());
  // Rewriting the line drops its trailing "# quiet", which had survived as long as the value
  // stayed the same.
  EXPECT_NE(ReadFile(Path()).find("\nvolume = 90\n"), std::string::npos);

  // A save with nothing changed writes the same file again.
  const std::string saved = ReadFile(Path());
  // Guards against a second copy of the comment or of the appended key on every save.
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(ReadFile(Path()), saved);
}

TEST_F(TextFileSettingsTest, ClearAllCommentsOutAndSettingAgainSwitchesBackOnInPlace) {
  WriteFile(Path(), "fullscreen = off\n# a comment\nui_sounds = on\nmy key = 1\n");
  TextFileSettings store(Path());
  // Only lines that read as settings get commented out. "my key = 1" is not one, so it stays as it
  // is.
  store.ClearAll();
  EXPECT_EQ(store.Get("fullscreen", "x"), "x");
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(ReadFile(Path()), "# fullscreen = off\n# a comment\n# ui_sounds = on\nmy key = 1\n");

  // The commented line is found again and replaced where it stands, so the setting keeps its place
  // in the file and no second line for it appears at the end.
  store.SetBool("ui_sounds", false);
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(ReadFile(Path()), "# fullscreen = off\n# a comment\nui_sounds = off\nmy key = 1\n");

  TextFileSettings again(Path());
  EXPECT_EQ(again.Get("fullscreen", "absent"), "absent");
  EXPECT_EQ(again.Get("ui_sounds", ""), "off");
}

TEST_F(TextFileSettingsTest, CommentedKeyIsSwitchedOnInsteadOfAppended) {
  WriteFile(Path(), "# ui_sounds = on\n#return_note_seen=on\n# Set from the launcher\n");
  TextFileSettings store(Path());
  // A commented setting is only a place for a later Set; for reading, it does not exist.
  EXPECT_EQ(store.Get("ui_sounds", "none"), "none");
  store.Set("ui_sounds", "off");
  ASSERT_TRUE(store.Save());
  // "#return_note_seen=on" would also be recognised without its spaces, but nothing set that key,
  // so it stays commented out.
  EXPECT_EQ(ReadFile(Path()), "ui_sounds = off\n#return_note_seen=on\n# Set from the launcher\n");
}

TEST_F(TextFileSettingsTest, ByteOrderMarkAndCrLfAreKept) {
  const std::string bom = "\xEF\xBB\xBF";
  WriteFile(Path(), bom + "fullscreen = on\r\n# note\r\nui_sounds = on\r\n");
  TextFileSettings store(Path());
  EXPECT_TRUE(store.GetBool("fullscreen", false));  // the mark is not part of the first key
  EXPECT_EQ(store.Get("ui_sounds", ""), "on");      // nor is the CR part of a value
  store.SetBool("ui_sounds", false);
  // This key is new, so the blank line, the comment and the setting are all added, and each must
  // take the file's CR LF.
  store.SetBool("auto_update", true);
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(ReadFile(Path()),
            bom + "fullscreen = on\r\n# note\r\nui_sounds = off\r\n\r\n"
                  "# Set from the launcher\r\nauto_update = on\r\n");

  // Continues on the same store, so the lines appended by the first save must be known to it by
  // now and be commented out as well.
  store.ClearAll();
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(ReadFile(Path()), bom +
                                  "# fullscreen = on\r\n# note\r\n# ui_sounds = off\r\n\r\n# Set from the "
                                  "launcher\r\n# auto_update = on\r\n");
}

TEST_F(TextFileSettingsTest, MixedLineEndsStayAsTheyWere) {
  WriteFile(Path(), "a = 1\nb = 2\r\nc = 3\n");
  TextFileSettings store(Path());
  // Line b has a CR and line c has none. Each rewritten line keeps the end it had instead of
  // taking one for the whole file.
  store.Set("b", "5");
  store.Set("c", "6");
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(ReadFile(Path()), "a = 1\nb = 5\r\nc = 6\n");
}

TEST_F(TextFileSettingsTest, ValuesNeverAddLines) {
  WriteFile(Path(), "name = old\nother = 1\n");
  TextFileSettings store(Path());
  // Every CR and every LF becomes one space, so "\r\n" leaves two. Written as given, the value
  // would add a "fullscreen = off" line that the next read takes for a setting.
  store.Set("name", "evil\nfullscreen = off\r\nx");
  store.Set("fresh", "a\rb");
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(ReadFile(Path()), "name = evil fullscreen = off  x\nother = 1\n\n# Set from the launcher\nfresh = a b\n");
  TextFileSettings again(Path());
  EXPECT_EQ(again.Get("name", ""), "evil fullscreen = off  x");
  EXPECT_EQ(again.Get("fullscreen", "absent"), "absent");
  EXPECT_EQ(again.Get("fresh", ""), "a b");
}

TEST_F(TextFileSettingsTest, KeysNoLineCanHoldStayInMemoryOnly) {
  WriteFile(Path(), "a = 1\n");
  TextFileSettings store(Path());
  // None of these would read back as the same key: "#hidden" would be a comment, "a=b" would
  // become key a, and a blank inside a key makes the line no setting.
  const char* keys[] = {"my key", "", "#hidden", "a=b", "two\nlines", "tab\tkey"};
  for (const char* key : keys) store.Set(key, "1");
  ASSERT_TRUE(store.Save());
  // Such a key is never found among the file's lines, so a save that treated it as merely new
  // would append it again each time.
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(ReadFile(Path()), "a = 1\n");  // nothing appended, and nothing again on the second save
  for (const char* key : keys) EXPECT_EQ(store.Get(key, "none"), "1") << key;
}

TEST_F(TextFileSettingsTest, KeyOnTwoLinesReadsAndSavesTheFirst) {
  WriteFile(Path(), "volume = 10\nvolume = 20\n");
  TextFileSettings store(Path());
  EXPECT_EQ(store.Get("volume", ""), "10");
  // Set changes the same line that Get reads, the first one. Had the save changed the second line,
  // the next start would read 10 again.
  store.Set("volume", "30");
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(ReadFile(Path()), "volume = 30\nvolume = 20\n");
  TextFileSettings again(Path());
  EXPECT_EQ(again.Get("volume", ""), "30");
}

TEST_F(TextFileSettingsTest, EmptyValueReadsAsAbsent) {
  WriteFile(Path(), "fullscreen =\n");
  TextFileSettings store(Path());
  EXPECT_EQ(store.Get("fullscreen", "dflt"), "dflt");
  // Asked with both defaults, which shows that the empty text is not taken as false.
  EXPECT_TRUE(store.GetBool("fullscreen", true));
  EXPECT_FALSE(store.GetBool("fullscreen", false));
}

TEST_F(TextFileSettingsTest, FailedSaveLeavesTheOldFileByteForByte) {
  const std::string before = "\xEF\xBB\xBF" "fullscreen = on\r\n# mine\r\n";
  WriteFile(Path(), before);
  // As root permissions do not stop a write, so a folder that is not ours sits where the temporary must go.
  WriteFile(Path() + ".tmp/keep", "x");
  TextFileSettings store(Path());
  store.SetBool("fullscreen", false);
  store.Set("ui_sounds", "off");
  // The save needs the name launcher.txt.tmp for its temporary, and a folder that holds a file
  // cannot be opened for writing or replaced by one.
  EXPECT_FALSE(store.Save());
  EXPECT_EQ(ReadFile(Path()), before);
  EXPECT_EQ(ListFiles(dir.path()), (std::vector<std::string>{"launcher.txt", "launcher.txt.tmp/keep"}));
  EXPECT_EQ(store.TakeSaveRefusal(), "");  // a failed write is no refusal to write

  // Memory keeps the merged lines, so the next save that can write brings them in.
  std::filesystem::remove_all(Path() + ".tmp");
  // No Set comes in between: the two changes are still held from the failed save, and both reach
  // the file now.
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(ReadFile(Path()),
            "\xEF\xBB\xBF" "fullscreen = off\r\n# mine\r\n\r\n# Set from the launcher\r\nui_sounds = off\r\n");
}

// Too large to read whole: what was read counts, the file is never replaced, and the first refused save is told
// once, by the file's name.
TEST_F(TextFileSettingsTest, HugeFileIsNeverReplacedAndToldOnce) {
  // The only setting stands in the first line, well within the part that is read, so Get can still
  // find it.
  std::string before = "volume = 80\n";
  while (before.size() <= kMaxSettingsFileBytes) before += "# a note kept by hand, line after line of them\n";
  WriteFile(Path(), before);
  TextFileSettings store(Path());
  EXPECT_EQ(store.Get("volume", ""), "80");
  // Loading alone reports nothing; the message appears only when a save is actually refused.
  EXPECT_EQ(store.TakeSaveRefusal(), "");
  store.Set("volume", "20");
  EXPECT_FALSE(store.Save());
  EXPECT_EQ(store.TakeSaveRefusal(), "The settings file " + Path() +
                                         " is larger than 1 MiB, so the launcher does not change it. Your changes "
                                         "to it are not saved.");
  // Taking the message empties it.
  EXPECT_EQ(store.TakeSaveRefusal(), "");
  EXPECT_FALSE(store.Save());
  // The second refused save brings no new message, so a caller that asks after every save shows it
  // just once.
  EXPECT_EQ(store.TakeSaveRefusal(), "");
  EXPECT_EQ(ReadFile(Path()), before);
  EXPECT_EQ(ListFiles(dir.path()), std::vector<std::string>{"launcher.txt"});
}

TEST_F(TextFileSettingsTest, DamagedFileKeepsEveryLineItDidNotChange) {
  // Binary junk around a few real settings, in a file with no final line end.
  std::string junk = test::RandomBytes(4000, 7);
  for (char& c : junk) {
    if (c == '\n') c = ' ';  // keep the junk on its own line so the settings around it are known lines
  }
  // The last line lacks its LF, and one line between the settings holds bytes that are not valid
  // UTF-8. Both have to come through the save as plain bytes.
  const std::string before = "volume = 80\n" + junk + "\nfullscreen = on\n\xFF\xFE = \x80\nlast = 1";
  WriteFile(Path(), before);
  TextFileSettings store(Path());
  EXPECT_EQ(store.Get("volume", ""), "80");
  EXPECT_EQ(store.Get("fullscreen", ""), "on");
  store.Set("fullscreen", "off");
  ASSERT_TRUE(store.Save());
  std::string expected = before;
  // "fullscreen = on" is 15 characters long. Swapping it in the original bytes gives the one
  // difference that is allowed, apart from the LF the save adds after the last line.
  expected.replace(expected.find("fullscreen = on"), 15, "fullscreen = off");
  EXPECT_EQ(ReadFile(Path()), expected + "\n");
}

TEST_F(TextFileSettingsTest, MissingFileReadsAsEmpty) {
  // The folder is missing as well as the file. Construction still succeeds with no values, and
  // every getter returns its default.
  TextFileSettings store(dir / "nothing/here.txt");
  EXPECT_TRUE(store.values.empty());
  EXPECT_TRUE(store.GetBool("fullscreen", true));
  EXPECT_EQ(store.GetInt("volume", 5), 5);
}

}  // namespace
}  // namespace qst
