#include "update/cleanup_old_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/game_folder.h"
#include "support/temp_dir.h"
#include "update/install_leftovers.h"
#include "update/manifest.h"

namespace qst {
namespace {

namespace fs = std::filesystem;
using test::Exists;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;
using test::WriteTree;

class CleanupOldFilesTest : public ::testing::Test {
 protected:
  TempDir dir;
  const std::string game = dir / "game";
  UpdaterConfig config;

  void SetUp() override {
    fs::create_directories(game);
    config.game_folder = game;
    config.program_file = "Launcher.exe";
  }

  // A file list for files as they are under `root` now.
  void WriteList(const std::string& name, const std::string& root, const std::vector<std::string>& paths) {
    WriteFile(game + "/" + name, test::FileListFor(root, paths, "1.0.0"));
  }
};

TEST_F(CleanupOldFilesTest, RemovesOldCopiesAndPutsBackOnesWhoseFileIsMissing) {
  WriteTree(game, {{"Launcher.exe", "new program"}, {"Launcher.exe.old", "old program"},
                   {"data/a.bin", "new a"}, {"data/a.bin.old", "old a"},
                   {"data/b.bin.old", "old b"},            // b went missing between the two moves
                   {"data/c.bin", "c"}, {"data/c.bin.new", "waiting c"},  // an orphaned new copy
                   {"retired.txt.old", "old retired"}, {"retired.txt", "r"},
                   {"unlisted.txt.old", "not ours"},
                   {"update-files.txt.old", "previous list"}});
  fs::create_directories(game + "/folder.old/inside");
  WriteTree(dir / "shipped", {{"data/a.bin", "x"}, {"data/b.bin", "y"}, {"data/c.bin", "z"}, {"retired.txt", "r"},
                              {"Launcher.exe", "p"}, {"folder", "f"}});
  WriteList("update-files.txt", dir / "shipped", {"Launcher.exe", "data/a.bin", "data/b.bin", "data/c.bin"});
  WriteList("update-retired.txt", dir / "shipped", {"retired.txt", "folder"});

  CleanupOldFiles(config);
  EXPECT_EQ(ReadFile(game + "/Launcher.exe"), "new program");
  EXPECT_EQ(ReadFile(game + "/data/a.bin"), "new a");
  EXPECT_EQ(ReadFile(game + "/data/b.bin"), "old b");
  EXPECT_EQ(ReadFile(game + "/data/c.bin"), "c");
  EXPECT_TRUE(Exists(game + "/retired.txt"));
  EXPECT_TRUE(Exists(game + "/unlisted.txt.old"));
  EXPECT_TRUE(Exists(game + "/folder.old/inside"));  // a folder is never removed as an old copy
  EXPECT_EQ(test::SideFiles(game), (std::vector<std::string>{"./folder.old", "./unlisted.txt.old"}));
}

TEST_F(CleanupOldFilesTest, ARetiredFileMovedAsideStaysRetired) {
  // Retiring moves a file it cannot delete to its old name; the next start must not bring it back. A file both
  // lists name is an installed one, whose old copy comes back when the install stopped half way.
  WriteTree(dir / "shipped", {{"gone.dll", "g"}, {"both.dat", "b"}, {"kept.txt", "k"}});
  WriteList("update-files.txt", dir / "shipped", {"both.dat", "kept.txt"});
  WriteList("update-retired.txt", dir / "shipped", {"gone.dll", "both.dat"});
  WriteTree(game, {{"gone.dll.old", "retired"}, {"both.dat.old", "installed"}, {"kept.txt", "k"}});

  CleanupOldFiles(config);
  EXPECT_FALSE(Exists(game + "/gone.dll"));
  EXPECT_EQ(ReadFile(game + "/both.dat"), "installed");
  EXPECT_TRUE(test::SideFiles(game).empty());
}

TEST_F(CleanupOldFilesTest, PutsBackTheProgramAndTheListWhenTheyAreMissing) {
  WriteTree(game, {{"Launcher.exe.old", "old program"}, {"update-files.txt.old", "version 1\n"}});
  CleanupOldFiles(config);
  EXPECT_EQ(ReadFile(game + "/Launcher.exe"), "old program");
  EXPECT_EQ(ReadFile(game + "/update-files.txt"), "version 1\n");
  EXPECT_TRUE(test::SideFiles(game).empty());
}

TEST_F(CleanupOldFilesTest, AnInterruptedInstallGetsItsOldCopiesBackButNotStaleOnes) {
  // Version 1 shipped one.bin and two.bin; version 2 changes both. The install moved one.bin in and had not
  // reached two.bin, beside which an old copy from a much earlier update still lies.
  WriteTree(dir / "v1", {{"one.bin", "one v1"}, {"two.bin", "two v1"}});
  WriteTree(dir / "v2", {{"one.bin", "one v2"}, {"two.bin", "two v2"}});
  const std::string v1 = test::FileListFor(dir / "v1", {"one.bin", "two.bin"}, "1");
  const std::string v2 = test::FileListFor(dir / "v2", {"one.bin", "two.bin"}, "2");
  WriteTree(game, {{"update-files.txt", v1}, {"update-files.txt.new", v2},
                   {"one.bin", "one v2"}, {"one.bin.old", "one v1"},
                   {"two.bin", "two v1"}, {"two.bin.new", "two v2"}, {"two.bin.old", "two v0"}});

  CleanupOldFiles(config);
  EXPECT_EQ(ReadFile(game + "/update-files.txt"), v1);
  EXPECT_EQ(ReadFile(game + "/one.bin"), "one v1");
  EXPECT_EQ(ReadFile(game + "/two.bin"), "two v1");
  EXPECT_TRUE(test::SideFiles(game).empty());
}

TEST_F(CleanupOldFilesTest, AFinishedFolderIsLeftAlone) {
  WriteTree(game, {{"Launcher.exe", "p"}, {"a.txt", "a"}});
  WriteList("update-files.txt", game, {"Launcher.exe", "a.txt"});
  const std::string before = test::FolderFingerprint(game);
  CleanupOldFiles(config);
  EXPECT_EQ(test::FolderFingerprint(game), before);
  EXPECT_FALSE(RecoverInterruptedInstall(game, "update-files.txt"));
}

TEST_F(CleanupOldFilesTest, NeverActsThroughALinkedFolder) {
  WriteTree(dir / "outside", {{"x.bin", "x"}, {"x.bin.old", "outside old"}, {"x.bin.new", "outside new"}});
  fs::create_directory_symlink(dir / "outside", game + "/linked");
  WriteTree(dir / "shipped", {{"linked/x.bin", "x"}});
  WriteList("update-files.txt", dir / "shipped", {"linked/x.bin"});
  const std::string before = test::FolderFingerprint(dir / "outside");
  CleanupOldFiles(config);
  EXPECT_EQ(test::FolderFingerprint(dir / "outside"), before);
}

}  // namespace
}  // namespace qst
