// When an install puts its work on the disk: the new copies' data before any target moves, every other file's
// move before the file list's, and every move before the first old copy goes. A killed process loses nothing the
// system was given, so the kill tests cannot see this; the flushes are recorded through the platform's seam in
// the order they come between the install's steps.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/disk_flush.h"
#include "support/game_folder.h"
#include "support/temp_dir.h"
#include "update/install_files.h"
#include "update/install_folders_fixture.h"

namespace qst {
namespace {

namespace fs = std::filesystem;
using test::FolderFingerprint;
using test::WriteTree;

std::vector<std::string> g_events;

std::string FolderOf(int fd) {
  std::error_code error;
  return fs::read_symlink("/proc/self/fd/" + std::to_string(fd), error).string();
}

int RecordDataFlush(int) {
  g_events.push_back("data flushed");
  return 0;
}

int RecordFolderFlush(int fd) {
  g_events.push_back("folder flushed " + FolderOf(fd));
  return 0;
}

int RefuseDataFlush(int) {
  errno = EIO;
  return -1;
}

class InstallFlushTest : public test::InstallFoldersTest {
 protected:
  void SetUp() override {
    g_events.clear();
    InstallFoldersTest::SetUp();
  }
  void TearDown() override {
    plat::SetDiskFlushForTesting(nullptr, nullptr);
    InstallFoldersTest::TearDown();
  }

  // Where in the recorded events `event` came first (last with `last`); the count of events when it never came.
  static std::size_t At(const std::string& event, bool last = false) {
    if (last) {
      auto it = std::find(g_events.rbegin(), g_events.rend(), event);
      return it == g_events.rend() ? g_events.size() : g_events.size() - 1 - (it - g_events.rbegin());
    }
    return std::find(g_events.begin(), g_events.end(), event) - g_events.begin();
  }
};

TEST_F(InstallFlushTest, TheCopiesThenEveryMoveReachTheDiskBeforeTheListAndTheOldCopies) {
  WriteTree(game, {{"a.txt", "old a"}, {"data/b.bin", "old b"}, {"list.txt", "old list"}});
  WriteTree(update, {{"a.txt", "new a"}, {"data/b.bin", "new b"}, {"data/new/c.bin", "c"}, {"list.txt", "new list"}});
  const std::string root = fs::canonical(game).string();
  plat::SetDiskFlushForTesting(&RecordDataFlush, &RecordFolderFlush);
  SetInstallStepHookForTesting([](InstallStep step, std::size_t index) {
    const char* names[] = {"written", "moved aside", "moved in", "old removed"};
    g_events.push_back(std::string(names[static_cast<int>(step)]) + " " + std::to_string(index));
  });
  ASSERT_EQ(InstallFiles(update, game, {"a.txt", "data/b.bin", "data/new/c.bin", "list.txt"}, log).code, kInstalled);

  // One flush of the data, after the last copy was written and before the first target stepped aside.
  EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "data flushed"), 1);
  EXPECT_LT(At("written 2"), At("data flushed"));
  EXPECT_LT(At("data flushed"), At("moved aside 0"));
  // Every folder the other files went into is flushed before the list steps aside...
  for (const std::string& folder : {root, root + "/data", root + "/data/new"}) {
    SCOPED_TRACE(folder);
    EXPECT_LT(At("moved in 2"), At("folder flushed " + folder));
    EXPECT_LT(At("folder flushed " + folder), At("moved aside 3"));
  }
  // ...and the list's own folder again once it is in, before any old copy goes.
  EXPECT_LT(At("moved in 3"), At("folder flushed " + root, true));
  EXPECT_LT(At("folder flushed " + root, true), At("old removed 0"));
  EXPECT_EQ(test::ReadFile(game + "/list.txt"), "new list");
  EXPECT_TRUE(test::SideFiles(game).empty());
}

TEST_F(InstallFlushTest, ADiskThatRefusesTheNewCopiesLeavesTheFolderAsItWas) {
  WriteTree(game, {{"a.txt", "old a"}});
  WriteTree(update, {{"a.txt", "new a"}, {"new/dir/b.txt", "b"}});
  const std::string before = FolderFingerprint(game);
  plat::SetDiskFlushForTesting(&RefuseDataFlush, nullptr);
  InstallResult result = InstallFiles(update, game, {"a.txt", "new/dir/b.txt"}, log);
  EXPECT_EQ(result.code, kInstallWriteFailed);
  EXPECT_EQ(result.path, "");  // no one file is to blame
  EXPECT_EQ(lines, std::vector<std::string>{"install: could not write the new copies to the disk: Input/output error"});
  EXPECT_EQ(FolderFingerprint(game), before);
  EXPECT_TRUE(test::SideFiles(game).empty());
}

}  // namespace
}  // namespace qst
