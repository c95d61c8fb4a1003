// The search for disc images on trees built here, with the known folders in a home of the test's own and one
// folder standing in for the fixed drives: which images it finds and for which games, where it looks and where
// not, each image once, never the launcher's own installs, its starts and runs again, and its stop.
#include "install/disc_image_search.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/file_helpers.h"
#include "core/install_layout.h"
#include "install/pc_search_fixture.h"
#include "install/psx_disc_cue.h"
#include "support/psx_disc_builder.h"
#include "support/temp_dir.h"
#include "support/xbox_game_copy.h"
#include "support/xbox_test_record.h"
#include "support/xdvdfs_image_builder.h"
#include "update/scoped_env.h"

namespace qst::hub {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::WriteFile;

constexpr const char* kUsaSerial = "QRSU-00417";     // the shipped record's USA disc
constexpr const char* kEuropeSerial = "QRSE-00652";  // and its European one
constexpr const char* kOtherSerial = "QRSX-90001";   // no game's

// A cue sheet and its raw image, "<name>.cue" and "<name>.bin", in `folder`; the sheet's path.
std::string WriteCue(const std::string& folder, const std::string& name, const std::string& serial) {
  test::PsxDiscSpec spec;
  spec.serial = serial;
  spec.image_name = name + ".bin";
  spec.cue_name = name + ".cue";
  return test::WritePsxDisc(folder, spec).cue_path;
}

// An Xbox 360 disc image whose default.xex names the title id.
void WriteIso(const std::string& path, std::uint32_t title_id) {
  test::WriteXboxDiscCopy(path, {{"default.xex", test::XexWithTitleId(title_id)}});
}

std::vector<std::string> PathsOf(const std::vector<DiscSearchResult>& results) {
  std::vector<std::string> paths;
  for (const DiscSearchResult& result : results) paths.push_back(result.path);
  return paths;
}

class DiscImageSearchTest : public test::PcSearchTest {
 protected:
  void Search() {
    search_.StartOnce();
    ASSERT_TRUE(Ends(search_));
  }

  DiscImageSearch search_;
};

TEST_F(DiscImageSearchTest, CueSheetsOfThePlayStationGameToTheSecondFolderLevel) {
  GetHubConfig() = MakeHubConfig();
  const std::string desktop = WriteCue(Home("Desktop"), "Tobble (USA)", kUsaSerial);
  const std::string videos = WriteCue(Home("Videos"), "Tobble (Europe)", kEuropeSerial);
  const std::string deep = WriteCue(Drive("a/b"), "Tobble Deep", kUsaSerial);
  WriteCue(Drive("a/b/c"), "Tobble Too Deep", kUsaSerial);
  WriteCue(Drive("AppData/discs"), "Tobble Skipped", kUsaSerial);
  WriteCue(Drive("other"), "Another Game", kOtherSerial);
  WriteFile(Drive("broken/Broken.cue"), "FILE \"missing.bin\" BINARY\n");
  // A PlayStation disc stored as a lone image is never offered: an ".iso" is only matched with Xbox 360 games.
  test::PsxDiscSpec lone;
  lone.serial = kUsaSerial;
  lone.layout = test::SectorLayout::kPlain2048;
  lone.image_name = "Tobble.iso";
  lone.cue_name = "";
  test::WritePsxDisc(Drive("lone"), lone);

  Search();
  const std::vector<DiscSearchResult> found = search_.Matches(Games()[0]);
  // The known folders first, in their order, then the drives.
  ASSERT_EQ(PathsOf(found), (std::vector<std::string>{desktop, videos, deep}));
  EXPECT_EQ(found[0].serial, kUsaSerial);
  EXPECT_EQ(found[1].serial, kEuropeSerial);
  for (const DiscSearchResult& result : found) {
    EXPECT_EQ(result.title_id, 0u);
    // The tracks' size, not the sheet's.
    EXPECT_EQ(result.size, DiscImageSize(result.path));
    EXPECT_EQ(result.size, static_cast<std::uint64_t>(FileSize(fs::path(result.path).replace_extension(".bin"))));
  }
  EXPECT_EQ(PathsOf(search_.results), PathsOf(found));
}

TEST_F(DiscImageSearchTest, AnXboxOnlyCatalogueReadsImagesAndLeavesCueSheets) {
  GetHubConfig() = test::MakeXboxTestHubConfig();
  const std::string image = Home("Downloads/Harrowmere.iso");
  WriteIso(image, test::kXboxTestDiscTitleId);
  WriteIso(Home("Downloads/Elsewhere.iso"), 0x0BADF00D);
  WriteFile(Home("Downloads/Noise.iso"), test::RandomBytes(70000, 3));
  WriteCue(Home("Desktop"), "Tobble (USA)", kUsaSerial);

  Search();
  ASSERT_EQ(search_.results.size(), 1u);
  const DiscSearchResult& result = search_.results[0];
  EXPECT_EQ(result.path, image);
  EXPECT_EQ(result.title_id, test::kXboxTestDiscTitleId);
  EXPECT_EQ(result.serial, "");
  EXPECT_EQ(result.size, static_cast<std::uint64_t>(FileSize(image)));
  EXPECT_EQ(PathsOf(search_.Matches(Games()[test::kXboxTestDiscGame])), (std::vector<std::string>{image}));
  EXPECT_TRUE(search_.Matches(Games()[test::kXboxTestPackageGame]).empty());
}

TEST_F(DiscImageSearchTest, AnImageForEveryXboxGameOfItsTitleIdAndASheetForTheFirstGameOfItsSerial) {
  HubConfig record = test::MakeXboxTestHubConfig();
  const GameInfo xbox = record.games[test::kXboxTestDiscGame];
  const GameInfo playstation = MakeHubConfig().games[0];
  // Two Xbox 360 games of one title id, and two PlayStation games that list the same disc.
  record.games = {xbox, playstation, xbox, playstation};
  GetHubConfig() = record;
  const std::string image = Drive("Harrowmere.iso");
  WriteIso(image, test::kXboxTestDiscTitleId);
  const std::string cue = WriteCue(Drive("psx"), "Tobble (USA)", kUsaSerial);

  Search();
  ASSERT_EQ(search_.results.size(), 3u);
  std::size_t images = 0;
  std::size_t sheets = 0;
  for (const DiscSearchResult& result : search_.results) {
    images += result.path == image && result.title_id == test::kXboxTestDiscTitleId;
    sheets += result.path == cue && result.serial == kUsaSerial;
  }
  EXPECT_EQ(images, 2u);
  EXPECT_EQ(sheets, 1u);
}

TEST_F(DiscImageSearchTest, AFolderInsideTwoRootsGivesEachImageOnce) {
  HubConfig record = test::MakeXboxTestHubConfig();
  record.games.push_back(MakeHubConfig().games[0]);
  GetHubConfig() = record;
  // The Documents folder lies on the drive, within its reach.
  WriteFile(Home(".config/user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\"" + Drive("Documents") + "\"\n");
  const std::string image = Drive("Documents/Harrowmere.iso");
  WriteIso(image, test::kXboxTestDiscTitleId);
  const std::string cue = WriteCue(Drive("Documents/discs"), "Tobble (USA)", kUsaSerial);

  Search();
  std::vector<std::string> paths = PathsOf(search_.results);
  std::sort(paths.begin(), paths.end());  // in the order of the folder's listing
  EXPECT_EQ(paths, (std::vector<std::string>{image, cue}));
}

TEST_F(DiscImageSearchTest, TheLaunchersOwnInstallsAreNeverOffered) {
  GetHubConfig() = MakeHubConfig();
  // Another game folder of the launcher's, as an install of the PlayStation game leaves it.
  const std::string installed = GameDir(Games()[0]) + "_search_" + std::to_string(::getpid());
  WriteCue(installed + "/game", "Tobble (USA)", kUsaSerial);
  const std::string elsewhere = WriteCue(Drive("copies"), "Tobble (USA)", kUsaSerial);
  const test::ScopedEnv drives(plat::kFixedDrivesVariable, (BaseDir() + "/games:" + drive_.path()).c_str());

  Search();
  fs::remove_all(installed);
  EXPECT_EQ(PathsOf(search_.results), (std::vector<std::string>{elsewhere}));
}

TEST_F(DiscImageSearchTest, StartsOnceAndRunsAgainOnlyOnceEnded) {
  GetHubConfig() = MakeHubConfig();
  const std::string first = WriteCue(Home("Desktop"), "First", kUsaSerial);
  Search();
  ASSERT_EQ(PathsOf(search_.results), (std::vector<std::string>{first}));

  // A finished search is not started again by StartOnce.
  const std::string second = WriteCue(Drive("new"), "Second", kUsaSerial);
  search_.StartOnce();
  EXPECT_FALSE(search_.scanning.load());
  EXPECT_EQ(PathsOf(search_.results), (std::vector<std::string>{first}));

  // Run again, held at its first entry: what the last run found stays shown, and neither start does anything.
  std::promise<void> reached;
  std::promise<void> go_on;
  std::shared_future<void> going_on = go_on.get_future().share();
  std::atomic<int> entries{0};
  search_.on_entry = [&] {
    if (entries++ == 0) {
      reached.set_value();
      going_on.wait();
    }
  };
  search_.Restart();
  reached.get_future().wait();
  const std::thread::id running = search_.thread.get_id();
  search_.Restart();
  search_.StartOnce();
  EXPECT_EQ(search_.thread.get_id(), running);
  EXPECT_TRUE(search_.scanning.load());
  EXPECT_FALSE(search_.done.load());
  EXPECT_EQ(PathsOf(search_.Matches(Games()[0])), (std::vector<std::string>{first}));
  go_on.set_value();
  ASSERT_TRUE(Ends(search_));
  EXPECT_EQ(PathsOf(search_.results), (std::vector<std::string>{first, second}));
}

TEST_F(DiscImageSearchTest, DestroyedMidWalkItStopsAtItsNextEntry) {
  GetHubConfig() = MakeHubConfig();
  for (int i = 0; i < 100; ++i) {
    for (int f = 0; f < 5; ++f) WriteFile(Drive("f" + std::to_string(i) + "/file" + std::to_string(f)), "");
  }
  auto search = std::make_unique<DiscImageSearch>();
  std::promise<void> reached;
  std::atomic<int> entries{0};
  std::atomic<bool>& cancel = search->cancel;
  // The 50th entry waits for the cancel (bounded, so that a search that never gets it still ends).
  search->on_entry = [&] {
    if (++entries != 50) return;
    reached.set_value();
    for (int i = 0; i < 60000 && !cancel.load(); ++i) std::this_thread::sleep_for(1ms);
  };
  search->StartOnce();
  reached.get_future().wait();
  std::future<void> destroyed = std::async(std::launch::async, [&] { search.reset(); });
  EXPECT_EQ(destroyed.wait_for(1s), std::future_status::ready);
  destroyed.wait();
  EXPECT_EQ(entries.load(), 50);
}

}  // namespace
}  // namespace qst::hub
