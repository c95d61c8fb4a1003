/*
 * Follows settings files through a read and a save, using real files in a temporary folder.
 * ReadSettingsFile fills a vector of lines and returns a form that records the byte order mark,
 * the CR LF style and whether a save is allowed; the same form then goes to WriteSettingsFile
 * together with the name of a temporary. The first tests check that bytes survive this round trip,
 * the later ones take files that must not be replaced or make one step of a save fail. Most
 * failure tests end by comparing the folder listing, which reveals a lost file or a leftover
 * temporary.
 */
#include "core/settings_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "platform/files.h"
#include "support/temp_dir.h"

namespace qst {
namespace {

using test::ListFiles;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Only the LF is taken off a line on reading, and one LF is put after each line on writing. "a =
// 1\r\n" is therefore held as "a = 1\r" and comes back unchanged, even in a file that mixes both
// line ends. A final LF closes the last line and starts no empty one, so "\n\n" is two empty
// lines; a file without it gains one when saved.
TEST(SettingsFileTest, LinesAndFormAsReadAndWrittenBack) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
    // True only for a mark at the very start, which is then kept out of the first line. Further
    // down the same three bytes are ordinary text of their line.
    bool bom;
    // False for the mixed file, although one of its lines has a CR. The existing lines carry their
    // own CR, so this flag is not needed to write them back.
    bool crlf;
    std::string written;  // what a save of the unchanged lines writes
  };
  const Case cases[] = {
      {"lf", "a = 1\nb = 2\n", {"a = 1", "b = 2"}, false, false, "a = 1\nb = 2\n"},
      {"crlf", "a = 1\r\nb = 2\r\n", {"a = 1\r", "b = 2\r"}, false, true, "a = 1\r\nb = 2\r\n"},
      {"bom crlf", "\xEF\xBB\xBF" "a = 1\r\n\r\n", {"a = 1\r", "\r"}, true, true, "\xEF\xBB\xBF" "a = 1\r\n\r\n"},
      {"bom only", "\xEF\xBB\xBF", {}, true, false, "\xEF\xBB\xBF"},
      {"mixed", "a\nb\r\nc\n", {"a", "b\r", "c"}, false, false, "a\nb\r\nc\n"},
      {"no last lf", "a = 1\nb", {"a = 1", "b"}, false, false, "a = 1\nb\n"},
      {"empty", "", {}, false, false, ""},
      {"blank lines", "\n\n", {"", ""}, false, false, "\n\n"},
      {"lone cr inside", "a\rb\n", {"a\rb"}, false, false, "a\rb\n"},
      {"nul bytes", std::string("k = \0v\n", 7), {std::string("k = \0v", 6)}, false, false,
       std::string("k = \0v\n", 7)},
      {"mark not at start", "a\n\xEF\xBB\xBF" "b\n", {"a", "\xEF\xBB\xBF" "b"}, false, false, "a\n\xEF\xBB\xBF" "b\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string path = dir / "s.txt";
    WriteFile(path, c.bytes);
    // The leftover entry proves that a read replaces the vector's content: a read that appended
    // would fail every row, the empty file included.
    std::vector<std::string> lines{"stale"};
    SettingsFileForm form = ReadSettingsFile(path, lines);
    EXPECT_EQ(lines, c.lines) << c.name;
    EXPECT_EQ(form.bom, c.bom) << c.name;
    EXPECT_EQ(form.crlf, c.crlf) << c.name;
    EXPECT_TRUE(form.savable) << c.name;
    EXPECT_TRUE(WriteSettingsFile(path, path + ".tmp", lines, form)) << c.name;
    EXPECT_EQ(ReadFile(path), c.written) << c.name;
    EXPECT_EQ(ListFiles(dir.path()), std::vector<std::string>{"s.txt"}) << c.name;
  }
}

TEST(SettingsFileTest, NewLinesTakeTheFilesLineEnd) {
  // The result is just the CR, because the LF is added on writing: a new line is stored as "b = 2"
  // plus "\r".
  EXPECT_EQ(NewLineEnd(SettingsFileForm{false, true, true}), "\r");
  EXPECT_EQ(NewLineEnd(SettingsFileForm{}), "");
  // Looks at a single line instead of the whole file, which matters where a file mixes both line
  // ends.
  EXPECT_EQ(LineEndOf("a = 1\r"), "\r");
  EXPECT_EQ(LineEndOf("a = 1"), "");
  EXPECT_EQ(LineEndOf(""), "");
}

TEST(SettingsFileTest, MissingFileIsEmptyAndMayBeCreated) {
  TempDir dir;
  std::vector<std::string> lines;
  SettingsFileForm form = ReadSettingsFile(dir / "none.txt", lines);
  EXPECT_TRUE(lines.empty());
  // No file and an unreadable file both give no lines; savable is what tells them apart and lets
  // this save create the file.
  EXPECT_TRUE(form.savable);
  EXPECT_TRUE(WriteSettingsFile(dir / "none.txt", dir / "none.txt.tmp", {"a = 1"}, form));
  EXPECT_EQ(ReadFile(dir / "none.txt"), "a = 1\n");
}

TEST(SettingsFileTest, UnreadableFileIsNeverReplaced) {
  TempDir dir;
  // A folder under the file's name cannot be read as a file; it must come through a save untouched.
  WriteFile(dir / "s.txt/inside", "keep");
  std::vector<std::string> lines;
  SettingsFileForm form = ReadSettingsFile(dir / "s.txt", lines);
  EXPECT_TRUE(lines.empty());
  // Without this flag the empty result would look like an empty file, and a save would try to put
  // new content in its place.
  EXPECT_FALSE(form.savable);
  EXPECT_FALSE(form.too_large);
  // Size is not the reason for this refusal, so there is no sentence about size to show.
  EXPECT_EQ(OversizeFileSentence(dir / "s.txt", form), "");
  EXPECT_FALSE(WriteSettingsFile(dir / "s.txt", dir / "s.txt.tmp", {"a = 1"}, form));
  EXPECT_EQ(ListFiles(dir.path()), std::vector<std::string>{"s.txt/inside"});
}

TEST(SettingsFileTest, FifoIsNeitherWaitedForNorReplaced) {
  TempDir dir;
  const std::string path = dir / "s.txt";
  // A plain blocking open of a FIFO for reading waits until somebody opens it for writing, so a
  // reader that did this would hang the test here instead of failing it.
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  std::vector<std::string> lines;
  SettingsFileForm form = ReadSettingsFile(path, lines);  // returns at once: nobody ever writes to the FIFO
  EXPECT_TRUE(lines.empty());
  EXPECT_FALSE(form.savable);
  EXPECT_FALSE(WriteSettingsFile(path, path + ".tmp", {"a = 1"}, form));
  // A rename onto a FIFO succeeds on POSIX systems, so the refusal has to come before the move;
  // the system would not stop it.
  EXPECT_TRUE(std::filesystem::is_fifo(path));
  EXPECT_FALSE(test::Exists(path + ".tmp"));
}

TEST(SettingsFileTest, HugeFileGivesItsWholeLinesAndIsNeverReplaced) {
  TempDir dir;
  const std::string path = dir / "huge.txt";
  // The filler runs to at least 100 bytes past the limit, so the "last = 2" line begins beyond
  // what may be read, while "first = 1" is well inside.
  std::string bytes = "first = 1\r\n";
  while (bytes.size() < kMaxSettingsFileBytes + 100) bytes += "filler = some text that repeats\r\n";
  bytes += "last = 2\r\n";
  WriteFile(path, bytes);

  std::vector<std::string> lines;
  SettingsFileForm form = ReadSettingsFile(path, lines);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "first = 1\r");
  EXPECT_FALSE(form.savable);
  // Every line read is a whole line of the file: nothing cut off in the middle.
  for (const std::string& line : lines) {
    ASSERT_TRUE(line == "first = 1\r" || line == "filler = some text that repeats\r");
  }
  EXPECT_NE(lines.back(), "last = 2\r");

  EXPECT_TRUE(form.too_large);
  EXPECT_EQ(OversizeFileSentence(path, form),
            "The settings file " + path + " is larger than 1 MiB, so the launcher does not change it.");
  // The lines passed here are only the front part of the file. Writing them back would cut off the
  // rest, which is why the form blocks the save even with unchanged lines.
  EXPECT_FALSE(WriteSettingsFile(path, path + ".tmp", lines, form));
  EXPECT_EQ(ReadFile(path), bytes);
  EXPECT_EQ(ListFiles(dir.path()), std::vector<std::string>{"huge.txt"});
}

TEST(SettingsFileTest, FailedSaveLeavesTheOldFileWholeAndNoTemporary) {
  TempDir dir;
  const std::string path = dir / "s.txt";
  WriteFile(path, "a = 1\r\n# note\r\n");
  // Tests run as root, so permissions cannot block a write: a folder that is not ours takes the temporary's name.
  WriteFile(dir / "s.txt.tmp/x", "not ours");
  std::vector<std::string> lines;
  SettingsFileForm form = ReadSettingsFile(path, lines);
  // The CR is part of the stored line in a CR LF file, so a line added by hand needs it too.
  lines.push_back("b = 2\r");
  EXPECT_FALSE(WriteSettingsFile(path, path + ".tmp", lines, form));
  EXPECT_EQ(ReadFile(path), "a = 1\r\n# note\r\n");
  // Cleaning up after the failure must not touch what the save did not create, so the folder in
  // the temporary's place keeps its content.
  EXPECT_EQ(ListFiles(dir.path()), (std::vector<std::string>{"s.txt", "s.txt.tmp/x"}));
}

TEST(SettingsFileTest, DiskThatFailsTheFlushLeavesTheOldFileWholeAndNoTemporary) {
  TempDir dir;
  const std::string path = dir / "s.txt";
  WriteFile(path, "a = 1\n");
  // The writes are taken, the flush before the move fails: the new file must not take the old one's place.
  plat::SetFileSyncForTesting([](int) {
    // Reports failure the way fsync does: -1 with the reason in errno.
    errno = EIO;
    return -1;
  });
  const bool saved = WriteSettingsFile(path, path + ".tmp", {"a = 2"}, SettingsFileForm{});
  // Later tests save real files in the same process, so the replaced flush is taken out right
  // after the one save, before the result is checked.
  plat::SetFileSyncForTesting(nullptr);
  EXPECT_FALSE(saved);
  EXPECT_EQ(ReadFile(path), "a = 1\n");
  EXPECT_EQ(ListFiles(dir.path()), std::vector<std::string>{"s.txt"});
}

TEST(SettingsFileTest, FailedMoveRemovesTheWrittenTemporary) {
  TempDir dir;
  // The target is a folder that holds something: the temporary is written, the move is refused.
  WriteFile(dir / "s.txt/inside", "keep");
  // A default form counts as savable, so this save gets past the check that stops a form read from
  // a folder and reaches the move itself.
  EXPECT_FALSE(WriteSettingsFile(dir / "s.txt", dir / "s.txt.new", {"a = 1"}, SettingsFileForm{}));
  EXPECT_EQ(ListFiles(dir.path()), std::vector<std::string>{"s.txt/inside"});
  EXPECT_FALSE(test::Exists(dir / "s.txt.new"));
}

TEST(SettingsFileTest, MissingFolderFailsWithoutCreatingAnything) {
  TempDir dir;
  // With a plain file where the folder should be, neither the temporary nor a missing folder can
  // be created below it, and this holds for root as well.
  WriteFile(dir / "plain", "a file, not a folder");
  EXPECT_FALSE(WriteSettingsFile(dir / "plain/s.txt", dir / "plain/s.txt.tmp", {"a = 1"}, SettingsFileForm{}));
  EXPECT_EQ(ReadFile(dir / "plain"), "a file, not a folder");
  EXPECT_EQ(ListFiles(dir.path()), std::vector<std::string>{"plain"});
}

TEST(SettingsFileTest, StaleTemporaryOrPlantedLinkIsReplacedNotWrittenThrough) {
  TempDir dir;
  const std::string path = dir / "s.txt";
  WriteFile(dir / "elsewhere.txt", "must stay");
  // Opening the temporary's name for writing in the usual way would follow this link and overwrite
  // elsewhere.txt.
  std::filesystem::create_symlink(dir / "elsewhere.txt", path + ".tmp");
  EXPECT_TRUE(WriteSettingsFile(path, path + ".tmp", {"a = 1"}, SettingsFileForm{}));
  EXPECT_EQ(ReadFile(path), "a = 1\n");
  EXPECT_EQ(ReadFile(dir / "elsewhere.txt"), "must stay");
  // A rename moves a link itself, not its target. Had the link been kept and moved, the settings
  // path would now be a link to elsewhere.txt.
  EXPECT_FALSE(std::filesystem::is_symlink(path));
  EXPECT_FALSE(test::Exists(path + ".tmp"));
}

}  // namespace
}  // namespace qst
