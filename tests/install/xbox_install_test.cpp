// The Xbox 360 install jobs on the test record's two games: each kind of copy installed from fixtures made here,
// the copies of other games refused by name or title id, and every failure and cancel leaving the previous data
// exactly as it was.
#include "install/xbox_install.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <system_error>
#include <thread>

#include "core/hub_config.h"
#include "core/install_layout.h"
#include "core/task.h"
#include "support/extracted_tree.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"
#include "support/xbox_game_copy.h"
#include "support/xbox_test_record.h"
#include "support/xdvdfs_image_builder.h"

namespace qst::hub {
namespace {

namespace fs = std::filesystem;
using test::FileTable;
using test::kXboxTestDiscGame;
using test::kXboxTestDiscTitleId;
using test::kXboxTestPackageGame;
using test::kXboxTestPackageTitleId;
using test::ReadTree;
using test::TempDir;
using test::WriteFile;

// Has no extension. That matters for kFolderHoldingPackage, since a search through a folder passes
// over package files that have one.
constexpr const char* kPackageName = "8A3F61C2E0D94B7A15C6F0E2D8B7A4193C5E6F70";

// Turns the ordered list into a map, so that it compares equal to what ReadTree gives whatever
// order the files were listed in. A path listed twice would keep just its first entry.
std::map<std::string, std::string> TreeOf(const FileTable& files) {
  return std::map<std::string, std::string>(files.begin(), files.end());
}

// One way a user has their copy: written under `folder`, it gives the path they choose.
struct CopyKind {
  const char* label;
  int game;
  bool disc;  // installed by the disc job; otherwise by the package job
  std::function<std::string(const std::string& folder, std::uint32_t title_id, const FileTable& files)> write;
};

// The title id goes unused because default.xex in `files` already carries it. The image is named
// after Harrowmere whatever it holds, so a refusal cannot come from the file name.
std::string WriteDisc(const std::string& folder, std::uint32_t, const FileTable& files) {
  const std::string image = folder + "/Harrowmere (USA).iso";
  test::WriteXboxDiscCopy(image, files);
  return image;
}

// The 515807E2 folder stays the same whatever the title id; the id under test goes into the
// package itself. A job that went by the folder name would accept the wrong game in the refusal
// cases.
std::string WritePackage(const std::string& folder, std::uint32_t title_id, const FileTable& files) {
  const std::string package = folder + "/Content/0000000000000000/515807E2/000D0000/" + kPackageName;
  test::WriteXboxPackageCopy(package, title_id, files);
  return package;
}

std::string WriteExtracted(const std::string& folder, std::uint32_t, const FileTable& files) {
  test::WriteXboxFolderCopy(folder + "/Harrowmere Sprint", files);
  return folder + "/Harrowmere Sprint";
}

const CopyKind kDisc{"disc image", kXboxTestDiscGame, true, WriteDisc};
const CopyKind kPackage{"package file", kXboxTestPackageGame, false, WritePackage};
// Returns the top folder and not the package, so the job has to find the file four folders further
// down by itself.
const CopyKind kFolderHoldingPackage{
    "folder holding the package", kXboxTestPackageGame, false,
    [](const std::string& folder, std::uint32_t title_id, const FileTable& files) {
      WritePackage(folder, title_id, files);
      return folder;
    }};
const CopyKind kExtracted{"extracted folder", kXboxTestPackageGame, false, WriteExtracted};
const CopyKind kDefaultXex{"default.xex of the extracted folder", kXboxTestPackageGame, false,
                           [](const std::string& folder, std::uint32_t title_id, const FileTable& files) {
                             return WriteExtracted(folder, title_id, files) + "/default.xex";
                           }};

// Puts the test record in the global hub config and an earlier install in a temporary folder. A
// test writes a copy, hands its path to Run, then compares the data folder with the copy's files
// or with before_. One Task serves all runs of a test, so a loop that cares about its cancel flag
// or counters has to set them on each pass.
class XboxInstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GetHubConfig() = test::MakeXboxTestHubConfig();
    destination_ = out_ / "games/harrowmere/game";
    WritePreviousData();
  }
  // The config is global to the process, so later tests would see the test games if this did not
  // put the usual ones back.
  void TearDown() override { GetHubConfig() = MakeHubConfig(); }

  // An earlier install, which every failure must leave exactly as it is.
  void WritePreviousData() {
    std::error_code ec;
    fs::remove_all(destination_, ec);
    WriteFile(destination_ + "/default.xex", test::XexWithTitleId(kXboxTestDiscTitleId));
    // If an install only wrote over the old folder, this file would survive and the whole-tree
    // comparison after a good install would fail.
    WriteFile(destination_ + "/old/only-here.arc", test::RandomBytes(3000, 3));
    before_ = ReadTree(destination_);
  }

  std::uint32_t TitleIdOf(const CopyKind& kind) const { return Games()[kind.game].xbox_title_id; }
  FileTable FilesOf(const CopyKind& kind) const { return test::XboxGameFiles(TitleIdOf(kind)); }

  // Builds the job from the game's row, then points it at the temporary folder, so that the real
  // data folder is not the target. Returns the job's message, which is empty on success.
  std::string Run(const CopyKind& kind, const std::string& path) {
    XboxInstallJob job = MakeXboxInstallJob(Games()[kind.game], path);
    job.destination = destination_;
    return kind.disc ? RunDiscInstall(task_, job) : RunPackageInstall(task_, job);
  }

  // Also looks for the two folders an install works with beside the data, .part for staging and
  // .old for the data set aside: a failed job must clear both away as well as keep the data.
  void ExpectPreviousDataKept() {
    EXPECT_EQ(ReadTree(destination_), before_);
    EXPECT_FALSE(test::Exists(destination_ + ".part"));
    EXPECT_FALSE(test::Exists(destination_ + ".old"));
  }

  TempDir source_;
  TempDir out_;
  std::string destination_;
  std::map<std::string, std::string> before_;
  Task task_;
};

TEST_F(XboxInstallTest, JobsCopyTheGamesRow) {
  const GameInfo& game = Games()[kXboxTestPackageGame];
  const XboxInstallJob job = MakeXboxInstallJob(game, "/media/copy");
  EXPECT_EQ(job.path, "/media/copy");
  EXPECT_EQ(job.destination, GameDataDir(game));
  EXPECT_EQ(job.title_id, kXboxTestPackageTitleId);
  EXPECT_EQ(job.name, "Harrowmere Sprint");
}

TEST_F(XboxInstallTest, EachKindOfCopyReplacesThePreviousData) {
  const std::pair<CopyKind, const char*> cases[] = {
      {kDisc, "Copying the game's files from your disc image. This takes a few minutes."},
      {kPackage, "Copying the game's files from your package. This takes a minute or two."},
      {kFolderHoldingPackage, "Copying the game's files from your package. This takes a minute or two."},
      {kExtracted, "Copying the game's files from your package. This takes a minute or two."},
      {kDefaultXex, "Copying the game's files from your package. This takes a minute or two."},
  };
  for (const auto& [kind, status] : cases) {
    SCOPED_TRACE(kind.label);
    WritePreviousData();
    // What an earlier run left behind beside the data folder goes.
    WriteFile(destination_ + ".part/stale.bin", "stale");
    WriteFile(destination_ + ".old/stale.bin", "stale");
    TempDir copy;
    const FileTable files = FilesOf(kind);
    const std::string path = kind.write(copy.path(), TitleIdOf(kind), files);

    EXPECT_EQ(Run(kind, path), "");
    EXPECT_EQ(ReadTree(destination_), TreeOf(files));
    EXPECT_FALSE(test::Exists(destination_ + ".part"));
    EXPECT_FALSE(test::Exists(destination_ + ".old"));
    EXPECT_EQ(task_.Status(), status);
    // Without this the next check would pass with both counters at 0.
    EXPECT_GT(task_.total.load(), 0);
    EXPECT_EQ(task_.done.load(), task_.total.load());
  }
}

TEST_F(XboxInstallTest, OtherCopiesAreRefusedByNameOrTitleId) {
  constexpr std::uint32_t kUnknown = 0x0BADF00D;
  WriteFile(source_ / "notes.txt", "not a game");
  fs::create_directories(source_ / "empty");
  struct Case {
    const char* label;
    CopyKind kind;
    std::uint32_t copy_title_id;  // 0: no copy is written, `path` is used as it is
    std::string path;
    std::string expected;
  };
  // `kind` sets the game the job wants and `copy_title_id` the game the copy really holds. In the
  // first case the disc job wants Harrowmere but the image carries Sprint's title id, so the
  // answer names both games.
  const Case cases[] = {
      {"the other game's disc", kDisc, kXboxTestPackageTitleId, "",
       "That file is the Xbox 360 disc of Harrowmere Sprint, not Harrowmere. Choose the Harrowmere disc image."},
      {"an unknown game's disc", kDisc, kUnknown, "",
       "That file is an Xbox 360 disc of another game (title ID 0BADF00D), not Harrowmere. Choose the Harrowmere "
       "disc image."},
      {"not a disc image", kDisc, 0, source_ / "notes.txt",
       "That file is not an Xbox 360 disc image. Choose the .iso file you made from your Harrowmere disc."},
      {"the other game's package", kPackage, kXboxTestDiscTitleId, "",
       "That is Harrowmere, not Harrowmere Sprint. Choose your Harrowmere Sprint package."},
      {"an unknown game's package", kPackage, kUnknown, "",
       "That is another game (title ID 0BADF00D), not Harrowmere Sprint. Choose your Harrowmere Sprint package."},
      {"the other game extracted", kExtracted, kXboxTestDiscTitleId, "",
       "That is Harrowmere, not Harrowmere Sprint. Choose your Harrowmere Sprint package."},
      {"a folder with nothing usable", kPackage, 0, source_ / "empty",
       "No Xbox 360 game package was found there. Choose the Harrowmere Sprint package file (in its 000D0000 "
       "folder), the folder holding it, or a folder it was extracted to."},
      {"a path that is not there", kPackage, 0, source_ / "missing",
       "No Xbox 360 game package was found there. Choose the Harrowmere Sprint package file (in its 000D0000 "
       "folder), the folder holding it, or a folder it was extracted to."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir copy;
    const std::string path =
        c.copy_title_id ? c.kind.write(copy.path(), c.copy_title_id, test::XboxGameFiles(c.copy_title_id)) : c.path;
    EXPECT_EQ(Run(c.kind, path), c.expected);
    ExpectPreviousDataKept();
  }
}

TEST_F(XboxInstallTest, PackageWithoutDefaultXexKeepsThePreviousData) {
  FileTable files = FilesOf(kPackage);
  // Erases by position, so it needs default.xex to be first in the table. The package is still
  // written with the right title id, so it is accepted as Sprint and the gap shows only once its
  // files are read.
  files.erase(files.begin());  // default.xex
  const std::string path = kPackage.write(source_.path(), kXboxTestPackageTitleId, files);
  EXPECT_EQ(Run(kPackage, path), "The package was read, but default.xex was not in it. The package may be damaged.");
  ExpectPreviousDataKept();
}

TEST_F(XboxInstallTest, FailureMidCopyKeepsThePreviousData) {
  // The system's own text for a write past the file size limit, built at run time since the
  // wording depends on the C library.
  const std::string too_large = std::error_code(EFBIG, std::generic_category()).message();
  // The package entry is only the start of its message: what follows the colon is not fixed here,
  // so the check below compares just the length of `expected`.
  const std::pair<CopyKind, std::string> cases[] = {
      {kDisc, "Cannot write intro.bik. Is the disk full or the folder read-only?"},
      {kPackage, "The package could not be extracted: "},
      {kExtracted, "Could not copy intro.bik: " + too_large},
  };
  for (const auto& [case_kind, expected] : cases) {
    const CopyKind& kind = case_kind;  // a binding of its own, which a lambda can capture
    SCOPED_TRACE(kind.label);
    TempDir copy;
    const std::string path = kind.write(copy.path(), TitleIdOf(kind), FilesOf(kind));
    // The copy's largest file cannot be written whole: as on a disk that fills up half way.
    const std::string result = test::RunWithFileSizeLimit(1u << 20, [&] { return Run(kind, path); });
    EXPECT_EQ(result.substr(0, expected.size()), expected) << result;
    ExpectPreviousDataKept();
  }
}

TEST_F(XboxInstallTest, CancelMidCopyKeepsThePreviousData) {
  for (const CopyKind& kind : {kDisc, kPackage, kExtracted}) {
    SCOPED_TRACE(kind.label);
    // Many copy pieces, so that the cancel lands while the copy runs.
    FileTable files = FilesOf(kind);
    files.push_back({"media/movie.bik", test::RandomBytes(40u << 20, 4)});
    TempDir copy;
    const std::string path = kind.write(copy.path(), TitleIdOf(kind), files);
    // The pass before left cancel set and done above 0. Without these two resets the job could
    // stop before copying, and the canceller would not wait for progress.
    task_.cancel.store(false);
    task_.done.store(0);
    std::atomic<bool> ended{false};
    // Waits until some of the copy is done, then cancels. `ended` is the way out when Run returns
    // with done still at 0; without it the loop would spin forever and join would hang.
    std::thread canceller([this, &ended] {
      while (task_.done.load() == 0 && !ended.load()) std::this_thread::yield();
      task_.cancel.store(true);
    });
    // EXPECT and not ASSERT: an early return here would destroy a thread that is still joinable,
    // which ends the program.
    EXPECT_EQ(Run(kind, path), "Cancelled.");
    ended.store(true);
    canceller.join();
    EXPECT_LT(task_.done.load(), task_.total.load());
    ExpectPreviousDataKept();
  }
}

TEST_F(XboxInstallTest, CancelBeforeTheCopyKeepsThePreviousData) {
  for (const CopyKind& kind : {kDisc, kPackage, kExtracted}) {
    SCOPED_TRACE(kind.label);
    TempDir copy;
    const std::string path = kind.write(copy.path(), TitleIdOf(kind), FilesOf(kind));
    // Raised before the job starts, so the job must honour a flag that is already set and not
    // clear it first.
    task_.cancel.store(true);
    EXPECT_EQ(Run(kind, path), "Cancelled.");
    ExpectPreviousDataKept();
  }
}

// The launcher's own game folder chosen as the copy (it holds the staging folder): copying it into itself
// would never end.
TEST_F(XboxInstallTest, FolderHoldingTheGameFolderIsRefused) {
  destination_ = out_ / "games/harrowmere_sprint/game";
  // SetUp wrote the earlier install at the old place, so it is written again at the new one and
  // before_ is read anew.
  WritePreviousData();
  // Carries the wanted title id, so that the refusal comes from where the folder lies and not from
  // which game it holds.
  WriteFile(out_ / "games/harrowmere_sprint/default.xex", test::XexWithTitleId(kXboxTestPackageTitleId));
  EXPECT_EQ(Run(kExtracted, out_ / "games/harrowmere_sprint"),
            "The folder you chose holds the launcher's own game folder, so it cannot be copied. Choose the folder "
            "your copy of the game was extracted to.");
  ExpectPreviousDataKept();
}

// A staging folder that is a mount point cannot be renamed: the data folder, already set aside, comes back.
TEST_F(XboxInstallTest, CopyThatCannotTakeItsPlaceBringsTheOldDataBack) {
  TempDir mounted;
  fs::create_directories(destination_ + ".part");
  if (mount(mounted.path().c_str(), (destination_ + ".part").c_str(), nullptr, MS_BIND, nullptr) != 0) {
    GTEST_SKIP() << "bind mounts are not allowed here";
  }
  const std::string path = kPackage.write(source_.path(), kXboxTestPackageTitleId, FilesOf(kPackage));
  const std::string result = Run(kPackage, path);
  // The mount has to go before the checks: ExpectPreviousDataKept wants no .part folder, and a
  // mount point cannot be deleted.
  umount((destination_ + ".part").c_str());
  // Deletes a folder only if it is empty. What the job staged went into `mounted`, so the folder
  // under the mount still is.
  fs::remove(destination_ + ".part");
  EXPECT_EQ(result, "The files were copied, but the game folder could not be finished: " +
                        std::error_code(EBUSY, std::generic_category()).message());
  ExpectPreviousDataKept();
}

}  // namespace
}  // namespace qst::hub
