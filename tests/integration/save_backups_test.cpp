#include "integration/save_backups.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "core/install_layout.h"
#include "core/task.h"
#include "platform/system_tar.h"
#include "support/game_folder.h"
#include "support/scoped_home.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"

namespace qst::hub {
namespace {

namespace fs = std::filesystem;
using test::FileTable;
using test::FolderFingerprint;
using test::ReadFile;
using test::RunShellOutput;
using test::ShellQuoted;
using test::TempDir;
using test::WriteFile;
using test::WriteTree;
using test::ZipEntry;

// 1 May 2024, 12:30:45 local time.
std::time_t MayFirst() {
  std::tm local{};
  local.tm_year = 2024 - 1900;
  local.tm_mon = 4;
  local.tm_mday = 1;
  local.tm_hour = 12;
  local.tm_min = 30;
  local.tm_sec = 45;
  local.tm_isdst = -1;
  return std::mktime(&local);
}

// Every regular file below `root` with its bytes, sorted by path.
FileTable ReadTree(const std::string& root) {
  FileTable files;
  for (const std::string& path : test::ListFiles(root)) files.emplace_back(path, ReadFile(root + "/" + path));
  return files;
}

// The names bsdtar lists in a zip, as it prints them.
std::vector<std::string> ZipNames(const std::string& zip) {
  return test::OutputLines(RunShellOutput("bsdtar -tf " + ShellQuoted(zip)));
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  for (const std::string& n : names)
    if (n == name) return true;
  return false;
}

// A PlayStation game of a name of this process, so that its saves and backups lie below the test program's own
// folder and belong to this test alone.
class SaveBackupsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    id_ = "saves_test_" + std::to_string(::getpid());
    game_.id = id_.c_str();
    game_.title = "Saves Test";
    game_.source_kind = kPlayStationSource;
    saves_ = SavesDir(game_);
    backups_ = SaveBackupsDir(game_);
    RemoveAll();
  }
  void TearDown() override {
    plat::SetSystemTarPathForTests("");
    RemoveAll();
  }
  void RemoveAll() {
    for (const std::string& path : {saves_, backups_, GameDir(game_)}) fs::remove_all(path);
  }

  // A saves folder as a port leaves it: a top-level cache, a nested one, and files at several depths.
  void WriteSaves() {
    WriteTree(saves_, {{"memcard1.mcd", test::RandomBytes(4096, 1)},
                       {"profiles/one/save.dat", "first profile"},
                       {"profiles/cache/index.bin", "kept: a nested cache is a save"},
                       {"cache/shaders.bin", "made again by the port"},
                       {"notes.txt", ""}});
  }

  // A program standing in for the system's tar: a shell script of the test's own.
  std::string FakeTar(const std::string& name, const std::string& script) {
    const std::string path = tools_ / name;
    WriteFile(path, "#!/bin/sh\n" + script + "\n");
    ::chmod(path.c_str(), 0755);
    return path;
  }

  std::vector<std::string> BackupPaths() {
    std::vector<std::string> paths;
    for (const BackupEntry& entry : ListBackups(game_)) paths.push_back(entry.path);
    return paths;
  }

  std::string id_;
  GameInfo game_;
  std::string saves_;
  std::string backups_;
  Task task_;
  TempDir tools_;
};

TEST_F(SaveBackupsTest, BackupThenRestoreGivesBackEveryFile) {
  WriteSaves();
  const FileTable before = ReadTree(saves_);
  ASSERT_EQ(BackupSavesAt(task_, game_, MayFirst()), "");
  EXPECT_EQ(task_.Status(), "Backing up your saves");
  const std::string zip = backups_ + "/" + id_ + "_2024-05-01_12-30-45.zip";
  ASSERT_EQ(BackupPaths(), std::vector<std::string>{zip});
  EXPECT_FALSE(test::Exists(zip + ".part"));

  // Only the top-level cache is left out; the nested one is a save like any other.
  const std::vector<std::string> names = ZipNames(zip);
  EXPECT_TRUE(Contains(names, "./profiles/cache/index.bin"));
  EXPECT_TRUE(Contains(names, "./memcard1.mcd"));
  EXPECT_FALSE(Contains(names, "./cache/"));
  EXPECT_FALSE(Contains(names, "./cache/shaders.bin"));

  // The saves change after the backup: one file edited, one removed, one added.
  WriteFile(saves_ + "/memcard1.mcd", "overwritten");
  fs::remove(saves_ + "/profiles/one/save.dat");
  WriteFile(saves_ + "/later.txt", "made after the backup");
  const FileTable changed = ReadTree(saves_);

  ASSERT_EQ(RestoreBackup(task_, game_, zip), "");
  EXPECT_EQ(task_.Status(), "Restoring the backup");
  // Every file of the backup is back as it was; the file made later stays, and so does the cache.
  FileTable expected = before;
  expected.emplace_back("later.txt", "made after the backup");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ReadTree(saves_), expected);

  // The safety backup made first holds the saves as they were just before the restore.
  const std::vector<std::string> paths = BackupPaths();
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_EQ(paths[1], zip);
  TempDir unpacked;
  ASSERT_EQ(test::RunShell("bsdtar -xf " + ShellQuoted(paths[0]) + " -C " + ShellQuoted(unpacked.path())), 0);
  FileTable safety = changed;
  std::erase_if(safety, [](const auto& file) { return file.first.rfind("cache/", 0) == 0; });
  EXPECT_EQ(ReadTree(unpacked.path()), safety);
}

TEST_F(SaveBackupsTest, RestoringWithoutSavesMakesTheFolderAndNoSafetyBackup) {
  WriteSaves();
  ASSERT_EQ(BackupSavesAt(task_, game_, MayFirst()), "");
  const std::string zip = BackupPaths().at(0);
  fs::remove_all(saves_);
  ASSERT_EQ(RestoreBackup(task_, game_, zip), "");
  EXPECT_EQ(ReadFile(saves_ + "/profiles/one/save.dat"), "first profile");
  EXPECT_FALSE(test::Exists(saves_ + "/cache"));
  EXPECT_EQ(BackupPaths().size(), 1u);
}

TEST_F(SaveBackupsTest, NoSavesNothingToBackUpOrDelete) {
  for (bool folder : {false, true}) {
    SCOPED_TRACE(folder ? "empty folder" : "no folder");
    if (folder) fs::create_directories(saves_);
    EXPECT_FALSE(HasSaves(game_));
    EXPECT_EQ(BackupSaves(task_, game_), kNoSavesToBackUp);
    EXPECT_EQ(DeleteSaves(task_, game_), kNoSavesToDelete);
    EXPECT_TRUE(ListBackups(game_).empty());
  }
  // A file where the folder should be holds no saves either; a link to a folder with saves does.
  fs::remove_all(saves_);
  WriteFile(saves_, "not a folder");
  EXPECT_FALSE(HasSaves(game_));
  fs::remove(saves_);
  WriteFile(tools_ / "elsewhere/save.dat", "x");
  fs::create_directory_symlink(tools_ / "elsewhere", saves_);
  EXPECT_TRUE(HasSaves(game_));
}

TEST_F(SaveBackupsTest, DeleteKeepsTheTopLevelCacheAndBacksUpFirst) {
  WriteSaves();
  ASSERT_EQ(DeleteSaves(task_, game_), "");
  EXPECT_EQ(task_.Status(), "Deleting your saves");
  EXPECT_EQ(ReadTree(saves_), (FileTable{{"cache/shaders.bin", "made again by the port"}}));
  const std::vector<std::string> paths = BackupPaths();
  ASSERT_EQ(paths.size(), 1u);
  const std::vector<std::string> names = ZipNames(paths[0]);
  EXPECT_TRUE(Contains(names, "./profiles/cache/index.bin"));
  EXPECT_FALSE(Contains(names, "./cache/shaders.bin"));
  // What is left is only the cache, which is still something in the folder.
  EXPECT_TRUE(HasSaves(game_));
}

TEST_F(SaveBackupsTest, TwoBackupsInTheSameSecondAreBothKeptNewestFirst) {
  WriteSaves();
  ASSERT_EQ(BackupSavesAt(task_, game_, MayFirst()), "");
  WriteFile(saves_ + "/notes.txt", "second");
  ASSERT_EQ(BackupSavesAt(task_, game_, MayFirst()), "");
  WriteFile(saves_ + "/notes.txt", "third");
  ASSERT_EQ(BackupSavesAt(task_, game_, MayFirst()), "");

  const std::vector<BackupEntry> list = ListBackups(game_);
  const std::string stem = backups_ + "/" + id_ + "_2024-05-01_12-30-45";
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].path, stem + "~03.zip");
  EXPECT_EQ(list[1].path, stem + "~02.zip");
  EXPECT_EQ(list[2].path, stem + ".zip");
  const char* contents[] = {"third", "second", ""};
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].label, "1 May 2024  12:30");
    EXPECT_EQ(list[i].size, static_cast<std::uint64_t>(fs::file_size(list[i].path)));
    EXPECT_EQ(RunShellOutput("bsdtar -xOf " + ShellQuoted(list[i].path) + " ./notes.txt"), contents[i]);
  }
}

TEST_F(SaveBackupsTest, AFailingOrMissingTarLosesNoSaveAndNoBackup) {
  WriteSaves();
  ASSERT_EQ(BackupSavesAt(task_, game_, MayFirst()), "");
  const std::string earlier = BackupPaths().at(0);
  const std::string earlier_bytes = ReadFile(earlier);
  const std::string saves_before = FolderFingerprint(saves_);

  struct Case {
    const char* name;
    std::string tar;
  };
  const Case cases[] = {
      {"missing", tools_ / "no-such-tar"},
      {"exits 1", FakeTar("exit-1", "exit 1")},
      // Writes the whole zip, then fails: what it wrote must not become a backup.
      {"fails after writing", FakeTar("exit-2", "/usr/bin/bsdtar \"$@\"; exit 2")},
      {"killed", FakeTar("killed", "kill -9 $$")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plat::SetSystemTarPathForTests(c.tar);
    EXPECT_NE(RunSystemTar({"--version"}), 0);
    EXPECT_EQ(BackupSavesAt(task_, game_, MayFirst()), kBackupNotWritten);  // the same second as the earlier one
    EXPECT_EQ(DeleteSaves(task_, game_), std::string(kBackupBeforeDeleteFailed) + kBackupNotWritten);
    EXPECT_EQ(RestoreBackup(task_, game_, earlier), kBackupNotRestored);
    EXPECT_EQ(BackupPaths(), std::vector<std::string>{earlier});
    EXPECT_EQ(ReadFile(earlier), earlier_bytes);
    EXPECT_EQ(FolderFingerprint(saves_), saves_before);
    EXPECT_TRUE(test::ListFiles(backups_) == std::vector<std::string>{fs::path(earlier).filename().string()});
  }
}

TEST_F(SaveBackupsTest, RestoreOverSavesThatCannotBeBackedUpChangesNothing) {
  WriteSaves();
  ASSERT_EQ(BackupSavesAt(task_, game_, MayFirst()), "");
  const std::string zip = BackupPaths().at(0);
  WriteFile(saves_ + "/memcard1.mcd", "newer than the backup");
  const std::string saves_before = FolderFingerprint(saves_);
  // Lists and unpacks as the real tool does, but cannot write a zip.
  plat::SetSystemTarPathForTests(FakeTar("no-zips", "[ \"$1\" = --format ] && exit 1; exec /usr/bin/bsdtar \"$@\""));
  EXPECT_EQ(RestoreBackup(task_, game_, zip), std::string(kBackupBeforeRestoreFailed) + kBackupNotWritten);
  EXPECT_EQ(FolderFingerprint(saves_), saves_before);
  EXPECT_EQ(BackupPaths(), std::vector<std::string>{zip});
}

TEST_F(SaveBackupsTest, HostileZipsAreRefusedBeforeAnythingChanges) {
  WriteSaves();
  const std::string saves_before = FolderFingerprint(saves_);
  const std::string outside = fs::path(saves_).parent_path().string() + "/" + id_ + "_escaped.txt";
  struct Case {
    const char* name;
    std::vector<ZipEntry> entries;
  };
  const std::string escape = "../" + id_ + "_escaped.txt";
  const Case cases[] = {
      {"dot-dot", {ZipEntry::File("memcard1.mcd", "x"), ZipEntry::File(escape, "escaped")}},
      {"dot-dot inside", {ZipEntry::File("profiles/../../" + id_ + "_escaped.txt", "escaped")}},
      {"absolute", {ZipEntry::File(outside, "escaped")}},
      {"link out", {ZipEntry::Link("profiles/out", "/etc")}},
      {"link and a file through it", {ZipEntry::Link("up", ".."), ZipEntry::File("up/" + id_ + "_escaped.txt", "x")}},
      {"link inside", {ZipEntry::File("a.txt", "a"), ZipEntry::Link("b.txt", "a.txt")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string zip = tools_ / "hostile.zip";
    ASSERT_TRUE(test::MakeZip(zip, c.entries));
    EXPECT_EQ(RestoreBackup(task_, game_, zip), kBackupUnsafe);
    EXPECT_EQ(FolderFingerprint(saves_), saves_before);
    EXPECT_FALSE(test::Exists(outside));
    EXPECT_TRUE(ListBackups(game_).empty());  // not even the safety backup was made
  }

  // A hard link is a link too: the tool reads a tar archive whatever its name.
  WriteTree(tools_ / "hard", {{"one.txt", "1"}});
  fs::create_hard_link(tools_ / "hard/one.txt", tools_ / "hard/two.txt");
  const std::string tar = tools_ / "hard.zip";
  ASSERT_EQ(test::RunShell("cd " + ShellQuoted(tools_ / "hard") + " && bsdtar --format ustar -cf " +
                           ShellQuoted(tar) + " one.txt two.txt"),
            0);
  EXPECT_EQ(RestoreBackup(task_, game_, tar), kBackupUnsafe);
  EXPECT_EQ(FolderFingerprint(saves_), saves_before);

  // A zip that is not there, or not a zip, is no backup.
  WriteFile(tools_ / "garbage.zip", "not a zip at all");
  EXPECT_EQ(RestoreBackup(task_, game_, tools_ / "garbage.zip"), kBackupNotRestored);
  EXPECT_EQ(RestoreBackup(task_, game_, tools_ / "missing.zip"), kBackupNotRestored);
  EXPECT_EQ(FolderFingerprint(saves_), saves_before);
}

TEST_F(SaveBackupsTest, AnUnknownSavesFolderIsRefused) {
  // An Xbox 360 game keeps its saves in Documents; without one every job refuses and nothing is written anywhere.
  test::ScopedHome home;
  GameInfo xbox = game_;
  xbox.source_kind = kXboxDiscSource;
  ASSERT_EQ(SavesDir(xbox), "");
  ASSERT_TRUE(test::MakeZip(tools_ / "b.zip", {ZipEntry::File("save.dat", "x")}));
  EXPECT_FALSE(HasSaves(xbox));
  EXPECT_EQ(BackupSaves(task_, xbox), kNoSavesFolder);
  EXPECT_EQ(RestoreBackup(task_, xbox, tools_ / "b.zip"), kNoSavesFolder);
  EXPECT_EQ(DeleteSaves(task_, xbox), kNoSavesFolder);
  EXPECT_FALSE(test::Exists(fs::current_path() / "save.dat"));  // tar was never sent to the current folder

  // With a Documents folder the saves live there.
  fs::create_directories(home.dir() / "Documents");
  ASSERT_EQ(RestoreBackup(task_, xbox, tools_ / "b.zip"), "");
  EXPECT_EQ(ReadFile(home.dir() / ("Documents/" + id_ + "/save.dat")), "x");
}

TEST_F(SaveBackupsTest, RemovingTheGameLeavesSavesAndBackups) {
  WriteSaves();
  ASSERT_EQ(BackupSavesAt(task_, game_, MayFirst()), "");
  WriteTree(GameDir(game_), {{"Port", "program"}, {"game/data.bin", "data"}});
  ASSERT_EQ(RemoveGameFolder(task_, game_), "");
  EXPECT_EQ(task_.Status(), "Removing Saves Test");
  EXPECT_FALSE(test::Exists(GameDir(game_)));
  EXPECT_TRUE(HasSaves(game_));
  EXPECT_EQ(BackupPaths().size(), 1u);
  // A game that is not there is removed already.
  EXPECT_EQ(RemoveGameFolder(task_, game_), "");
}

TEST_F(SaveBackupsTest, ListBackupsKeepsOnlyZipFilesNewestFirst) {
  const std::string b = backups_ + "/";
  WriteTree(backups_, {{"notes.zip", "n"},
                       {"x_2024-13-01_10-00-00.zip", "m"},
                       {id_ + "_2024-05-01_12-30-45.zip", "a"},
                       {id_ + "_2025-01-09_08-05-00.zip", "b"},
                       {"upper.ZIP", "u"},
                       {id_ + "_2025-02-01_00-00-00.zip.part", "p"},
                       {"folder.zip/inside.txt", "f"}});
  fs::create_symlink(b + "notes.zip", b + "linked.zip");
  fs::create_symlink(b + "missing", b + "dangling.zip");

  // Sorted by the bytes of the path, largest first: the newest of the game's own backups before older ones.
  const std::vector<BackupEntry> list = ListBackups(game_);
  std::vector<std::pair<std::string, std::string>> seen;
  for (const BackupEntry& e : list) seen.emplace_back(fs::path(e.path).filename().string(), e.label);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"x_2024-13-01_10-00-00.zip", "x_2024-13-01_10-00-00"},
      {id_ + "_2025-01-09_08-05-00.zip", "9 Jan 2025  08:05"},
      {id_ + "_2024-05-01_12-30-45.zip", "1 May 2024  12:30"},
      {"notes.zip", "notes"},
      {"linked.zip", "linked"},
  };
  EXPECT_EQ(seen, expected);
  ASSERT_EQ(list.size(), expected.size());
  EXPECT_EQ(list[3].path, b + "notes.zip");
  EXPECT_EQ(list[3].size, 1u);
}

TEST(BackupLabel, Table) {
  struct Case {
    const char* stem;
    const char* label;
  };
  const Case cases[] = {
      {"tobble_2024-05-01_12-30-45", "1 May 2024  12:30"},
      {"tobble_2024-12-31_23-59-59~02", "31 Dec 2024  23:59"},
      {"a_b_2024-01-09_07-08-09", "9 Jan 2024  07:08"},
      {"x_2024-13-01_10-00-00", "x_2024-13-01_10-00-00"},   // month 13
      {"x_2024-00-01_10-00-00", "x_2024-00-01_10-00-00"},   // month 0
      {"notes", "notes"},                                   // no '_'
      {"2024-05-01_12-30", "2024-05-01_12-30"},             // 10 characters before the '_'
      {"x_2024-05-01_12-3", "x_2024-05-01_12-3"},           // no whole time
      {"x_2024-05-01_", "x_2024-05-01_"},
      {"x_abcd-05-01_12-30-45", "x_abcd-05-01_12-30-45"},   // no number
      {"x_2024/05/01_12-30-45", "x_2024/05/01_12-30-45"},   // not the date's form
      // What sscanf's "%d-%d-%d" reads: blanks before a number, numbers of any width, a sign.
      {"_  2024-5-1_12-30", "1 May 2024  12:30"},
      {"xx_1-1-999999_12-30", "999999 Jan 1  12:30"},
      {"x_0001--2-03_12-30", "x_0001--2-03_12-30"},         // month -2
  };
  for (const Case& c : cases) EXPECT_EQ(BackupLabel(c.stem), c.label) << c.stem;
}

TEST(SavesChangeRefusal, WaitsForTheGameAndItsJob) {
  EXPECT_EQ(SavesChangeRefusal(false, false), "");
  EXPECT_EQ(SavesChangeRefusal(true, false), kCloseGameFirst);
  EXPECT_EQ(SavesChangeRefusal(false, true), kWaitForGameJob);
  EXPECT_EQ(SavesChangeRefusal(true, true), kCloseGameFirst);
}

TEST(RunSystemTar, ReturnsTheToolsExitCode) {
  EXPECT_EQ(RunSystemTar({"--version"}), 0);
  EXPECT_NE(RunSystemTar({"-t", "-f", "/nonexistent/archive.zip"}), 0);
  plat::SetSystemTarPathForTests("/nonexistent/tar");
  EXPECT_EQ(RunSystemTar({"--version"}), -1);
  plat::SetSystemTarPathForTests("");
}

}  // namespace
}  // namespace qst::hub
