/*
 * Runs RetireFiles on real folders and checks which files of an earlier release it deletes from a
 * game folder. The tests build the old list from shipped copies with Shipped, lay out the game
 * folder separately, and then look at the returned paths, the log lines and the folder itself. The
 * old list names the candidates; a new list, protected paths, changed bytes and links can hold a
 * candidate back. Log lines collect in the fixture's lines, which keeps growing over several calls
 * in one test.
 */
#include "update/retire_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/game_folder.h"
#include "support/temp_dir.h"
#include "update/manifest.h"
#include "update/protected_paths.h"

namespace qst {
namespace {

namespace fs = std::filesystem;
using test::Exists;
using test::FolderFingerprint;
using test::TempDir;
using test::WriteTree;

UpdateManifest Parse(const std::string& text) {
  std::string error;
  auto manifest = ParseManifest(text, &error);
  EXPECT_TRUE(manifest) << error;
  return manifest.value_or(UpdateManifest{});
}

class RetireFilesTest : public ::testing::Test {
 protected:
  TempDir dir;
  const std::string game = dir / "game";
  const std::string shipped = dir / "shipped";  // the files as the earlier release shipped them
  std::vector<std::string> lines;
  // Captures this, so the hook fills the fixture's own lines; dir has to stay the first member
  // because game and shipped are initialised from it.
  InstallLog log = [this](const std::string& line) { lines.push_back(line); };

  // The earlier release's file list for `files`, taken from their shipped copies.
  UpdateManifest Shipped(const test::FileTable& files) {
    WriteTree(shipped, files);
    std::vector<std::string> paths;
    for (const auto& file : files) paths.push_back(file.first);
    return Parse(test::FileListFor(shipped, paths, "1.0.0"));
  }
};

TEST_F(RetireFilesTest, RemovesUnchangedFilesAndKeepsChangedOnes) {
  UpdateManifest old = Shipped({{"old/unchanged.dat", "as shipped"}, {"edited.cfg", "as shipped"},
                                {"still-listed.txt", "v1"}, {"gone-already.txt", "x"}});
  WriteTree(game, {{"old/unchanged.dat", "as shipped"}, {"edited.cfg", "the user's own"},
                   {"Still-Listed.txt", "v1"}, {"other.txt", "not a candidate"}});
  // The old list, the disk and the new list spell this path in three ways, so the match has to
  // ignore letter case to keep the file.
  UpdateManifest fresh = Parse(std::string(64, '0') + " 2 STILL-listed.txt\n");

  std::vector<std::string> retired = RetireFiles(game, old, fresh, {}, log);
  EXPECT_EQ(retired, (std::vector<std::string>{"old/unchanged.dat"}));
  EXPECT_FALSE(Exists(game + "/old"));  // left empty, so removed
  EXPECT_TRUE(Exists(game));
  EXPECT_EQ(test::ReadFile(game + "/edited.cfg"), "the user's own");
  EXPECT_TRUE(Exists(game + "/Still-Listed.txt"));  // listed again, whatever its case
  EXPECT_TRUE(Exists(game + "/other.txt"));
  // The exact comparison also shows that gone-already.txt, listed but absent from the disk, and
  // the relisted file produce no line.
  EXPECT_EQ(lines, (std::vector<std::string>{"retire: kept edited.cfg (changed)", "retire: removed old/unchanged.dat"}));
}

TEST_F(RetireFilesTest, NeverTouchesAProtectedPathInAnyCase) {
  UpdateManifest old = Shipped({{"Games/Tobble/Save.dat", "s"}, {"CACHE/art.png", "p"}, {"tobbleskidorama.txt", "t"}});
  WriteTree(game, {{"Games/Tobble/Save.dat", "s"}, {"CACHE/art.png", "p"}, {"tobbleskidorama.txt", "t"}});
  const std::string before = FolderFingerprint(game);
  std::vector<std::string> protected_paths;
  for (const char* path : {"games", "cache", "TobbleSkidorama.txt"}) AddProtectedPath(protected_paths, path);

  // The bytes match the old list and the new list is empty, so protection alone keeps these files.
  // The entry games covers Games/Tobble/Save.dat inside a nested folder, and skipping a protected
  // file logs nothing.
  EXPECT_TRUE(RetireFiles(game, old, UpdateManifest{}, protected_paths, log).empty());
  EXPECT_EQ(FolderFingerprint(game), before);
  EXPECT_TRUE(lines.empty());
}

TEST_F(RetireFilesTest, ComparesOnlyWithTheEntriesOfTheFilesOwnSize) {
  // Two earlier versions shipped the file with different sizes; the installed copy is the longer one.
  UpdateManifest v1 = Shipped({{"data.bin", "short"}});
  WriteTree(dir / "v2", {{"data.bin", "the longer copy"}});
  UpdateManifest v2 = Parse(test::FileListFor(dir / "v2", {"data.bin"}, "2"));
  UpdateManifest candidates = v1;
  // Two entries now share one path, with 5 and 15 bytes. The installed copy has 15, so it has to
  // be compared with the second entry and not rejected because of the first.
  candidates.entries.push_back(v2.entries[0]);

  WriteTree(game, {{"data.bin", "the longer copy"}});
  EXPECT_EQ(RetireFiles(game, candidates, UpdateManifest{}, {}, log), (std::vector<std::string>{"data.bin"}));

  // Same size as an entry but other bytes: kept.
  WriteTree(game, {{"data.bin", "the LONGER copy"}});
  EXPECT_TRUE(RetireFiles(game, candidates, UpdateManifest{}, {}, log).empty());
  EXPECT_EQ(lines.back(), "retire: kept data.bin (changed)");
}

TEST_F(RetireFilesTest, LeavesFoldersLinksAndFilesReachedThroughLinks) {
  UpdateManifest old = Shipped({{"folder", "f"}, {"link.txt", "l"}, {"through/x.txt", "x"}});
  fs::create_directories(game + "/folder");
  // These hold the same bytes as the shipped copies, so a comparison that followed the links would
  // match; the outside fingerprint would then reveal a deletion behind them.
  WriteTree(dir / "outside", {{"l.txt", "l"}, {"x.txt", "x"}});
  fs::create_symlink(dir / "outside/l.txt", game + "/link.txt");
  fs::create_directory_symlink(dir / "outside", game + "/through");
  const std::string before = FolderFingerprint(game);
  const std::string outside = FolderFingerprint(dir / "outside");

  EXPECT_TRUE(RetireFiles(game, old, UpdateManifest{}, {}, log).empty());
  EXPECT_EQ(FolderFingerprint(game), before);
  EXPECT_EQ(FolderFingerprint(dir / "outside"), outside);
}

TEST_F(RetireFilesTest, RemovesEmptiedFoldersDeepestFirstButNotOnesStillHoldingFiles) {
  UpdateManifest old = Shipped({{"a/b/c/one.txt", "1"}, {"a/two.txt", "2"}, {"keep/three.txt", "3"}});
  WriteTree(game, {{"a/b/c/one.txt", "1"}, {"a/two.txt", "2"}, {"keep/three.txt", "3"}, {"keep/mine.txt", "m"}});
  std::vector<std::string> retired = RetireFiles(game, old, UpdateManifest{}, {}, log);
  EXPECT_EQ(retired.size(), 3u);
  // Folder c empties first, then b, and a only once both b and two.txt are gone, so the order of
  // removal matters.
  EXPECT_FALSE(Exists(game + "/a"));
  EXPECT_TRUE(Exists(game + "/keep/mine.txt"));
  EXPECT_FALSE(Exists(game + "/keep/three.txt"));
}

}  // namespace
}  // namespace qst
