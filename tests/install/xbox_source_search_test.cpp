// The search for extracted Xbox 360 games and packages on trees built here, with the known folders in a home of
// the test's own and one folder standing in for the fixed drives.
#include "install/xbox_source_search.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/file_helpers.h"
#include "core/install_layout.h"
#include "install/pc_search_fixture.h"
#include "support/temp_dir.h"
#include "support/xbox_game_copy.h"
#include "support/xbox_test_record.h"
#include "support/xdvdfs_image_builder.h"
#include "update/scoped_env.h"

namespace qst::hub {
namespace {

namespace fs = std::filesystem;
using test::kXboxTestDiscTitleId;
using test::kXboxTestPackageTitleId;
using test::WriteFile;

// A folder the game was extracted to: its default.xex names the title id.
void WriteExtracted(const std::string& folder, std::uint32_t title_id) {
  WriteFile(folder + "/default.xex", test::XexWithTitleId(title_id));
  WriteFile(folder + "/media/level.arc", "level");
}

void WritePackage(const std::string& path, std::uint32_t title_id) {
  test::WriteXboxPackageCopy(path, title_id, {{"default.xex", test::XexWithTitleId(title_id)}});
}

struct Found {
  std::string path;
  bool is_folder;
  bool operator==(const Found& other) const { return path == other.path && is_folder == other.is_folder; }
};

std::vector<Found> FoundOf(const std::vector<XboxSearchResult>& results) {
  std::vector<Found> found;
  for (const XboxSearchResult& result : results) found.push_back(Found{result.path, result.is_folder});
  return found;
}

void PrintTo(const Found& found, std::ostream* out) { *out << found.path << (found.is_folder ? " (folder)" : ""); }

class XboxSourceSearchTest : public test::PcSearchTest {
 protected:
  void SetUp() override {
    PcSearchTest::SetUp();
    GetHubConfig() = test::MakeXboxTestHubConfig();
  }

  void Search() {
    search_.StartOnce();
    ASSERT_TRUE(Ends(search_));
  }

  XboxSourceSearch search_;
};

TEST_F(XboxSourceSearchTest, FoldersAndPackagesToTheFourthFolderLevel) {
  // With a PlayStation game in the catalogue, whose Xbox 360 title id is 0: a copy that names no title id (the
  // broken default.xex below) belongs to no game, not to that one.
  GetHubConfig().games.push_back(MakeHubConfig().games[0]);
  ASSERT_EQ(Games().back().xbox_title_id, 0u);
  const std::string desktop = Home("Desktop/Harrowmere Sprint");
  WriteExtracted(desktop, kXboxTestPackageTitleId);
  // Not one of this search's known folders.
  WriteExtracted(Home("Videos/Harrowmere Sprint"), kXboxTestPackageTitleId);
  const std::string deep = Drive("a/b/c/Sprint");
  WriteExtracted(deep, kXboxTestPackageTitleId);
  WriteExtracted(Drive("a/b/c/d/Sprint"), kXboxTestPackageTitleId);
  // A console's storage copied over: the package four folders down, in a folder of upper-case name.
  const std::string package = Drive("Content/0000000000000000/515807E2/000D0000/5A8F03C1D2E4B6A7");
  WritePackage(package, kXboxTestPackageTitleId);
  // A file with an extension in that folder, a package outside such a folder, and one another title's.
  WritePackage(Drive("Content/0000000000000000/515807E2/000D0000/copy.bin"), kXboxTestPackageTitleId);
  WritePackage(Drive("Packages/5A8F03C1D2E4B6A7"), kXboxTestPackageTitleId);
  WritePackage(Drive("More/000D0000/0123"), 0x0BADF00D);
  WriteExtracted(Drive("AppData/Sprint"), kXboxTestPackageTitleId);
  WriteExtracted(Drive(".hidden/Sprint"), kXboxTestPackageTitleId);
  WriteFile(Drive("Broken/default.xex"), "XEX2");
  const std::string disc_game = Drive("Harrowmere");
  WriteExtracted(disc_game, kXboxTestDiscTitleId);

  Search();
  const std::vector<XboxSearchResult> sprint = search_.Matches(kXboxTestPackageTitleId);
  ASSERT_EQ(sprint.size(), 3u);
  EXPECT_EQ(sprint[0].path, desktop);
  // The drive's finds come in the order of its folders' listing.
  const std::vector<Found> drive_finds = FoundOf({sprint.begin() + 1, sprint.end()});
  const std::vector<Found> in_order{{deep, true}, {package, false}};
  const std::vector<Found> other_order{{package, false}, {deep, true}};
  EXPECT_TRUE(drive_finds == in_order || drive_finds == other_order) << ::testing::PrintToString(drive_finds);
  for (const XboxSearchResult& result : sprint) {
    EXPECT_EQ(result.title_id, kXboxTestPackageTitleId);
    // Of default.xex itself for a folder, of the package file otherwise.
    EXPECT_EQ(result.size, static_cast<std::uint64_t>(FileSize(result.is_folder ? result.path + "/default.xex"
                                                                                 : result.path)));
  }
  EXPECT_EQ(FoundOf(search_.Matches(kXboxTestDiscTitleId)), (std::vector<Found>{{disc_game, true}}));
  EXPECT_TRUE(search_.Matches(0).empty());
  EXPECT_EQ(search_.results.size(), 4u);
}

TEST_F(XboxSourceSearchTest, AFolderInsideTwoRootsGivesEachCopyOnce) {
  WriteFile(Home(".config/user-dirs.dirs"), "XDG_DOWNLOAD_DIR=\"" + Drive("Downloads") + "\"\n");
  const std::string folder = Drive("Downloads/Sprint");
  WriteExtracted(folder, kXboxTestPackageTitleId);
  const std::string package = Drive("Downloads/000D0000/5A8F03C1D2E4B6A7");
  WritePackage(package, kXboxTestPackageTitleId);

  Search();
  const std::vector<Found> found = FoundOf(search_.results);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_NE(std::find(found.begin(), found.end(), Found{folder, true}), found.end());
  EXPECT_NE(std::find(found.begin(), found.end(), Found{package, false}), found.end());
}

TEST_F(XboxSourceSearchTest, TheLaunchersOwnInstallsAreNeverOffered) {
  // A game folder of the launcher's holding an extracted copy, as a folder install leaves it.
  const std::string installed = BaseDir() + "/games/xbox_search_" + std::to_string(::getpid());
  WriteExtracted(installed + "/game", kXboxTestPackageTitleId);
  WritePackage(installed + "/000D0000/5A8F03C1D2E4B6A7", kXboxTestPackageTitleId);
  const std::string elsewhere = Drive("Sprint");
  WriteExtracted(elsewhere, kXboxTestPackageTitleId);
  const test::ScopedEnv drives(plat::kFixedDrivesVariable, (BaseDir() + "/games:" + drive_.path()).c_str());

  Search();
  fs::remove_all(installed);
  EXPECT_EQ(FoundOf(search_.results), (std::vector<Found>{{elsewhere, true}}));
}

}  // namespace
}  // namespace qst::hub
