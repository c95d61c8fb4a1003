/*
 * Pins what the update manifest reader accepts, refuses and reports, and which paths may name a
 * file inside an update folder. Small text lists built from one shared digest go through
 * ParseManifest, either directly or from a real file through ReadManifestFile, and the exact error
 * text is compared. The path tests first judge a relative path by its text alone, then against a
 * folder holding symbolic links. The lookup tests search parsed entries and checksum lists. No
 * state passes from one test to another: files live in temporary folders that each test creates
 * for itself.
 */
#include "update/manifest.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace qst {
namespace {

using test::TempDir;
using test::WriteFile;

// Exactly 64 lower-case hex digits. The refusal table cuts one off or adds one to get 63 and 65,
// so a change in length here would break those cases.
const std::string kDigest = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
// Same digits as kDigest apart from case, so lower-casing this must give kDigest exactly.
const std::string kUpperDigest = "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF";
// Tail of the message for a line that does not split into three fields. Whole messages are
// compared, so it has to match the parser's wording to the letter.
const std::string kFormat = "not \"<sha256> <size> <path>\"";

// Adds no line end, so a case can choose LF, CRLF or none. The size is text rather than a number
// so that sizes such as "12a" or "-1" can be written too.
std::string Line(const std::string& size, const std::string& path) { return kDigest + " " + size + " " + path; }

TEST(ParseManifest, AcceptedLists) {
  struct Entry {
    std::string path;
    std::uint64_t size;
  };
  struct Case {
    const char* name;
    std::string text;
    std::string version;
    std::vector<Entry> entries;
  };
  // The path is everything after the second space, which is why "data/a b.txt" keeps its own
  // space. Likewise only the one space after "version" is dropped: "version  4 beta " gives " 4
  // beta ". A repeated path is no error; both entries stay, in list order.
  const Case cases[] = {
      {"empty", "", "", {}},
      {"comments and blank lines", "# files\n\n#\n\n", "", {}},
      {"full list", "version 1.2.3\n" + Line("10", "Game.exe") + "\n" + Line("0", "data/a b.txt") + "\n", "1.2.3",
       {{"Game.exe", 10}, {"data/a b.txt", 0}}},
      {"no final line end", "version 2\n" + Line("7", "x"), "2", {{"x", 7}}},
      {"CRLF", "version 2\r\n" + Line("7", "dir/x") + "\r\n", "2", {{"dir/x", 7}}},
      {"byte order mark on line 1", "\xEF\xBB\xBFversion 3\n", "3", {}},
      {"empty version", "version \n", "", {}},
      {"version kept untrimmed", "version  4 beta \n", " 4 beta ", {}},
      {"later version wins", "version 1\nversion 2\n", "2", {}},
      {"15-digit size", Line("999999999999999", "big"), "", {{"big", 999999999999999ull}}},
      {"repeated path", Line("1", "a") + "\n" + Line("2", "a"), "", {{"a", 1}, {"a", 2}}},
      {"UTF-8 path", Line("3", "caf\xC3\xA9/n\xC3\xBC.txt"), "", {{"caf\xC3\xA9/n\xC3\xBC.txt", 3}}},
      {"a lone CR line is blank", "\r\n" + Line("1", "a"), "", {{"a", 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A marker value: success must leave the caller's string as it was, not clear it.
    std::string error = "untouched";
    std::optional<UpdateManifest> m = ParseManifest(c.text, &error);
    ASSERT_TRUE(m.has_value()) << error;
    EXPECT_EQ(error, "untouched");
    EXPECT_EQ(m->version, c.version);
    // Has to stop the test on a mismatch, since the loop below indexes both lists by the expected
    // count.
    ASSERT_EQ(m->entries.size(), c.entries.size());
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
      EXPECT_EQ(m->entries[i].path, c.entries[i].path);
      EXPECT_EQ(m->entries[i].size, c.entries[i].size);
      EXPECT_EQ(m->entries[i].sha256, kDigest);
    }
  }
}

// Digests can then be compared as plain strings later, whatever case the list used.
TEST(ParseManifest, UpperCaseDigestsAreStoredLowerCased) {
  std::optional<UpdateManifest> m = ParseManifest(kUpperDigest + " 5 a.txt\n", nullptr);
  ASSERT_TRUE(m.has_value());
  ASSERT_EQ(m->entries.size(), 1u);
  EXPECT_EQ(m->entries[0].sha256, kDigest);
}

TEST(ParseManifest, RefusedLists) {
  struct Case {
    const char* name;
    std::string text;
    std::string error;
  };
  // One byte over the limit; the IsSafeRelativePath table accepts 1024.
  const std::string long_path(1025, 'a');
  const Case cases[] = {
      {"bare word version on line 4", "# a\n\n# b\nversion\n", "line 4: " + kFormat},
      {"no space", "abc\n", "line 1: " + kFormat},
      {"one space", kDigest + " 12\n", "line 1: " + kFormat},
      {"byte order mark on line 2", "# a\n\xEF\xBB\xBFversion 3\n", "line 2: " + kFormat},
      {"63 digits", kDigest.substr(1) + " 1 a", "line 1: not a sha256"},
      {"65 digits", kDigest + "0 1 a", "line 1: not a sha256"},
      {"g in digest", "g" + kDigest.substr(1) + " 1 a", "line 1: not a sha256"},
      {"line of spaces", "   ", "line 1: not a sha256"},
      {"indented comment", " # files", "line 1: not a sha256"},
      {"16-digit size", Line("1234567890123456", "a"), "line 1: not a size"},
      {"empty size", kDigest + "  a", "line 1: not a size"},
      {"size with a letter", Line("12a", "a"), "line 1: not a size"},
      {"negative size", Line("-1", "a"), "line 1: not a size"},
      {"double slash", Line("1", "a//b"), "line 1: unsafe path a//b"},
      {"trailing slash", Line("1", "a/"), "line 1: unsafe path a/"},
      {"dot", Line("1", "./a"), "line 1: unsafe path ./a"},
      {"dot dot", Line("1", "a/../../b"), "line 1: unsafe path a/../../b"},
      {"leading slash", Line("1", "/etc/passwd"), "line 1: unsafe path /etc/passwd"},
      {"drive", Line("1", "C:/Windows/x"), "line 1: unsafe path C:/Windows/x"},
      {"backslash", Line("1", "..\\x"), "line 1: unsafe path ..\\x"},
      {"control byte", Line("1", "a\tb"), "line 1: unsafe path a\tb"},
      {"NUL byte", Line("1", std::string("a\0b", 3)), "line 1: unsafe path " + std::string("a\0b", 3)},
      {"1025 bytes", Line("1", long_path), "line 1: unsafe path " + long_path},
      {"error after good lines, counted with skipped ones", "version 1\n" + Line("1", "a") + "\n\n# x\n" +
                                                               Line("1", "../b"),
       "line 5: unsafe path ../b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    // One bad line refuses the whole list, even after good ones; no partial manifest comes back.
    EXPECT_FALSE(ParseManifest(c.text, &error).has_value());
    EXPECT_EQ(error, c.error);
    EXPECT_FALSE(ParseManifest(c.text, nullptr).has_value());  // no out-parameter is fine too
  }
}

// The path here is 16u << 20 = 16777216 bytes. The table above expects a 1025-byte path quoted
// whole, so the message may be cut only somewhere beyond that, yet must stay under 4096 bytes.
TEST(ParseManifest, AHugeHostileLineIsRefusedWithABoundedMessage) {
  std::string text = Line("1", std::string(16u << 20, 'x')) + "\n";
  std::string error;
  EXPECT_FALSE(ParseManifest(text, &error).has_value());
  // rfind with position 0 looks at the start only, which makes this a "starts with" test that does
  // not scan the rest.
  EXPECT_EQ(error.rfind("line 1: unsafe path xxx", 0), 0u);
  EXPECT_LT(error.size(), 4096u);
}

TEST(ParseManifest, ManyLinesAndDamagedBytesNeverCrash) {
  std::string text = "version 9\n";
  for (int i = 0; i < 50000; ++i) text += Line(std::to_string(i), "f/" + std::to_string(i)) + "\n";
  std::optional<UpdateManifest> m = ParseManifest(text, nullptr);
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->entries.size(), 50000u);
  // Every prefix of a valid list either parses or names a line; none may read past its end.
  std::string small = "version 1\r\n" + Line("12", "a/b") + "\r\n" + Line("3", "c");
  // Runs from the empty text up to and including the whole list. The cut view has no NUL at its
  // end, just the remaining bytes of small, so the parser must go by the view's length.
  for (std::size_t n = 0; n <= small.size(); ++n) {
    std::string error;
    std::optional<UpdateManifest> part = ParseManifest(std::string_view(small).substr(0, n), &error);
    if (!part) {
      EXPECT_EQ(error.rfind("line ", 0), 0u);
    }
  }
  std::string noise = test::RandomBytes(1u << 16, 3);
  std::string error;
  EXPECT_FALSE(ParseManifest(noise, &error).has_value());
}

TEST(ReadManifestFile, ReadsAFileAndRefusesWhatItCannotRead) {
  TempDir dir;
  WriteFile(dir / "update-files.txt", "version 1.0.4\r\n" + Line("5", "Game.exe") + "\r\n");
  std::string error;
  std::optional<UpdateManifest> m = ReadManifestFile(dir / "update-files.txt", &error);
  ASSERT_TRUE(m.has_value()) << error;
  EXPECT_EQ(m->version, "1.0.4");
  ASSERT_EQ(m->entries.size(), 1u);
  EXPECT_EQ(m->entries[0].path, "Game.exe");

  // Nobody opens the other end of this pipe. An ordinary blocking open for reading would wait for
  // a writer forever, so the reader has to turn it down without waiting.
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "folder");
  for (const std::string& path : {dir / "missing", dir / "pipe", dir / "folder"}) {
    SCOPED_TRACE(path);
    // Without this, the message left by the previous path could satisfy the check below.
    error.clear();
    EXPECT_FALSE(ReadManifestFile(path, &error).has_value());
    EXPECT_EQ(error, "cannot read");
    EXPECT_FALSE(ReadManifestFile(path, nullptr).has_value());
  }

  // Parse errors come through with their line number. The string still holds "cannot read" from
  // the loop, so the match also shows that it is overwritten.
  WriteFile(dir / "bad.txt", "version 1\n" + Line("x", "a") + "\n");
  EXPECT_FALSE(ReadManifestFile(dir / "bad.txt", &error).has_value());
  EXPECT_EQ(error, "line 2: not a size");
}

TEST(ReadManifestFile, AnOversizedFileIsRefused) {
  TempDir dir;
  WriteFile(dir / "huge.txt", "");
  // Growing the empty file puts it one byte over the limit without the test having to build that
  // much text. The refusal has its own message, distinct from "cannot read".
  std::filesystem::resize_file(dir / "huge.txt", kMaxManifestFileBytes + 1);
  std::string error;
  EXPECT_FALSE(ReadManifestFile(dir / "huge.txt", &error).has_value());
  EXPECT_EQ(error, "too large");
}

TEST(IsSafeRelativePath, Table) {
  struct Case {
    std::string path;
    bool safe;
  };
  // Dots matter only when they make up a whole component: ".hidden" and "a..b" pass, while "." and
  // ".." fail at any position, even in "a/./b", which would stay inside. Empty components fail
  // too, which covers leading, doubled and trailing slashes. Bytes above 0x7F pass, so UTF-8 names
  // work; control bytes do not.
  const Case cases[] = {
      {"a", true},
      {"Game.exe", true},
      {"usa/Tobble_Skidorama_Recompiled.exe", true},
      {"mods/my mod/state.toml", true},
      {"caf\xC3\xA9/x", true},
      {".hidden", true},
      {"a..b", true},
      {std::string(1024, 'a'), true},
      {std::string(1025, 'a'), false},
      {"", false},
      {"/", false},
      {"/etc/passwd", false},
      {"//server/share", false},
      {"\\\\server\\share", false},
      {"C:/x", false},
      {"C:x", false},
      {"a\\b", false},
      {".", false},
      {"..", false},
      {"a/.", false},
      {"a/./b", false},
      {"../x", false},
      {"a/../b", false},
      {"a//b", false},
      {"a/", false},
      {"a\nb", false},
      {"a\x1f", false},
      {std::string("a\0", 2), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(IsSafeRelativePath(c.path), c.safe);
  }
}

// Text checks cannot see links, so this one looks at the disk. One link leads to an outside
// folder, the other to an outside file.
TEST(IsSafePathInFolder, RefusesLinksThatLeadOutOfTheFolder) {
  TempDir dir;
  TempDir outside;
  std::filesystem::create_directories(dir / "game/real");
  std::filesystem::create_directory_symlink(outside.path(), dir / "game/escape");
  WriteFile(outside / "target.txt", "x");
  std::filesystem::create_symlink(outside / "target.txt", dir / "game/real/file_link");
  struct Case {
    std::string relative;
    bool safe;
  };
  // Targets that do not exist yet must pass, even below missing folders, because an update may add
  // them. A link is refused both as a folder on the way and as the last component.
  // "real/../escape" and "/etc/passwd" show that the textual rules still hold here.
  const Case cases[] = {
      {"real/file.txt", true},    {"new/deeper/file.txt", true}, {"real", true},
      {"escape", false},          {"escape/target.txt", false},  {"real/file_link", false},
      {"real/../escape", false},  {"/etc/passwd", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.relative);
    EXPECT_EQ(IsSafePathInFolder(dir / "game", c.relative), c.safe);
  }
}

// The first two paths differ only in case and the query matches neither exactly, so size 1
// identifies the first entry as the one found.
TEST(FindManifestEntry, IgnoresAsciiCaseAndTakesTheFirst) {
  std::optional<UpdateManifest> m =
      ParseManifest(Line("1", "Data/Game.exe") + "\n" + Line("2", "data/game.EXE") + "\n" + Line("3", "caf\xC3\xA9"),
                    nullptr);
  ASSERT_TRUE(m.has_value());
  const ManifestEntry* e = FindManifestEntry(*m, "DATA/GAME.exe");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->size, 1u);
  EXPECT_EQ(FindManifestEntry(*m, "data/game.ex"), nullptr);
  EXPECT_EQ(FindManifestEntry(*m, "CAF\xC3\x89"), nullptr);  // only ASCII letters are folded
  // The letters CAF fold, and the two bytes after them match as they are.
  EXPECT_NE(FindManifestEntry(*m, "CAF\xC3\xA9"), nullptr);
  EXPECT_EQ(FindManifestEntry(UpdateManifest{}, "a"), nullptr);
}

TEST(FindSha256SumsLine, Table) {
  const std::string name = "TobbleSkidorama-1.0.0-windows-x64.zip";
  // Also a well-formed digest, so picking the wrong line returns a visibly different value instead
  // of an empty one.
  const std::string other = "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff";
  struct Case {
    const char* what;
    std::string text;
    std::string expected;
  };
  // An empty result means no line matched. Unlike FindManifestEntry, the name must match exactly,
  // case and trailing space included. The digest comes back lower-cased, and a second space or a *
  // may follow the first space.
  const Case cases[] = {
      {"two spaces", kDigest + "  " + name + "\n", kDigest},
      {"binary marker", kDigest + " *" + name + "\n", kDigest},
      {"one space", kDigest + " " + name, kDigest},
      {"upper-case digest", kUpperDigest + "  " + name + "\r\n", kDigest},
      {"CRLF", kDigest + "  " + name + "\r\n", kDigest},
      {"first match wins", other + "  " + name + "\n" + kDigest + "  " + name + "\n", other},
      {"other names skipped", other + "  other.zip\n" + kDigest + "  " + name + "\n", kDigest},
      {"trailing space", kDigest + "  " + name + " \n", ""},
      {"different case", kDigest + "  " + "tobbleskidorama-1.0.0-windows-x64.zip\n", ""},
      {"digest and one space only", kDigest + " \n", ""},
      {"short digest", kDigest.substr(1) + "  " + name + "\n", ""},
      {"tab instead of space", kDigest + "\t" + name + "\n", ""},
      {"empty list", "", ""},
      {"garbage", test::RandomBytes(4096, 9), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FindSha256SumsLine(c.text, name), c.expected);
  }
}

}  // namespace
}  // namespace qst
