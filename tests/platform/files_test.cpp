/*
 * Checks replacing a file by a finished new one, and opening files that child processes do not
 * inherit. The common rule for the replace tests is that a failure returns false and leaves the
 * old target as it was, whether the source is missing or the flush to disk fails. The flush
 * failure comes from a hook that stands in for the real sync call.
 */
#include "platform/files.h"

#include <fcntl.h>

#include <cerrno>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace qst::plat {
namespace {

using qst::test::TempDir;

TEST(FilesTest, AtomicReplaceMovesTheNewFileOverTheOld) {
  TempDir dir;
  qst::test::WriteFile(dir / "settings.txt.tmp", "new");
  qst::test::WriteFile(dir / "settings.txt", "old");
  ASSERT_TRUE(AtomicReplace(dir / "settings.txt.tmp", dir / "settings.txt"));
  EXPECT_EQ(qst::test::ReadFile(dir / "settings.txt"), "new");
  EXPECT_FALSE(qst::test::Exists(dir / "settings.txt.tmp"));
  // A target that did not exist yet is created.
  qst::test::WriteFile(dir / "fresh.tmp", "fresh");
  ASSERT_TRUE(AtomicReplace(dir / "fresh.tmp", dir / "fresh"));
  EXPECT_EQ(qst::test::ReadFile(dir / "fresh"), "fresh");
}

TEST(FilesTest, AtomicReplaceFailsAndKeepsTheTargetWhenTheSourceIsMissing) {
  TempDir dir;
  qst::test::WriteFile(dir / "settings.txt", "old");
  EXPECT_FALSE(AtomicReplace(dir / "missing.tmp", dir / "settings.txt"));
  EXPECT_EQ(qst::test::ReadFile(dir / "settings.txt"), "old");
  // An empty path on either side is a plain failure.
  EXPECT_FALSE(AtomicReplace("", dir / "settings.txt"));
  EXPECT_FALSE(AtomicReplace(dir / "settings.txt", ""));
}

// A disk that takes the writes but fails when they are flushed, as a full or failing one can.
int FailingSync(int) {
  errno = EIO;
  return -1;
}

TEST(FilesTest, AtomicReplaceKeepsTheTargetWhenTheNewDataDoesNotReachTheDisk) {
  TempDir dir;
  qst::test::WriteFile(dir / "settings.txt.tmp", "new");
  qst::test::WriteFile(dir / "settings.txt", "old");
  SetFileSyncForTesting(&FailingSync);
  // The result is kept so that the real sync is back in place before the checks.
  const bool replaced = AtomicReplace(dir / "settings.txt.tmp", dir / "settings.txt");
  SetFileSyncForTesting(nullptr);
  EXPECT_FALSE(replaced);
  EXPECT_EQ(qst::test::ReadFile(dir / "settings.txt"), "old");
  EXPECT_EQ(qst::test::ReadFile(dir / "settings.txt.tmp"), "new");  // the caller decides what becomes of it
}

TEST(FilesTest, OpenFileIsNeverInherited) {
  TempDir dir;
  qst::test::WriteFile(dir / "a.bin", "abc");
  // The file exists beforehand because "rb" and "r+b" do not create one.
  for (const char* mode : {"rb", "wb", "ab", "r+b"}) {
    std::FILE* file = OpenFile(dir / "a.bin", mode);
    ASSERT_NE(file, nullptr) << mode;
    int flags = ::fcntl(::fileno(file), F_GETFD);
    // Close-on-exec makes the system close the descriptor when a child process runs exec.
    EXPECT_NE(flags & FD_CLOEXEC, 0) << mode;
    std::fclose(file);
  }
  EXPECT_EQ(OpenFile(dir / "missing/a.bin", "rb"), nullptr);
  EXPECT_EQ(OpenFile("", "rb"), nullptr);
}

}  // namespace
}  // namespace qst::plat
