/*
 * Puts one key into a table of a TOML text, or expects a refusal that leaves the lines alone.
 * Edits happen on lines in memory; for the successful ones the test compares those lines exactly,
 * saves them and lets tomllib read the files. The two checks cover different mistakes: the lines
 * show that nothing else moved, and tomllib shows that the key landed in the right table of a
 * valid document. SetTomlValue reports through its return value whether the key was set.
 */
#include "core/toml_edit.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "support/tomllib_reader.h"

namespace qst::hub {
namespace {

using test::TempDir;

// Gives lines that belong to no file yet. A test that wants to save them has to set path first.
TextLines Lines(const std::string& text) {
  TextLines file;
  SplitLines(text, file.lines);
  return file;
}

// Each edit gives exactly the lines shown, and tomllib reads the result with the key set and every other value
// as it was.
TEST(SetTomlValue, EditsTheKeyWhereTomlHasItAndKeepsEveryOtherLine) {
  struct Case {
    const char* what;
    std::string before;
    std::string after;
    // Array elements and inline table entries count one by one: list = [[1, 2]] together with
    // vsync makes 3.
    std::size_t leaves;  // how many values tomllib reads afterwards
  };
  // The place for a key depends on following values over line ends. In the note case "vsync = 0"
  // and "[audio]" are text inside a string, so the new key goes below the closing quotes and is
  // still in [video]. Where the table exists through dotted keys such as video.a, the new key is
  // written as video.vsync after the last of them, because a [video] header would define the same
  // table twice and make the file invalid.
  const Case cases[] = {
      {"empty file gets the table", "", "[video]\nvsync = \"on\"\n", 1},
      {"existing key replaced, comment and spacing go", "[video]\n  vsync=\"off\" # mine\nx = 1\n",
       "[video]\nvsync = \"on\"\nx = 1\n", 2},
      {"new key before the table's trailing comments", "[video]\na = 1\n\n# about audio\n[audio]\nb = 2\n",
       "[video]\na = 1\nvsync = \"on\"\n\n# about audio\n[audio]\nb = 2\n", 3},
      {"quoted key keeps its spelling", "[video]\n\"vsync\" = 0\n", "[video]\n\"vsync\" = \"on\"\n", 1},
      {"literal quoted table name", "['video']\n", "['video']\nvsync = \"on\"\n", 1},
      {"header with blanks and a comment", "[ video ] # picture\n", "[ video ] # picture\nvsync = \"on\"\n", 1},
      {"dotted key before any table", "video.vsync = 0\n", "video.vsync = \"on\"\n", 1},
      {"new dotted key joins the others", "video.a = 1\nvideo . b = 2\nother = 3\n",
       "video.a = 1\nvideo . b = 2\nvideo.vsync = \"on\"\nother = 3\n", 4},
      {"a value over several lines is replaced whole", "[video]\nvsync = [\n  1,\n  2,\n]\nx = 1\n",
       "[video]\nvsync = \"on\"\nx = 1\n", 2},
      {"a new key goes after a value over several lines", "[video]\nlist = [\n  [1, 2],\n]\n# end\n",
       "[video]\nlist = [\n  [1, 2],\n]\nvsync = \"on\"\n# end\n", 3},
      {"lines inside a string are no keys", "[video]\nnote = \"\"\"\nvsync = 0\n[audio]\n\"\"\"\n",
       "[video]\nnote = \"\"\"\nvsync = 0\n[audio]\n\"\"\"\nvsync = \"on\"\n", 2},
      {"a line-ending backslash goes on with the string", "[video]\nnote = \"\"\"a \\\nvsync = 1 \\\"\"\"\"\"\n",
       "[video]\nnote = \"\"\"a \\\nvsync = 1 \\\"\"\"\"\"\nvsync = \"on\"\n", 2},
      {"an inline table's braces hold quotes", "[video]\nx = { a = \"}\", 'b]' = 2 }\n",
       "[video]\nx = { a = \"}\", 'b]' = 2 }\nvsync = \"on\"\n", 3},
      {"an array of tables ends the table", "[video]\na = 1\n[[feature]]\nvsync = 2\n",
       "[video]\na = 1\nvsync = \"on\"\n[[feature]]\nvsync = 2\n", 3},
      {"a sub-table is another table", "[video.extra]\nvsync = 1\n", "[video.extra]\nvsync = 1\n\n[video]\nvsync = \"on\"\n",
       2},
      {"a dotted key inside the table is another key", "[video]\nmode.vsync = 1\n",
       "[video]\nmode.vsync = 1\nvsync = \"on\"\n", 2},
      {"the same key in another table stays", "[audio]\nvsync = 7\n[video]\n",
       "[audio]\nvsync = 7\n[video]\nvsync = \"on\"\n", 2},
      {"a key before any table stays", "vsync = 7\n[video]\n", "vsync = 7\n[video]\nvsync = \"on\"\n", 2},
  };
  TempDir dir;
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    TextLines file = Lines(c.before);
    EXPECT_TRUE(SetTomlValue(file, "video", "vsync", "\"on\"")) << c.what;
    EXPECT_EQ(file.lines, Lines(c.after).lines) << c.what;
    // The index keeps the files apart and ties each path, and later each document, to its case.
    file.path = dir / ("case" + std::to_string(i) + ".toml");
    ASSERT_TRUE(SaveTextLines(file));
    paths.push_back(file.path);
  }
  // The assertion on saving ends the test at the first failure, so here paths has one entry for
  // each case and the shared index holds.
  std::vector<test::TomlDocument> documents = test::ReadTomlFiles(paths);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    ASSERT_TRUE(documents[i].valid) << c.what << ": " << documents[i].error;
    // Count before looking up: leaves is a map, and the lookup by [] below would add a missing
    // video.vsync and make the count fit by accident.
    EXPECT_EQ(documents[i].leaves.size(), c.leaves) << c.what;
    EXPECT_EQ(documents[i].leaves["video.vsync"], (test::TomlLeaf{"str", "on"})) << c.what;
  }
}

// Where the key cannot be set without making the file invalid or changing what the port wrote, nothing changes.
TEST(SetTomlValue, KeyWithoutASafePlaceLeavesTheLinesAsTheyWere) {
  // The first four have video as a plain value, an inline table or an array of tables. In the next
  // four vsync is already a table or an array of tables. The rest hold a value that never closes
  // or is malformed: in the last one, six quotes follow the a, but a string can end in five at
  // most, two as content and three to close, so one is left over.
  const char* cases[] = {
      "video = { vsync = 1 }\n",
      "video = 3\n",
      "[[video]]\nvsync = 0\n",
      "[video]\n[[video]]\n",
      "[video]\nvsync.mode = 1\n",
      "video.vsync.mode = 1\n",
      "[video.vsync]\n",
      "[[video.vsync]]\n",
      "[video]\nnote = '''\nvsync = 1\n",
      "[video]\nlist = [\n1,\n",
      "[video]\nx = \"open\n",
      "[video]\nx = ]\n",
      "[video]\nx = \"\"\"a\"\"\"\"\"\"\n",
  };
  for (const char* before : cases) {
    TextLines file = Lines(before);
    EXPECT_FALSE(SetTomlValue(file, "video", "vsync", "\"on\"")) << before;
    // SetTomlValue gets the lines to change in place, so the untouched text is split afresh for
    // the comparison.
    EXPECT_EQ(file.lines, Lines(before).lines);
  }
  // Nesting deeper than any settings file holds is not followed.
  TextLines deep = Lines("[video]\nx = " + std::string(100, '[') + std::string(100, ']') + "\n");
  // The 100 brackets are balanced and the line is valid TOML, so it is the depth alone that leads
  // to the refusal.
  EXPECT_FALSE(SetTomlValue(deep, "video", "vsync", "1"));
}

TEST(SetTomlValue, NewKeysKeepTheOrderTheyWereSetIn) {
  TextLines file;
  EXPECT_TRUE(SetTomlValue(file, "video", "a", "1"));
  EXPECT_TRUE(SetTomlValue(file, "audio", "b", "2"));
  EXPECT_TRUE(SetTomlValue(file, "video", "c", "3"));
  EXPECT_TRUE(SetTomlValue(file, "audio", "d", "4"));
  EXPECT_TRUE(SetTomlValue(file, "video", "a", "5"));
  // The result is the same as for SetIniValue: a is replaced where it stands, c goes below it in
  // the first table, and a blank line separates the table added later.
  EXPECT_EQ(file.lines, Lines("[video]\na = 5\nc = 3\n\n[audio]\nb = 2\nd = 4\n").lines);
}

}  // namespace
}  // namespace qst::hub
