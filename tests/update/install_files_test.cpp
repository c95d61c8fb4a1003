#include "update/install_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "support/game_folder.h"
#include "support/temp_dir.h"
#include "update/game_folder_ops.h"
#include "update/install_folders_fixture.h"
#include "update/manifest.h"
#include "update/protected_paths.h"

namespace qst {
namespace {

namespace fs = std::filesystem;
using test::FileTable;
using test::FolderFingerprint;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;
using test::WriteTree;

constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();

unsigned Mode(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

UpdateManifest ListOf(const std::string& root, const std::vector<std::string>& paths) {
  std::string error;
  auto manifest = ParseManifest(test::FileListFor(root, paths, "2.0.0"), &error);
  EXPECT_TRUE(manifest) << error;
  return manifest.value_or(UpdateManifest{});
}

class InstallFilesTest : public test::InstallFoldersTest {};

TEST_F(InstallFilesTest, PlansMissingChangedAndMisplacedFilesOnly) {
  WriteTree(update, {{"same.txt", "same"}, {"edited.txt", "new!"}, {"resized.txt", "longer text"},
                     {"data", "a file where a folder stands"}, {"missing/x.bin", "x"}});
  WriteTree(game, {{"same.txt", "same"}, {"edited.txt", "old!"}, {"resized.txt", "short"}, {"data/inner", "i"}});
  UpdateManifest manifest = ListOf(update, {"same.txt", "edited.txt", "resized.txt", "data", "missing/x.bin"});

  EXPECT_EQ(PlanInstall(game, manifest, {}, kNoLimit),
            (std::vector<std::string>{"edited.txt", "resized.txt", "data", "missing/x.bin"}));
  // Above the hash limit a file of the right size counts as installed.
  EXPECT_EQ(PlanInstall(game, manifest, {}, 2),
            (std::vector<std::string>{"resized.txt", "data", "missing/x.bin"}));
}

TEST_F(InstallFilesTest, NeverPlansAProtectedPathWhateverItsCase) {
  WriteTree(update, {{"Games/Save.DAT", "s"}, {"cache/x", "c"}, {"gamesx.txt", "g"}});
  UpdateManifest manifest = ListOf(update, {"Games/Save.DAT", "cache/x", "gamesx.txt"});
  std::vector<std::string> protected_paths;
  AddProtectedPath(protected_paths, "GAMES");
  AddProtectedPath(protected_paths, "./Cache/");
  EXPECT_EQ(PlanInstall(game, manifest, protected_paths, kNoLimit), (std::vector<std::string>{"gamesx.txt"}));
}

TEST_F(InstallFilesTest, PlansEachPathOnceIgnoringCase) {
  WriteTree(update, {{"Data/A.bin", "first"}, {"other", "second"}});
  std::string list = test::FileListFor(update, {"Data/A.bin"}, "2") +
                     test::FileListFor(update, {"other"}, "2").substr(std::string("# made by the test\nversion 2\n").size());
  // The second spelling of the same path carries other content.
  list += std::string(64, 'a') + " 6 data/a.bin\n";
  auto manifest = ParseManifest(list, nullptr);
  ASSERT_TRUE(manifest);
  EXPECT_EQ(PlanInstall(game, *manifest, {}, kNoLimit), (std::vector<std::string>{"Data/A.bin", "other"}));
}

TEST_F(InstallFilesTest, InstallsNewAndReplacedFilesKeepingModesAndMakingTheProgramRunnable) {
  WriteTree(game, {{"settings.ini", "old settings"}, {"keep.txt", "untouched"}});
  ::chmod((game + "/settings.ini").c_str(), 0600);
  WriteTree(update, {{"settings.ini", "new settings"}, {"data/sub/level.bin", "level"}, {"Port.exe", "\x7f" "ELF"}});
  ::chmod((update + "/Port.exe").c_str(), 0644);

  InstallResult result =
      InstallFiles(update, game, {"settings.ini", "data/sub/level.bin", "Port.exe"}, log, "port.EXE");
  EXPECT_EQ(result.code, kInstalled);
  EXPECT_EQ(result.path, "");
  EXPECT_EQ(ReadFile(game + "/settings.ini"), "new settings");
  EXPECT_EQ(ReadFile(game + "/data/sub/level.bin"), "level");
  EXPECT_EQ(ReadFile(game + "/keep.txt"), "untouched");
  EXPECT_EQ(Mode(game + "/settings.ini"), 0600u);
  EXPECT_EQ(Mode(game + "/Port.exe"), 0755u);
  EXPECT_EQ(Mode(game + "/data/sub/level.bin"), Mode(update + "/data/sub/level.bin"));
  EXPECT_TRUE(test::SideFiles(game).empty());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "install: 3 files installed");
}

TEST_F(InstallFilesTest, NewFilesNeverTakeTheArchivesSpecialModeBits) {
  // An archive unpacked by an administrator keeps its set-user and set-group bits; the installed copies must not.
  WriteTree(update, {{"Port.exe", "\x7f" "ELF"}, {"tool", "x"}, {"data.bin", "d"}});
  ::chmod((update + "/Port.exe").c_str(), 04755);
  ::chmod((update + "/tool").c_str(), 06711);
  ::chmod((update + "/data.bin").c_str(), 01644);
  ASSERT_EQ(InstallFiles(update, game, {"Port.exe", "tool", "data.bin"}, log, "Port.exe").code, kInstalled);
  EXPECT_EQ(Mode(game + "/Port.exe"), 0755u);
  EXPECT_EQ(Mode(game + "/tool"), 0711u);
  EXPECT_EQ(Mode(game + "/data.bin"), 0644u);
}

TEST_F(InstallFilesTest, AFileMissingFromTheUpdateLeavesNothingBehind) {
  WriteTree(game, {{"first.txt", "old first"}, {"empty-before", ""}});
  fs::create_directories(game + "/was-empty");
  WriteTree(update, {{"first.txt", "new first"}, {"was-empty/deep/new.bin", "n"}, {"third.txt", "3"}});
  const std::string before = FolderFingerprint(game);

  InstallResult result =
      InstallFiles(update, game, {"first.txt", "was-empty/deep/new.bin", "second.txt", "third.txt"}, log);
  EXPECT_EQ(result.code, kInstallMissingFile);
  EXPECT_EQ(result.path, "second.txt");
  EXPECT_EQ(lines, (std::vector<std::string>{"install: not in the update: second.txt"}));
  // No .new copy, no new folder, and the folder that was empty before is still there.
  EXPECT_EQ(FolderFingerprint(game), before);
}

TEST_F(InstallFilesTest, RefusesUnsafePathsWithoutTouchingAnything) {
  WriteTree(game, {{"a.txt", "a"}});
  WriteTree(update, {{"a.txt", "new a"}});
  const std::string before = FolderFingerprint(game);
  const std::vector<std::string> unsafe = {"../escape.txt", "/etc/passwd", "C:/x.txt", "a\\b.txt", "a//b.txt",
                                           "dir/",          "./a.txt",     "a/../b",   std::string("a\x01.txt"), ""};
  for (const std::string& path : unsafe) {
    lines.clear();
    InstallResult result = InstallFiles(update, game, {"a.txt", path}, log);
    EXPECT_EQ(result.code, kInstallMissingFile) << path;
    EXPECT_EQ(result.path, path);
    EXPECT_TRUE(lines.empty()) << path;
    EXPECT_EQ(FolderFingerprint(game), before) << path;
  }
  EXPECT_FALSE(test::Exists(dir / "escape.txt"));
}

TEST_F(InstallFilesTest, AFileInUseUndoesEverythingBeforeIt) {
  // The third of five cannot be moved aside: a folder holding a file stands where its old copy must go.
  WriteTree(game, {{"one.txt", "old one"}, {"three.txt", "old three"}, {"three.txt.old/held", "h"},
                   {"five.txt", "old five"}});
  WriteTree(update, {{"one.txt", "new one"}, {"two/two.txt", "new two"}, {"three.txt", "new three"},
                     {"four.txt", "new four"}, {"five.txt", "new five"}});
  const std::string before = FolderFingerprint(game);

  InstallResult result =
      InstallFiles(update, game, {"one.txt", "two/two.txt", "three.txt", "four.txt", "five.txt"}, log);
  EXPECT_EQ(result.code, kInstallMoveFailed);
  EXPECT_EQ(result.path, "three.txt");
  EXPECT_EQ(FolderFingerprint(game), before);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("install: three.txt is in use (", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("): undoing the update"), std::string::npos);
}

TEST_F(InstallFilesTest, ReplacesAnOldCopyLeftByAnEarlierRun) {
  WriteTree(game, {{"a.txt", "current"}, {"a.txt.old", "from long ago"}});
  WriteTree(update, {{"a.txt", "newest"}});
  EXPECT_EQ(InstallFiles(update, game, {"a.txt"}, log).code, kInstalled);
  EXPECT_EQ(ReadFile(game + "/a.txt"), "newest");
  EXPECT_FALSE(test::Exists(game + "/a.txt.old"));
}

TEST_F(InstallFilesTest, AnEmptyPlanChangesNothing) {
  WriteTree(game, {{"a.txt", "a"}});
  const std::string before = FolderFingerprint(game);
  EXPECT_EQ(InstallFiles(update, game, {}, log).code, kInstalled);
  EXPECT_EQ(lines, (std::vector<std::string>{"install: 0 files installed"}));
  EXPECT_EQ(FolderFingerprint(game), before);
}

TEST_F(InstallFilesTest, InstallsARepeatedPathOnce) {
  WriteTree(game, {{"A.txt", "old"}});
  WriteTree(update, {{"A.txt", "new"}});
  EXPECT_EQ(InstallFiles(update, game, {"A.txt", "a.txt", "A.txt"}, log).code, kInstalled);
  EXPECT_EQ(ReadFile(game + "/A.txt"), "new");
  EXPECT_EQ(lines.back(), "install: 1 files installed");
  EXPECT_TRUE(test::SideFiles(game).empty());
}

TEST_F(InstallFilesTest, NeverWritesThroughALink) {
  WriteFile(dir / "outside.txt", "outside");
  WriteTree(game, {{"a.txt", "old"}});
  fs::create_symlink(dir / "outside.txt", game + "/a.txt.new");
  fs::create_directories(dir / "elsewhere");
  fs::create_directory_symlink(dir / "elsewhere", game + "/linked");
  WriteTree(update, {{"a.txt", "new"}, {"linked/x.txt", "x"}});

  // A link waiting at the new copy's name is replaced, not written through.
  EXPECT_EQ(InstallFiles(update, game, {"a.txt"}, log).code, kInstalled);
  EXPECT_EQ(ReadFile(dir / "outside.txt"), "outside");
  EXPECT_EQ(ReadFile(game + "/a.txt"), "new");

  // A folder on the way that is a link is refused, naming the link, before anything is written.
  WriteTree(update, {{"linked/deeper/y.txt", "y"}, {"b.txt", "b"}});
  struct Case {
    std::vector<std::string> plan;
    std::string log;
  };
  const Case cases[] = {
      {{"linked/x.txt"}, "install: linked is a link, so linked/x.txt is not installed through it"},
      {{"b.txt", "linked/deeper/y.txt"},
       "install: linked is a link, so linked/deeper/y.txt is not installed through it"},
  };
  for (const Case& c : cases) {
    lines.clear();
    InstallResult result = InstallFiles(update, game, c.plan, log);
    EXPECT_EQ(result.code, kInstallThroughLink);
    EXPECT_EQ(result.path, "linked");
    EXPECT_EQ(lines, std::vector<std::string>{c.log});
    EXPECT_TRUE(test::ListFiles(dir / "elsewhere").empty());
    EXPECT_FALSE(test::Exists(game + "/b.txt.new"));
  }
}

TEST_F(InstallFilesTest, AFolderOnTheWayThatCannotBeLookedAtIsAWriteFailure) {
  const std::string path = std::string(300, 'n') + "/x.txt";  // longer than a name may be
  InstallResult result = InstallFiles(update, game, {path}, log);
  EXPECT_EQ(result.code, kInstallWriteFailed);
  EXPECT_EQ(result.path, path);
  EXPECT_EQ(lines, std::vector<std::string>{"install: cannot look at the folders on the way to " + path});
}

TEST_F(InstallFilesTest, AFailedMoveInPutsEveryFileBack) {
  WriteTree(game, {{"a.txt", "old a"}, {"b.txt", "old b"}});
  WriteTree(update, {{"a.txt", "new a"}, {"b.txt", "new b"}, {"c.txt", "new c"}});
  const std::string before = FolderFingerprint(game);
  // The second file's new copy vanishes after its target stepped aside.
  SetInstallStepHookForTesting([this](InstallStep step, std::size_t index) {
    if (step == InstallStep::kMovedAside && index == 1) fs::remove(game + "/b.txt.new");
  });
  InstallResult result = InstallFiles(update, game, {"a.txt", "b.txt", "c.txt"}, log);
  EXPECT_EQ(result.code, kInstallMoveFailed);
  EXPECT_EQ(result.path, "b.txt");
  EXPECT_EQ(FolderFingerprint(game), before);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "install: could not put b.txt in place (No such file or directory): undoing the update");
}

TEST_F(InstallFilesTest, UndoLogsAFileItCouldNotPutBackAndGoesOn) {
  WriteTree(game, {{"a.txt", "old a"}, {"b.txt", "old b"}, {"c.txt", "old c"}});
  WriteTree(update, {{"a.txt", "new a"}, {"b.txt", "new b"}, {"c.txt", "new c"}});
  SetInstallStepHookForTesting([this](InstallStep step, std::size_t index) {
    if (step == InstallStep::kMovedAside && index == 2) {
      fs::remove(game + "/a.txt.old");
      fs::remove(game + "/c.txt.new");
    }
  });
  InstallResult result = InstallFiles(update, game, {"a.txt", "b.txt", "c.txt"}, log);
  EXPECT_EQ(result.code, kInstallMoveFailed);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "install: UNDO could not put back " + game + "/a.txt: No such file or directory");
  // The rest of the undo still ran.
  EXPECT_EQ(ReadFile(game + "/b.txt"), "old b");
  EXPECT_EQ(ReadFile(game + "/c.txt"), "old c");
  EXPECT_TRUE(test::SideFiles(game).empty());
}

TEST_F(InstallFilesTest, AFullDiskWhileWritingLeavesTheFolderAsItWas) {
  test::ScopedTmpfs disk(game, 256 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here";
  WriteTree(game, {{"small.txt", "old small"}, {"big.bin", test::RandomBytes(64 * 1024, 1)}});
  WriteTree(update, {{"small.txt", "new small"}, {"new/dir/x.txt", "x"}, {"big.bin", test::RandomBytes(512 * 1024, 2)}});
  const std::string before = FolderFingerprint(game);

  InstallResult result = InstallFiles(update, game, {"small.txt", "new/dir/x.txt", "big.bin"}, log);
  EXPECT_EQ(result.code, kInstallWriteFailed);
  EXPECT_EQ(result.path, "big.bin");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "install: could not write big.bin.new: No space left on device");
  EXPECT_EQ(FolderFingerprint(game), before);
  EXPECT_TRUE(test::SideFiles(game).empty());
}

TEST(RemoveEmptyDirs, RemovesEmptyFoldersUpToButNotIncludingTheRoot) {
  TempDir dir;
  const std::string root = dir / "root";
  fs::create_directories(root + "/a/b/c");
  fs::create_directories(root + "/x/y");
  WriteFile(root + "/x/file", "f");
  fs::create_directories(dir / "target");
  fs::create_directory_symlink(dir / "target", root + "/link");

  RemoveEmptyDirs(root, root + "/x/y");
  EXPECT_FALSE(test::Exists(root + "/x/y"));
  EXPECT_TRUE(test::Exists(root + "/x/file"));  // a folder holding a file stays

  RemoveEmptyDirs(root, root + "/a/b/c");
  EXPECT_FALSE(test::Exists(root + "/a"));
  EXPECT_TRUE(test::Exists(root));

  RemoveEmptyDirs(root, root + "/link");  // a link to a folder is not a folder
  EXPECT_TRUE(test::Exists(root + "/link"));
  RemoveEmptyDirs(root, root);
  RemoveEmptyDirs(dir / "root/x", dir.path());  // a folder outside the root is never touched
  EXPECT_TRUE(test::Exists(dir / "target"));
  EXPECT_TRUE(test::Exists(root));
}

}  // namespace
}  // namespace qst
