/*
 * Tests InstallGameSource, which copies a game folder or extracts a package into a destination
 * folder and returns an empty text on success or the sentence to show. Each test builds a source
 * in one temporary folder, installs into "game.part" in another, and compares the resulting tree,
 * the task's byte counters and the leftovers. The calls run on the test's own thread, with the
 * Task serving only for progress and cancellation.
 */
#include "install/game_source_install.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <thread>

#include "core/task.h"
#include "support/extracted_tree.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"
#include "support/xbox_game_copy.h"

namespace qst::hub {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::WriteFile;

// Used both to build the copy and in the GameSource that describes it, so the two agree.
constexpr std::uint32_t kTitleId = 0x515807E2;

// A sorted map, so that the comparison with ReadTree does not depend on the order of the table.
std::map<std::string, std::string> TreeOf(const test::FileTable& files) {
  return std::map<std::string, std::string>(files.begin(), files.end());
}

// Progress counts the bytes of file contents, so this sum is what `done` and `total` must both
// reach; folders add nothing.
std::uint64_t TotalOf(const test::FileTable& files) {
  std::uint64_t total = 0;
  for (const auto& [path, bytes] : files) total += bytes.size();
  return total;
}

// GoogleTest makes a new fixture for each test, so the folders, counters and cancel flag start
// fresh. In the GameSource values below, true stands for a folder and false for a package.
class GameSourceInstallTest : public ::testing::Test {
 protected:
  std::string Install(const GameSource& source) { return InstallGameSource(task_, source, out_ / "game.part"); }
  std::string Copied(const std::string& relative) const { return out_ / ("game.part/" + relative); }

  test::FileTable files_ = test::XboxGameFiles(kTitleId);
  TempDir source_;
  TempDir out_;
  Task task_;
};

TEST_F(GameSourceInstallTest, FolderIsCopiedWithItsProgress) {
  test::WriteXboxFolderCopy(source_.path(), files_);
  // An empty folder does not appear in the file tree, so only the ListFolders check shows that it
  // was copied.
  fs::create_directories(source_ / "saves/empty");
  EXPECT_EQ(Install({source_.path(), true, kTitleId}), "");
  EXPECT_EQ(test::ReadTree(out_ / "game.part"), TreeOf(files_));
  EXPECT_EQ(test::ListFolders(out_ / "game.part"),
            (std::vector<std::string>{"media", "media/levels", "saves", "saves/empty"}));
  EXPECT_EQ(task_.done.load(), static_cast<std::int64_t>(TotalOf(files_)));
  EXPECT_EQ(task_.total.load(), static_cast<std::int64_t>(TotalOf(files_)));
  EXPECT_EQ(test::ListTemporaries(out_ / "game.part"), std::vector<std::string>{});
}

// Only regular files are read: a FIFO would block the copy for ever, and a link to nothing is no game data. A
// link to a file is the file; a linked folder becomes a folder without being entered.
TEST_F(GameSourceInstallTest, FolderCopyReadsRegularFilesOnly) {
  test::WriteXboxFolderCopy(source_.path(), files_);
  TempDir outside;
  WriteFile(outside / "shared.arc", "shared bytes");
  WriteFile(outside / "folder/secret.txt", "not entered");
  ASSERT_EQ(::mkfifo((source_ / "media/pipe").c_str(), 0600), 0);
  fs::create_symlink(source_ / "nowhere", source_ / "dangling");
  fs::create_symlink(outside / "shared.arc", source_ / "media/shared.arc");
  fs::create_directory_symlink(outside / "folder", source_ / "linked");
  EXPECT_EQ(Install({source_.path(), true, kTitleId}), "");
  // The linked file is expected with its target's bytes. ReadTree would also list
  // "linked/secret.txt" if the linked folder had been entered.
  auto expected = TreeOf(files_);
  expected["media/shared.arc"] = "shared bytes";
  EXPECT_EQ(test::ReadTree(out_ / "game.part"), expected);
  EXPECT_TRUE(fs::is_directory(Copied("linked")));
  EXPECT_TRUE(fs::is_empty(Copied("linked")));
  EXPECT_FALSE(test::Exists(Copied("media/pipe")));
  EXPECT_FALSE(test::Exists(Copied("dangling")));
}

// The launcher's own game folder inside the chosen one would be copied into itself again and again.
TEST_F(GameSourceInstallTest, FolderHoldingTheDestinationIsRefused) {
  test::WriteXboxFolderCopy(source_.path(), files_);
  const std::string destination = source_ / "launcher/games/harrowmere_sprint/game.part";
  // Covers a destination deep inside the source and one that is the source itself.
  for (const std::string& target : {destination, source_.path()}) {
    SCOPED_TRACE(target);
    EXPECT_EQ(InstallGameSource(task_, {source_.path(), true, kTitleId}, target),
              "The folder you chose holds the launcher's own game folder, so it cannot be copied. Choose the folder "
              "your copy of the game was extracted to.");
  }
  // is_empty throws for a missing path, so this also shows that the destination folder had been
  // created before the refusal.
  EXPECT_TRUE(fs::is_empty(destination));
  EXPECT_EQ(test::ReadTree(source_.path()), TreeOf(files_));
}

TEST_F(GameSourceInstallTest, FolderCopyStopsAtTheFirstFileThatCannotBeWritten) {
  test::WriteXboxFolderCopy(source_.path(), files_);
  // The limit is 1,048,576 bytes, and a write past it fails with EFBIG. The source is written
  // before the limit applies, so only the copy can hit it.
  const std::string result =
      test::RunWithFileSizeLimit(1u << 20, [&] { return Install({source_.path(), true, kTitleId}); });
  // The message names the file without its folder, and the reason is built from the error code so
  // that the platform's wording does not matter.
  EXPECT_EQ(result, "Could not copy intro.bik: " + std::error_code(EFBIG, std::generic_category()).message());
  EXPECT_FALSE(test::Exists(Copied("media/intro.bik")));
  EXPECT_EQ(test::ListTemporaries(out_ / "game.part"), std::vector<std::string>{});
}

TEST_F(GameSourceInstallTest, MissingFolderCannotBeRead) {
  EXPECT_EQ(Install({source_ / "gone", true, kTitleId}),
            "Could not read the folder: " + std::error_code(ENOENT, std::generic_category()).message());
}

TEST_F(GameSourceInstallTest, CancelEndsTheFolderCopyBeforeTheNextEntry) {
  test::WriteXboxFolderCopy(source_.path(), files_);
  // Set before the call, so the copy stops at its first test of the flag and the outcome does not
  // depend on timing.
  task_.cancel.store(true);
  EXPECT_EQ(Install({source_.path(), true, kTitleId}), "Cancelled.");
  EXPECT_TRUE(fs::is_empty(out_ / "game.part"));
}

TEST_F(GameSourceInstallTest, PackageIsExtractedWithItsProgress) {
  test::WriteXboxPackageCopy(source_ / "PACKAGE", kTitleId, files_);
  EXPECT_EQ(Install({source_ / "PACKAGE", false, kTitleId}), "");
  EXPECT_EQ(test::ReadTree(out_ / "game.part"), TreeOf(files_));
  EXPECT_EQ(task_.done.load(), static_cast<std::int64_t>(TotalOf(files_)));
  EXPECT_EQ(task_.total.load(), static_cast<std::int64_t>(TotalOf(files_)));
}

TEST_F(GameSourceInstallTest, PackageFailuresAreNamed) {
  // The message quotes the first four bytes as the magic, here "xxxx". The same path gets a valid
  // package afterwards, so the second failure comes from writing and not from reading.
  WriteFile(source_ / "PACKAGE", std::string(50000, 'x'));
  EXPECT_EQ(Install({source_ / "PACKAGE", false, kTitleId}),
            "The package could not be read: Not an STFS package (magic: xxxx)");
  test::WriteXboxPackageCopy(source_ / "PACKAGE", kTitleId, files_);
  const std::string full =
      test::RunWithFileSizeLimit(1u << 20, [&] { return Install({source_ / "PACKAGE", false, kTitleId}); });
  // rfind with position 0 matches only at the start, which makes this a prefix test; the reason
  // that follows is left open.
  EXPECT_EQ(full.rfind("The package could not be extracted: ", 0), 0u) << full;
  EXPECT_FALSE(test::Exists(Copied("media/intro.bik")));
}

TEST_F(GameSourceInstallTest, CancelEndsThePackageExtractionAtItsNextReport) {
  test::WriteXboxPackageCopy(source_ / "PACKAGE", kTitleId, files_);
  task_.cancel.store(true);
  EXPECT_EQ(Install({source_ / "PACKAGE", false, kTitleId}), "Cancelled.");
  // Lists files only, so folders made before the stop would not count against it.
  EXPECT_EQ(test::ListFiles(out_ / "game.part"), std::vector<std::string>{});
}

}  // namespace
}  // namespace qst::hub
