/*
 * Reads raw bytes into lines, edits one key under a section header and saves the lines, checking
 * the result in memory or on disk. The TextLines object carries the path from ReadTextLines to
 * SaveTextLines, so saving takes no path of its own. The round trip does not keep every byte: CRLF
 * comes back as LF, while a byte order mark stays. Tests for a refused save look at what is left
 * on disk as well as at the returned false, since the old contents must survive.
 */
#include "core/text_lines.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace qst::hub {
namespace {

using test::TempDir;

// Ends each line with a line feed, so {"a", ""} becomes "a\n\n" and a trailing empty line still
// shows up in a comparison. No lines at all give an empty string.
std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) out += line + "\n";
  return out;
}

TEST(ReadTextLines, SplitsAtLineFeedsAndDropsOneCarriageReturn) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  };
  // A line feed ends a line instead of separating two, so "a\nb\n" gives two lines without an
  // empty third, while "\n\na\n\n" gives four. In "a\r\r\nb\rc\n" just the carriage return right
  // before the line feed goes; the other two are content.
  const Case cases[] = {
      {"lf", "a\nb\n", {"a", "b"}},
      {"crlf", "a\r\nb\r\n", {"a", "b"}},
      {"last line without lf", "a\nb", {"a", "b"}},
      {"empty lines kept", "\n\na\n\n", {"", "", "a", ""}},
      {"only one cr dropped", "a\r\r\nb\rc\n", {"a\r", "b\rc"}},
      {"empty file", "", {}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    test::WriteFile(dir / "f.txt", c.bytes);
    TextLines file = ReadTextLines(dir / "f.txt");
    EXPECT_EQ(file.path, dir / "f.txt") << c.name;
    EXPECT_EQ(file.lines, c.lines) << c.name;
  }
}

TEST(ReadTextLines, MissingFileGivesNoLines) {
  TempDir dir;
  // The path is filled in even when nothing could be read. Empty lines alone do not tell a missing
  // file from an empty one, as both give none.
  TextLines file = ReadTextLines(dir / "none.ini");
  EXPECT_EQ(file.path, dir / "none.ini");
  EXPECT_TRUE(file.lines.empty());
}

TEST(SaveTextLines, WritesEveryLineWithLineFeedAndReplacesTheFile) {
  TempDir dir;
  test::WriteFile(dir / "s.toml", "old\r\ncontent\r\n");
  TextLines file = ReadTextLines(dir / "s.toml");
  file.lines.push_back("more");
  ASSERT_TRUE(SaveTextLines(file));
  // Reading dropped the carriage returns and saving ends each line with a bare line feed, so the
  // two old lines change their ending along with the new one.
  EXPECT_EQ(test::ReadFile(dir / "s.toml"), "old\ncontent\nmore\n");
  // The full listing also shows that no temporary copy stays beside the file after a successful
  // save.
  EXPECT_EQ(test::ListFiles(dir.path()), std::vector<std::string>{"s.toml"});
}

TEST(SaveTextLines, FailedMoveLeavesNoNewFileBehind) {
  TempDir dir;
  // A non-empty folder where the file should go: the copy is written but cannot be moved in.
  test::WriteFile(dir / "s.toml/keep", "x");
  TextLines file{dir / "s.toml", {"a = 1"}};
  EXPECT_FALSE(SaveTextLines(file));
  // The copy is named after the target plus ".new". When the move fails it has to be removed
  // again, and the folder in the way keeps its contents.
  EXPECT_FALSE(test::Exists(dir / "s.toml.new"));
  EXPECT_EQ(test::ReadFile(dir / "s.toml/keep"), "x");
}

TEST(SaveTextLines, MissingFolderFails) {
  TempDir dir;
  EXPECT_FALSE(SaveTextLines(TextLines{dir / "no/such/s.toml", {"a"}}));
  // SaveTextLines does not create missing folders, unlike TomlSettings::Save, so even the first
  // level must still be absent.
  EXPECT_FALSE(test::Exists(dir / "no"));
}

TEST(SaveTextLines, ByteOrderMarkStaysAndTheFirstHeaderIsFound) {
  TempDir dir;
  test::WriteFile(dir / "s.toml", "\xEF\xBB\xBF[video]\r\nfullscreen = 0\r\n");
  TextLines file = ReadTextLines(dir / "s.toml");
  // The mark sits in front of the bracket on the first line. A search that compared that line as
  // it stands would miss the header and append a second [video].
  SetIniValue(file, "video", "fullscreen", "1");
  ASSERT_TRUE(SaveTextLines(file));
  EXPECT_EQ(test::ReadFile(dir / "s.toml"), "\xEF\xBB\xBF[video]\nfullscreen = 1\n");
}

TEST(SaveTextLines, FileThatWasNotReadWholeIsNeverReplaced) {
  TempDir dir;
  // 2u << 20 is 2097152 bytes. At 40 bytes a line, the loop stops after 52429 lines, at 2097160
  // bytes.
  std::string big;
  while (big.size() <= (2u << 20)) big += "# a long comment line of the port's own\n";
  // The real setting lies beyond that size, so the edit below works on an incomplete list of
  // lines. Saving that list would cut off the end of the file.
  big += "[video]\nfullscreen = 0\n";
  test::WriteFile(dir / "s.toml", big);
  TextLines file = ReadTextLines(dir / "s.toml");
  SetIniValue(file, "video", "fullscreen", "1");
  EXPECT_FALSE(SaveTextLines(file));
  EXPECT_EQ(test::ReadFile(dir / "s.toml"), big);
  EXPECT_EQ(test::ListFiles(dir.path()), std::vector<std::string>{"s.toml"});
}

TEST(SetIniValue, EditsOneSectionAndKeepsEverythingElse) {
  struct Case {
    const char* name;
    std::string before;
    const char* section;
    const char* key;
    // Goes into the file as given, so a string has to bring its own quotes: "\"on\"" is written
    // quoted and "1" bare.
    const char* value;
    std::string after;
  };
  // A new key goes after the last setting of the first matching section, ahead of trailing blanks
  // and comments, or right below the header if there is no setting: "[video]", "# note" becomes
  // "[video]", "b = 2", "# note". A missing section is added at the end, after one blank line
  // unless the last line is already blank or the file is empty.
  const Case cases[] = {
      {"empty file gets the section", "", "video", "vsync", "\"on\"", "[video]\nvsync = \"on\"\n"},
      {"appended after a blank line", "[audio]\nvolume = 1\n", "video", "fullscreen", "1",
       "[audio]\nvolume = 1\n\n[video]\nfullscreen = 1\n"},
      {"no second blank line", "[audio]\nvolume = 1\n  \n", "video", "fullscreen", "1",
       "[audio]\nvolume = 1\n  \n[video]\nfullscreen = 1\n"},
      {"existing key replaced, comment and spacing go", "[video]\n  fullscreen=0 # mine\nvsync = 1\n", "video",
       "fullscreen", "1", "[video]\nfullscreen = 1\nvsync = 1\n"},
      {"new key before the section's trailing comments", "[video]\na = 1\n\n# about audio\n[audio]\nvolume = 1\n",
       "video", "b", "2", "[video]\na = 1\nb = 2\n\n# about audio\n[audio]\nvolume = 1\n"},
      {"new key right after a header with only comments", "[video]\n# note\n", "video", "b", "2",
       "[video]\nb = 2\n# note\n"},
      {"new key at the end of the last section", "[video]\na = 1\n", "video", "b", "2", "[video]\na = 1\nb = 2\n"},
      {"commented-out key never matches", "[video]\n# fullscreen = 2\n", "video", "fullscreen", "1",
       "[video]\nfullscreen = 1\n# fullscreen = 2\n"},
      {"key before any header untouched", "fullscreen = 7\n[video]\n", "video", "fullscreen", "1",
       "fullscreen = 7\n[video]\nfullscreen = 1\n"},
      {"same key in another section untouched", "[audio]\nfullscreen = 7\n[video]\nx = 1\n", "video", "fullscreen",
       "1", "[audio]\nfullscreen = 7\n[video]\nx = 1\nfullscreen = 1\n"},
      {"later copy of the header untouched", "[video]\na = 1\n[audio]\n[video]\nb = 5\n", "video", "b", "2",
       "[video]\na = 1\nb = 2\n[audio]\n[video]\nb = 5\n"},
      {"keys compare exactly", "[video]\nFullscreen = 0\nfullscreen_x = 0\n", "video", "fullscreen", "1",
       "[video]\nFullscreen = 0\nfullscreen_x = 0\nfullscreen = 1\n"},
      {"an array table ends the section", "[video]\na = 1\n[[feature]]\nid = 2\n", "video", "id", "3",
       "[video]\na = 1\nid = 3\n[[feature]]\nid = 2\n"},
      {"indented header", "  [video]  \na = 1\n", "video", "a", "2", "  [video]  \na = 2\n"},
      // A header with a trailing comment is the same table; a second one would make the file invalid TOML.
      {"header with a comment", "[video] # the picture\na = 1\n", "video", "b", "2",
       "[video] # the picture\na = 1\nb = 2\n"},
      {"header with a comment, no space", "[video]#x\n", "video", "b", "2", "[video]#x\nb = 2\n"},
      {"a longer table name is another table", "[video.extra]\n", "video", "b", "2",
       "[video.extra]\n\n[video]\nb = 2\n"},
      {"text after the header is no comment", "[video] x\n", "video", "b", "2", "[video] x\n\n[video]\nb = 2\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    test::WriteFile(dir / "f.ini", c.before);
    TextLines file = ReadTextLines(dir / "f.ini");
    SetIniValue(file, c.section, c.key, c.value);
    EXPECT_EQ(Joined(file.lines), c.after) << c.name;
  }
}

TEST(SetIniValue, NewKeysKeepTheOrderTheyWereSetIn) {
  TextLines file;
  SetIniValue(file, "video", "a", "1");
  SetIniValue(file, "audio", "b", "2");
  SetIniValue(file, "video", "c", "3");
  SetIniValue(file, "audio", "d", "4");
  SetIniValue(file, "video", "a", "5");
  // The second write to a changes its line in place, so it stays above c. The later c and d join
  // their own sections although [audio] was already below [video].
  EXPECT_EQ(Joined(file.lines), "[video]\na = 5\nc = 3\n\n[audio]\nb = 2\nd = 4\n");
}

}  // namespace
}  // namespace qst::hub
