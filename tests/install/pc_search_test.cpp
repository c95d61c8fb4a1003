// The walk that both searches of the PC share, on trees built here: its levels, the folders it never enters
// (skipped names, links, a link loop, other file systems), the files it never hands on (FIFOs), and its stops.
#include "install/pc_search.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "core/install_layout.h"
#include "support/temp_dir.h"

namespace qst::hub {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::WriteFile;

// The files the walk hands on, as paths relative to `root`, sorted.
std::vector<std::string> Walked(const SearchRun& run, const std::string& root) {
  std::atomic<bool> cancel{false};
  std::vector<std::string> files;
  WalkSearchRoots(run, cancel, {}, [&](const fs::path& file) {
    files.push_back(PathToUtf8(file).substr(root.size() + 1));
  });
  std::sort(files.begin(), files.end());
  return files;
}

SearchRun OneRoot(const std::string& folder, int depth_limit) {
  SearchRun run;
  run.roots.push_back(SearchRoot{folder, depth_limit});
  return run;
}

TEST(SkippedFolderTest, NamesNoWalkEnters) {
  struct Case {
    const char* path;
    bool skipped;
  };
  const Case cases[] = {
      {"/d/Windows", true},
      {"/d/PROGRAM FILES", true},
      {"/d/Program Files (x86)", true},
      {"/d/ProgramData", true},
      {"/d/Users/me/AppData", true},
      {"/d/System Volume Information", true},
      {"/d/Recovery", true},
      {"/d/src/node_modules", true},
      {"/d/$Recycle.Bin", true},
      {"/d/.git", true},
      {"/d/.", true},
      {"", true},
      {"/d/Games", false},
      {"/d/AppData2", false},
      {"/d/my windows", false},
      {"/d/Program Files (x86) old", false},
      {"/d/a$b", false},
      {"/d/a.git", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSkippedFolder(fs::path(c.path)), c.skipped) << c.path;
}

TEST(SearchExtensionTest, FromTheLastDotOfTheName) {
  struct Case {
    const char* name;
    const char* extension;
  };
  const Case cases[] = {
      {"Game.ISO", ".iso"}, {"a.b.Cue", ".cue"}, {".iso", ""}, {"noext", ""}, {"..iso", ".iso"}, {"x.", "."},
  };
  for (const Case& c : cases) EXPECT_EQ(SearchExtension(c.name), c.extension) << c.name;
}

TEST(WalkSearchRootsTest, FilesUpToTheLastLevelOfEachDepthLimit) {
  TempDir dir;
  // A file at every level from 0 to 6.
  std::string folder = dir.path();
  for (int level = 0; level <= 6; ++level) {
    WriteFile(folder + "/f" + std::to_string(level), "");
    folder += "/l" + std::to_string(level);
  }
  struct Case {
    int depth_limit;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {1, {"f0"}},
      {3, {"f0", "l0/f1", "l0/l1/f2"}},
      {5, {"f0", "l0/f1", "l0/l1/f2", "l0/l1/l2/f3", "l0/l1/l2/l3/f4"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Walked(OneRoot(dir.path(), c.depth_limit), dir.path()), c.files);
}

TEST(WalkSearchRootsTest, NeverEntersSkippedFoldersLinksOrOtherFileSystems) {
  TempDir dir;
  const std::string root = dir.path();
  WriteFile(root + "/top.iso", "");
  WriteFile(root + "/Games/found.iso", "");
  for (const char* skipped : {"AppData", ".git", "$Recycle.Bin", "node_modules", "Games/Windows"}) {
    WriteFile(root + "/" + skipped + "/hidden.iso", "");
  }
  WriteFile(root + "/mounted/elsewhere.iso", "");
  // A folder link out of the tree, one back to the root (a loop), and a link loop that names itself.
  TempDir outside;
  WriteFile(outside / "outside.iso", "");
  ASSERT_EQ(::symlink(outside.path().c_str(), (root + "/to_outside").c_str()), 0);
  ASSERT_EQ(::symlink(root.c_str(), (root + "/Games/back_to_root").c_str()), 0);
  ASSERT_EQ(::symlink((root + "/self").c_str(), (root + "/self").c_str()), 0);
  ASSERT_EQ(::symlink((root + "/missing").c_str(), (root + "/dangling.iso").c_str()), 0);
  // A file link is a file: it is handed on under its own name.
  ASSERT_EQ(::symlink((root + "/top.iso").c_str(), (root + "/Games/link.iso").c_str()), 0);
  // A FIFO would block whoever opened it.
  ASSERT_EQ(::mkfifo((root + "/pipe.iso").c_str(), 0600), 0);

  SearchRun run = OneRoot(root, 5);
  run.mount_points.insert(root + "/mounted");
  EXPECT_EQ(Walked(run, root), (std::vector<std::string>{"Games/found.iso", "Games/link.iso", "top.iso"}));
}

TEST(WalkSearchRootsTest, RootsOneAfterTheOtherAndUnopenableOnesPassedOver) {
  TempDir dir;
  WriteFile(dir / "b/one", "");
  WriteFile(dir / "a/x/two", "");
  WriteFile(dir / "a_file", "");
  SearchRun run;
  for (const char* root : {"b", "missing", "a_file", "a", "b"}) run.roots.push_back(SearchRoot{dir / root, 3});
  std::atomic<bool> cancel{false};
  std::vector<std::string> files;
  WalkSearchRoots(run, cancel, {}, [&](const fs::path& file) { files.push_back(PathToUtf8(file)); });
  // A root given twice is walked twice: the searches, not the walk, examine each path once.
  EXPECT_EQ(files, (std::vector<std::string>{dir / "b/one", dir / "a/x/two", dir / "b/one"}));
}

TEST(WalkSearchRootsTest, CancelIsTestedBeforeEachRootAndEachEntry) {
  TempDir dir;
  for (int i = 0; i < 20; ++i) WriteFile(dir / ("f" + std::to_string(i)), "");
  SearchRun run = OneRoot(dir.path(), 3);
  run.roots.push_back(SearchRoot{dir.path(), 3});

  std::atomic<bool> cancel{true};
  int files = 0;
  int entries = 0;
  WalkSearchRoots(run, cancel, [&] { ++entries; }, [&](const fs::path&) { ++files; });
  EXPECT_EQ(entries, 0);
  EXPECT_EQ(files, 0);

  // Set while the seventh entry is looked at: no further entry is, in this root or the next.
  cancel.store(false);
  WalkSearchRoots(
      run, cancel, [&] { cancel.store(++entries == 7); }, [&](const fs::path&) { ++files; });
  EXPECT_EQ(entries, 7);
  EXPECT_EQ(files, 7);
}

}  // namespace
}  // namespace qst::hub
