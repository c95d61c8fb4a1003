/*
 * Drives RunUpdate from download to finished folder against a local release server, and checks the
 * returned sentence, the report, the log and the bytes on disk. SetUp installs version 1 into the
 * game folder; Publish then packs a release, computes its checksums and serves both, and returns
 * the ReleaseInfo that RunUpdate is given. An empty return value means success, and other text is
 * the sentence for the user. Failure tests take a fingerprint of the game folder before the run
 * and expect the same one after it. Smaller tests cover the helpers for messages, protected paths
 * and logging, and a derived fixture covers releases made of a single AppImage.
 */
#include "update/run_update.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/task.h"
#include "support/game_folder.h"
#include "support/release_server.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"
#include "update/http_client.h"
#include "update/install_files.h"
#include "scoped_env.h"
#include "update/update_sentences.h"

namespace qst {
namespace {

namespace fs = std::filesystem;
using test::Exists;
using test::FileTable;
using test::FolderFingerprint;
using test::ReadFile;
using test::ReleaseServer;
using test::Route;
using test::TempDir;
using test::WriteFile;
using test::WriteTree;

using sentences::kCannotWrite;
using sentences::kFailedCheck;
using test::ScopedEnv;
constexpr const char* kDamaged = sentences::kDamagedList;
constexpr const char* kProgram = "Port.exe";
// Serves as file name, checksum entry, route and asset name at once; Publish relies on all four
// being the same text.
constexpr const char* kAsset = "Port-2.0.0-linux-x64.zip";

std::vector<std::string> PathsOf(const FileTable& files) {
  std::vector<std::string> paths;
  for (const auto& file : files) paths.push_back(file.first);
  return paths;
}

// Matches whole lines, so the expected text needs the "update: " prefix and exact counts.
bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class RunUpdateTest : public ::testing::Test {
 protected:
  TempDir dir;
  // Not const, unlike staging, because the full-disk test points it at another folder; Config
  // reads it at the time of the call.
  std::string game = dir / "game";
  const std::string staging = dir / "staging";
  // Created in SetUp and not with the fixture, so that InitHttp and the timeouts come first.
  std::unique_ptr<ReleaseServer> server;
  std::vector<std::string> lines;
  Task task;

  // Version 1 as installed: its files, its list, and a file the user keeps in a protected folder.
  static FileTable Version1() {
    // common.bin has the same size and seed in both versions, so its bytes are equal and an update
    // can skip it. level1.bin differs in both. dropped.txt, edited.cfg and notes/old.txt are
    // missing from version 2, which makes them candidates for retiring.
    return {{kProgram, "program v1"},
            {"data/common.bin", test::RandomBytes(2000, 1)},
            {"data/level1.bin", test::RandomBytes(3000, 2)},
            {"dropped.txt", "only in version 1"},
            {"edited.cfg", "shipped settings"},
            {"notes/old.txt", "old notes"}};
  }
  // Version 2 as released.
  static FileTable Version2() {
    return {{kProgram, "program v2"},
            {"data/common.bin", test::RandomBytes(2000, 1)},
            {"data/level1.bin", test::RandomBytes(3100, 3)},
            {"data/new/level2.bin", test::RandomBytes(1500, 4)},
            {"readme.txt", "version 2"}};
  }

  void SetUp() override {
    InitHttp();
    SetHttpTimeoutsForTesting({std::chrono::milliseconds(5000), std::chrono::milliseconds(1000)});
    server = std::make_unique<ReleaseServer>();
    // A fatal failure here makes the test framework skip the test body, so no test asks a server
    // that did not start for its URLs.
    ASSERT_TRUE(server->Started()) << server->StartError();
    InstallVersion1(game);
  }
  void TearDown() override { SetHttpTimeoutsForTesting({}); }

  void InstallVersion1(const std::string& folder) {
    WriteTree(folder, Version1());
    // The list has to be written before edited.cfg is changed below. It then records the shipped
    // bytes, and the user's copy counts as changed; made afterwards, it would describe the user's
    // text, and an update would retire that file as untouched.
    WriteFile(folder + "/update-files.txt", test::FileListFor(folder, PathsOf(Version1()), "1.0.0"));
    // The user changed a shipped file, and keeps a file of their own in the protected folder.
    WriteFile(folder + "/edited.cfg", "the user's settings");
    WriteFile(folder + "/settings/user.toml", "mine");
  }

  UpdaterConfig Config() {
    UpdaterConfig config;
    config.repo = "example-owner/port";
    config.game_folder = game;
    config.program_file = kProgram;
    config.temp_dir = staging;
    // Spelled with a capital on purpose: the folder on disk is settings, so the tests using this
    // configuration also cover matching in another letter case.
    config.protected_paths = {"Settings"};
    config.log = [this](const std::string& line) { lines.push_back(line); };
    return config;
  }

  // Publishes a release holding `files` inside one top folder. `list` is its file list: made from the files
  // unless given; nullopt publishes none. `retired`, when given, is its retired list.
  ReleaseInfo Publish(const FileTable& files, std::optional<std::string> list = "",
                      std::optional<std::string> retired = std::nullopt) {
    const std::string tree = dir / "release";
    // Some tests publish several times; without this, files of an earlier release would be packed
    // into the next archive.
    fs::remove_all(tree);
    const std::string top = tree + "/Port-2.0.0";
    WriteTree(top, files);
    // An empty string asks for a matching list, while nullopt skips both this line and the next.
    // The list is made before it is written into the folder and from the given files alone, so it
    // has no entry for itself.
    if (list && list->empty()) list = test::FileListFor(top, PathsOf(files), "2.0.0");
    if (list) WriteFile(top + "/update-files.txt", *list);
    if (retired) WriteFile(top + "/update-retired.txt", *retired);
    const std::string publish = dir / "publish";
    fs::create_directories(publish);
    EXPECT_TRUE(test::ZipFolderWithTar(tree, publish + "/" + kAsset));
    // The checksums are taken from the finished archive, so the download passes its check even
    // when the file list inside is deliberately wrong. That lets a test reach the later checks.
    const std::string sums = test::Sha256SumsOf(publish, {kAsset}, false);
    EXPECT_NE(sums, "");
    server->SetRoutes({Route::Body("/dl/SHA256SUMS.txt", sums), Route::Body(std::string("/dl/") + kAsset,
                                                                             ReadFile(publish + "/" + kAsset))});
    ReleaseInfo release;
    release.version = "2.0.0";
    release.channel = "stable";
    release.asset_name = kAsset;
    release.download_url = server->Url(std::string("/dl/") + kAsset);
    release.sha256sums_url = server->Url("/dl/SHA256SUMS.txt");
    release.size = fs::file_size(publish + "/" + kAsset);
    return release;
  }

  // The file list a release of these files carries.
  std::string ListFor(const FileTable& files) {
    const std::string scratch = dir / "scratch";
    // Starts empty and is separate from the release folder, so a list can be made before or after
    // Publish without disturbing what gets packed. It uses the same version text as Publish, which
    // lets tests compare the two lists as whole strings.
    fs::remove_all(scratch);
    WriteTree(scratch, files);
    return test::FileListFor(scratch, PathsOf(files), "2.0.0");
  }
};

TEST_F(RunUpdateTest, UpdatesToTheNextReleaseInstallingOnlyWhatChangedAndRetiringWhatWasDropped) {
  // An ancient file that an even older version had, named by the release's retired list.
  WriteFile(game + "/ancient.txt", "from version 0");
  const std::string retired = ListFor({{"ancient.txt", "from version 0"}});
  ReleaseInfo release = Publish(Version2(), "", retired);

  UpdateReport report;
  EXPECT_EQ(RunUpdate(task, Config(), release, &report), "");
  EXPECT_TRUE(report.installed);
  // The program, level1, level2, readme and the list; common.bin was the same already.
  EXPECT_EQ(report.files_installed, 5);
  EXPECT_EQ(report.files_retired, 3);  // ancient.txt, dropped.txt, notes/old.txt; edited.cfg is kept
  EXPECT_EQ(report.message, "Version 2.0.0 is installed. Restart to use it.");

  const std::string list = ReadFile(game + "/update-files.txt");
  // The installed list has to equal the published one byte for byte, since the next update reads
  // it to find what was dropped.
  EXPECT_EQ(list, ListFor(Version2()));
  EXPECT_TRUE(test::TreeMatchesList(game, list));
  EXPECT_EQ(ReadFile(game + "/edited.cfg"), "the user's settings");
  EXPECT_EQ(ReadFile(game + "/settings/user.toml"), "mine");
  EXPECT_FALSE(Exists(game + "/dropped.txt"));
  EXPECT_FALSE(Exists(game + "/ancient.txt"));
  // old.txt was the only file in notes, so the emptied folder goes too.
  EXPECT_FALSE(Exists(game + "/notes"));
  EXPECT_TRUE(test::SideFiles(game).empty());
  // After success the whole staging folder is gone; after a failed list check the downloaded
  // archive stays in it.
  EXPECT_FALSE(Exists(staging));

  // The two fives count different things: version 2 lists five files, while the five to install
  // are four changed or new files plus the list itself.
  EXPECT_TRUE(Contains(lines, "update: version 2.0.0 lists 5 files; 5 to install"));
  EXPECT_TRUE(Contains(lines, "update: install: 5 files installed"));
  EXPECT_TRUE(Contains(lines, "update: retire: removed dropped.txt"));
  EXPECT_TRUE(Contains(lines, "update: retire: kept edited.cfg (changed)"));
  EXPECT_EQ(lines.back(), "update: installed version 2.0.0");
}

TEST_F(RunUpdateTest, AFolderThatAlreadyMatchesInstallsOnlyTheList) {
  // Puts version 2 over version 1 but leaves the old update-files.txt in place, so that is the one
  // file still to be replaced.
  WriteTree(game, Version2());
  ReleaseInfo release = Publish(Version2());
  UpdateReport report;
  EXPECT_EQ(RunUpdate(task, Config(), release, &report), "");
  EXPECT_EQ(report.files_installed, 1);
  EXPECT_EQ(ReadFile(game + "/update-files.txt"), ListFor(Version2()));
}

TEST_F(RunUpdateTest, AListThatDoesNotMatchTheArchiveChangesNothing) {
  struct Case {
    const char* name;
    FileTable listed;  // the files the list describes
    std::string log;
  };
  FileTable missing = Version2();
  missing.push_back({"not-in-the-archive.bin", "x"});
  FileTable other = Version2();
  // Index 3 is data/new/level2.bin in Version2. Seed 99 instead of 4 at the same 1500 bytes means
  // that a size check cannot notice the difference, only the digest can.
  other[3].second = test::RandomBytes(1500, 99);  // same size, other bytes
  const Case cases[] = {
      {"a listed file the archive lacks", missing,
       "update: the update's copy of not-in-the-archive.bin does not match its file list"},
      {"an archive copy with other bytes", other,
       "update: the update's copy of data/new/level2.bin does not match its file list"},
  };
  const std::string before = FolderFingerprint(game);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lines.clear();
    ReleaseInfo release = Publish(Version2(), ListFor(c.listed));
    UpdateReport report;
    // Stale values from an earlier run: RunUpdate has to reset the report even when it fails, or a
    // caller would show an install that did not happen.
    report.installed = true;
    report.files_installed = 9;
    EXPECT_EQ(RunUpdate(task, Config(), release, &report), kDamaged);
    EXPECT_FALSE(report.installed);
    EXPECT_EQ(report.files_installed, 0);
    EXPECT_EQ(report.message, "");
    EXPECT_TRUE(Contains(lines, c.log));
    EXPECT_EQ(FolderFingerprint(game), before);
    EXPECT_FALSE(Exists(staging + "/files"));
    EXPECT_TRUE(Exists(staging + "/update.zip"));  // kept for the next try
  }
}

TEST_F(RunUpdateTest, AListWithAnUnsafePathChangesNothing) {
  const std::string digest(64, 'a');
  // Covers parent steps, absolute and drive paths, backslashes, empty and dot segments, an empty
  // path and control characters. In the last row, the literal is split before b because b is a hex
  // digit and would otherwise become part of the \x01 escape.
  const std::string unsafe[] = {"../escape.txt", "/etc/passwd", "C:/Windows/x.dll", "c:x", "data\\x.bin",
                                "data//x.bin",   "data/",       "",                 "./x", "a/./b",
                                "a/../../b",     std::string("a\x01" "b"), std::string("tab\there")};
  const std::string before = FolderFingerprint(game);
  for (const std::string& path : unsafe) {
    SCOPED_TRACE(path);
    lines.clear();
    const std::string list = ListFor(Version2()) + digest + " 1 " + path + "\n";
    ReleaseInfo release = Publish(Version2(), list);
    EXPECT_EQ(RunUpdate(task, Config(), release, nullptr), kDamaged);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("update: update-files.txt: line 8: unsafe path"), std::string::npos) << lines.back();
    EXPECT_EQ(FolderFingerprint(game), before);
  }
  // Where ../escape.txt would land from the game folder; the fingerprint covers only the folder
  // itself.
  EXPECT_FALSE(Exists(dir / "escape.txt"));
}

TEST_F(RunUpdateTest, AProtectedPathIsNeitherInstalledOverNorRetired) {
  // The old list named a protected file too; the new one lists one in another letter case.
  WriteFile(game + "/settings/shipped.toml", "as shipped");
  WriteFile(game + "/update-files.txt",
            ReadFile(game + "/update-files.txt") + ListFor({{"settings/shipped.toml", "as shipped"}}));
  FileTable files = Version2();
  files.push_back({"Settings/User.toml", "the release's"});
  ReleaseInfo release = Publish(files);
  EXPECT_EQ(RunUpdate(task, Config(), release, nullptr), "");
  EXPECT_EQ(ReadFile(game + "/settings/user.toml"), "mine");
  EXPECT_EQ(ReadFile(game + "/settings/shipped.toml"), "as shipped");
  // On a file system that respects case, installing Settings/User.toml would create a second
  // folder beside settings and leave user.toml intact, so the check on that file alone would not
  // catch it.
  EXPECT_FALSE(Exists(game + "/Settings"));
}

TEST_F(RunUpdateTest, AReleaseWithoutAListInstallsEverySafeUnprotectedFileAndRetiresNothing) {
  FileTable files = Version2();
  files.push_back({"settings/user.toml", "the release's"});
  ReleaseInfo release = Publish(files, std::nullopt);
  UpdateReport report;
  EXPECT_EQ(RunUpdate(task, Config(), release, &report), "");
  // All five files count here, including common.bin, which has not changed: without a list there
  // is nothing to skip it by. The protected user.toml is left out, and there is no list to
  // install.
  EXPECT_EQ(report.files_installed, 5);
  EXPECT_EQ(report.files_retired, 0);
  for (const auto& [path, bytes] : Version2()) EXPECT_EQ(ReadFile(game + "/" + path), bytes) << path;
  EXPECT_EQ(ReadFile(game + "/settings/user.toml"), "mine");
  EXPECT_TRUE(Exists(game + "/dropped.txt"));
  EXPECT_TRUE(Contains(lines, "update: version 2.0.0 has no update-files.txt: 5 files"));
}

TEST_F(RunUpdateTest, AFileInUseUndoesTheUpdateAndNamesTheFile) {
  // Where data/level1.bin must step aside a folder holding a file stands, as a file held open would on the
  // target system.
  WriteFile(game + "/data/level1.bin.old/held.txt", "held");
  const std::string before = FolderFingerprint(game);
  ReleaseInfo release = Publish(Version2());
  UpdateReport report;
  EXPECT_EQ(RunUpdate(task, Config(), release, &report),
            "data/level1.bin is in use by another program, so the update was undone and nothing was changed. "
            "Close that program and try again.");
  EXPECT_FALSE(report.installed);
  EXPECT_EQ(FolderFingerprint(game), before);
  EXPECT_FALSE(Exists(staging + "/files"));
}

TEST_F(RunUpdateTest, AFullDiskLeavesTheFolderAsItWas) {
  game = dir / "small-disk";
  // Only the game folder is on the small disk; staging stays outside. The 256 KiB movie can
  // therefore be downloaded and unpacked, and space runs out only during the install, on a 128 KiB
  // disk.
  test::ScopedTmpfs disk(game, 128 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here";
  // SetUp filled the usual game folder, so version 1 has to be installed again on the new disk.
  InstallVersion1(game);
  const std::string before = FolderFingerprint(game);
  FileTable files = Version2();
  files.push_back({"movie.bin", test::RandomBytes(256 * 1024, 5)});
  ReleaseInfo release = Publish(files);
  EXPECT_EQ(RunUpdate(task, Config(), release, nullptr), kCannotWrite);
  EXPECT_EQ(FolderFingerprint(game), before);
  EXPECT_TRUE(test::SideFiles(game).empty());
  // The name ending in .new shows that the failed write went to a side file and not to the final
  // name; SideFiles checks that it was cleaned up.
  EXPECT_TRUE(Contains(lines, "update: install: could not write movie.bin.new: No space left on device"));
}

// A folder of the game moved away and replaced by a link: the update names it, every time, instead of failing
// its download's check.
TEST_F(RunUpdateTest, AFolderReplacedByALinkIsNamedAsTheCause) {
  const std::string moved = dir / "moved-data";
  fs::rename(game + "/data", moved);
  fs::create_directory_symlink(moved, game + "/data");
  const std::string before = FolderFingerprint(game);
  const std::string moved_before = FolderFingerprint(moved);
  ReleaseInfo release = Publish(Version2());
  // The second attempt starts with whatever the first left in staging and must still give the same
  // answer.
  for (int attempt = 0; attempt < 2; ++attempt) {
    lines.clear();
    EXPECT_EQ(RunUpdate(task, Config(), release, nullptr),
              "data in the game folder is a link to another place, so nothing was changed. Put the folder itself "
              "back there and try again.");
    EXPECT_TRUE(Contains(lines, "update: install: data is a link, so data/level1.bin is not installed through it"));
  }
  EXPECT_EQ(FolderFingerprint(game), before);
  EXPECT_EQ(FolderFingerprint(moved), moved_before);
  EXPECT_TRUE(test::SideFiles(game).empty());
}

TEST_F(RunUpdateTest, ACancelBeforeTheInstallChangesNothing) {
  const std::string before = FolderFingerprint(game);
  ReleaseInfo release = Publish(Version2());
  // Set before the call, so RunUpdate must not clear the flag at its start. A cancel comes back as
  // a sentence, like any other failure.
  task.cancel.store(true);
  EXPECT_EQ(RunUpdate(task, Config(), release, nullptr), "Cancelled.");
  EXPECT_EQ(FolderFingerprint(game), before);
  EXPECT_FALSE(Exists(staging + "/files"));
}

// A staging folder in the user's temporary folder that is a link to somebody's folder is refused, and nothing
// behind the link is removed.
TEST_F(RunUpdateTest, AStagingFolderThatIsALinkIsLeftAsFound) {
  const std::string runtime = dir / "run-user";
  const std::string target = dir / "somebody-else";
  // Placed under files because that is the staging subfolder an update clears; a cleanup that
  // followed the link would delete this file.
  WriteFile(target + "/files/keep.txt", "not the launcher's");
  fs::create_directories(runtime + "/qst-launcher");
  // Limits the runtime folder to its owner, so that the link inside it remains the reason for the
  // refusal.
  fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
  fs::create_directory_symlink(target, runtime + "/qst-launcher/qst_update_port");
  ScopedEnv runtime_dir("XDG_RUNTIME_DIR", runtime.c_str());

  UpdaterConfig config = Config();
  // With no staging folder configured, RunUpdate has to choose one itself, which brings the
  // runtime folder and its link into play.
  config.temp_dir.clear();
  const std::string before = FolderFingerprint(game);
  EXPECT_EQ(RunUpdate(task, config, Publish(Version2()), nullptr),
            "The download folder is not safe to use, so nothing was changed.");
  EXPECT_EQ(ReadFile(target + "/files/keep.txt"), "not the launcher's");
  EXPECT_EQ(FolderFingerprint(game), before);
}

TEST(InstallResultMessage, GivesOneSentencePerOutcome) {
  struct Case {
    int code;
    const char* path;
    std::string expected;
  };
  const Case cases[] = {
      {kInstalled, "", ""},
      {kInstallMissingFile, "a.bin", kFailedCheck},
      {kInstallWriteFailed, "a.bin", kCannotWrite},
      {kInstallMoveFailed, "data/a.bin",
       "data/a.bin is in use by another program, so the update was undone and nothing was changed. Close that "
       "program and try again."},
      {kInstallThroughLink, "data",
       "data in the game folder is a link to another place, so nothing was changed. Put the folder itself back "
       "there and try again."},
      {7, "a.bin", kCannotWrite},
  };
  // The sentence names the path only for a failed move or a link; the other outcomes ignore it.
  // The bare code 7 still gives a sentence, because an empty string would read as success.
  for (const Case& c : cases) EXPECT_EQ(InstallResultMessage(InstallResult{c.code, c.path}), c.expected) << c.code;
}

TEST(ProtectedPaths, AddsTheStagingFolderAndStateFileWhenTheyLieInsideTheFolder) {
  TempDir dir;
  UpdaterConfig config;
  config.game_folder = dir / "base";
  config.protected_paths = {"games", "Save-Backups", "cache", "tsk.txt"};
  config.temp_dir = dir / "base/cache/downloads/tsk";
  config.state_file = dir / "base/update-state.txt";
  // Entries come out in lower case and relative to the game folder, so
  // dir/base/cache/downloads/tsk becomes cache/downloads/tsk. It is added although cache already
  // covers it. None of these folders is created, so the result must not depend on their existing.
  EXPECT_EQ(ProtectedPaths(config), (std::vector<std::string>{"games", "save-backups", "cache", "tsk.txt",
                                                              "cache/downloads/tsk", "update-state.txt"}));
  config.temp_dir = dir / "elsewhere";
  config.state_file = dir / "state.txt";
  EXPECT_EQ(ProtectedPaths(config), (std::vector<std::string>{"games", "save-backups", "cache", "tsk.txt"}));
}

TEST(LogTo, HandsEachLineToTheHookBehindThePrefix) {
  std::vector<std::string> lines;
  UpdaterConfig config;
  config.log = [&](const std::string& line) { lines.push_back(line); };
  InstallLog log = LogTo(config);
  config.log = nullptr;  // the callable keeps its own hook
  log("install: 3 files installed");
  EXPECT_EQ(lines, (std::vector<std::string>{"update: install: 3 files installed"}));
  LogTo(UpdaterConfig{})("nowhere");  // no hook: nothing happens
}

// Serves one program file with no archive or file list. Config stays the same as in the archive
// tests, so the release details are what lead RunUpdate to replace the AppImage.
class AppImageTest : public RunUpdateTest {
 protected:
  ReleaseInfo PublishAppImage(const std::string& body) {
    const std::string publish = dir / "publish";
    WriteFile(publish + "/Port.AppImage", body);
    const std::string sums = test::Sha256SumsOf(publish, {"Port.AppImage"}, true);
    server->SetRoutes({Route::Body("/dl/SHA256SUMS.txt", sums), Route::Body("/dl/Port.AppImage", body)});
    ReleaseInfo release;
    release.version = "2.0.0";
    release.asset_name = "Port.AppImage";
    release.download_url = server->Url("/dl/Port.AppImage");
    release.sha256sums_url = server->Url("/dl/SHA256SUMS.txt");
    release.size = body.size();
    return release;
  }
};

TEST_F(AppImageTest, ReplacesTheRunningAppImage) {
  const std::string target = dir / "Port.AppImage";
  // The literal is split because E is a hex digit and would otherwise be read as part of the \x7f
  // escape.
  WriteFile(target, "\x7f" "ELF old");
  ScopedEnv env("APPIMAGE", target.c_str());
  UpdateReport report;
  EXPECT_EQ(RunUpdate(task, Config(), PublishAppImage("\x7f" "ELF new build"), &report), "");
  EXPECT_EQ(ReadFile(target), "\x7f" "ELF new build");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  // Downloaded bytes carry no execute permission of their own, so the update has to leave the new
  // file runnable or the restart would fail.
  EXPECT_NE(st.st_mode & S_IXUSR, 0u);
  EXPECT_FALSE(Exists(target + ".new"));
  EXPECT_TRUE(report.installed);
  EXPECT_EQ(report.files_installed, 1);
  EXPECT_EQ(report.message, "Version 2.0.0 is installed. Restart to use it.");
}

TEST_F(AppImageTest, RefusesWithoutAnAppImageOrWithABodyThatIsNoProgram) {
  const std::string target = dir / "Port.AppImage";
  WriteFile(target, "\x7f" "ELF old");
  {
    // The block ends this override before the next one starts, so the two changes to APPIMAGE do
    // not overlap.
    ScopedEnv env("APPIMAGE", nullptr);
    EXPECT_EQ(RunUpdate(task, Config(), PublishAppImage("\x7f" "ELF new"), nullptr),
              "This copy is not running as an AppImage, so it cannot update itself. Download the new version from "
              "the release page.");
  }
  ScopedEnv env("APPIMAGE", target.c_str());
  // The checksums are made from this same body, so the download itself matches; the refusal comes
  // from the content, which does not start like a program.
  EXPECT_EQ(RunUpdate(task, Config(), PublishAppImage("<html>not a program</html>"), nullptr), kFailedCheck);
  EXPECT_EQ(ReadFile(target), "\x7f" "ELF old");
  EXPECT_FALSE(Exists(target + ".new"));
}

}  // namespace
}  // namespace qst
