#include "platform/disk_flush.h"

#include <cerrno>
#include <filesystem>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace qst::plat {
namespace {

using qst::test::TempDir;

int g_flushes = 0;

int CountingFlush(int) {
  ++g_flushes;
  return 0;
}

// A disk that took the writes but failed them on their way to it, as a full or failing one can.
int RefusingFlush(int) {
  errno = EIO;
  return -1;
}

class DiskFlushTest : public ::testing::Test {
 protected:
  TempDir dir;
  void TearDown() override { SetDiskFlushForTesting(nullptr, nullptr); }
};

TEST_F(DiskFlushTest, FlushesEachWatchedFileSystemOnceAndReportsARefusedWrite) {
  std::filesystem::create_directories(dir / "game/data");
  FileSystemFlush flush;
  EXPECT_TRUE(flush.Flush());  // nothing watched, nothing to do
  ASSERT_TRUE(flush.Watch(dir / "game"));
  ASSERT_TRUE(flush.Watch(dir / "game/data"));
  qst::test::WriteFile(dir / "game/data/level.bin", "level");
  EXPECT_TRUE(flush.Flush());  // the real disk

  // Two folders of one file system: one flush answers for both.
  SetDiskFlushForTesting(&CountingFlush, nullptr);
  g_flushes = 0;
  EXPECT_TRUE(flush.Flush());
  EXPECT_EQ(g_flushes, 1);

  SetDiskFlushForTesting(&RefusingFlush, nullptr);
  errno = 0;
  EXPECT_FALSE(flush.Flush());
  EXPECT_EQ(errno, EIO);  // the caller reports the system's own reason
}

TEST_F(DiskFlushTest, WatchRefusesWhatIsNotAFolder) {
  qst::test::WriteFile(dir / "file.txt", "not a folder");
  FileSystemFlush flush;
  errno = 0;
  EXPECT_FALSE(flush.Watch(dir / "missing"));
  EXPECT_EQ(errno, ENOENT);
  ASSERT_TRUE(flush.Watch(dir.path()));
  // Even once its file system is watched.
  errno = 0;
  EXPECT_FALSE(flush.Watch(dir / "file.txt"));
  EXPECT_EQ(errno, ENOTDIR);
}

}  // namespace
}  // namespace qst::plat
