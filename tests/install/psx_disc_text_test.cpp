/*
 * Pins down the small text and path helpers behind disc reading by tables of input and exact
 * output, mostly at their edges: empty input, missing separators and bytes outside ASCII.
 */
#include "install/psx_disc_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qst::hub {
namespace {

TEST(PsxDiscTextTest, ToLowerTouchesAsciiLettersOnly) {
  EXPECT_EQ(ToLower("SYSTEM.CNF;1"), "system.cnf;1");
  // The bytes of the accented letters pass through unchanged, and @ and [ are the direct
  // neighbours of A and Z in ASCII, so a range check off by one would show here.
  EXPECT_EQ(ToLower("\xC3\x89t\xC3\xA9 Z@["), "\xC3\x89t\xC3\xA9 z@[");
}

TEST(PsxDiscTextTest, TrimSpace) {
  struct Case {
    const char* text;
    const char* trimmed;
  };
  const Case cases[] = {
      {"  FILE \"a b.bin\" BINARY\r\n", "FILE \"a b.bin\" BINARY"},
      {"\t\r\n \t", ""},
      {"", ""},
      {"x", "x"},
      {"\vx\f", "\vx\f"},  // only spaces, tabs, CR and LF count
  };
  for (const Case& c : cases) EXPECT_EQ(TrimSpace(c.text), c.trimmed) << c.text;
}

TEST(PsxDiscTextTest, TrimmedLines) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  };
  // LF ends a line rather than separating two: a lone LF gives one empty line, and empty text
  // gives none.
  const Case cases[] = {
      {"", {}},
      {"\n", {""}},
      {"BOOT = cdrom:\\A.B;1\r\n  TCB = 4\r\n", {"BOOT = cdrom:\\A.B;1", "TCB = 4"}},
      {"a\n\n b", {"a", "", "b"}},  // a last line without LF still counts
      {"a\rb\n", {"a\rb"}},        // only LF ends a line
  };
  for (const Case& c : cases) EXPECT_EQ(TrimmedLines(c.text), c.lines) << c.text;
}

TEST(PsxDiscTextTest, LowerExtension) {
  struct Case {
    const char* path;
    const char* extension;
  };
  // A name that is all extension counts as one, unlike in std::filesystem, where .cue has none.
  // Dots in folder names are ignored.
  const Case cases[] = {
      {"/games/Disc (USA).CUE", ".cue"},
      {"image.Bin", ".bin"},
      {"archive.tar.GZ", ".gz"},
      {"/some.folder/noextension", ""},
      {"trailing.", "."},
      {".cue", ".cue"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(LowerExtension(c.path), c.extension) << c.path;
}

TEST(PsxDiscTextTest, PathParts) {
  EXPECT_EQ(FileNameOf("/a/b/c.cue"), "c.cue");
  EXPECT_EQ(FileNameOf("c.cue"), "c.cue");
  EXPECT_EQ(FolderOf("/a/b/c.cue"), "/a/b");
  EXPECT_EQ(FolderOf("/c.cue"), "/");
  EXPECT_EQ(FolderOf("c.cue"), "");
}

}  // namespace
}  // namespace qst::hub
