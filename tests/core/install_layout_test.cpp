/*
 * Tests where the hub keeps its folders and which display settings it starts a game with. The
 * folder tests build their expectations from the running program's own location or the current
 * folder, so they hold wherever the binary lies. The display tests go from PickVideoModeHeight,
 * which turns a target height into a base height and a multiplier, to ApplyDisplayDefaults, which
 * writes such a choice into a settings store. MemoryStore stands in for the file-backed store, so
 * that both the written keys and the number of saves can be compared.
 */
#include "core/install_layout.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <thread>
#include <vector>

#include "core/settings_store.h"
#include "support/scoped_home.h"
#include "support/own_game_folder.h"
#include "support/temp_dir.h"

namespace qst::hub {
namespace {

namespace fs = std::filesystem;
using test::Exists;
using test::ScopedHome;
using test::TempDir;
using test::WriteFile;

// The games psx_ and xbox_ and the folder name id_ used in the tests are inherited from the base
// fixture.
class InstallLayoutTest : public test::OwnGameFolderTest {
 protected:
  InstallLayoutTest() : OwnGameFolderTest("layout_test") {}
};

TEST_F(InstallLayoutTest, TheBaseFolderIsTheProgramsOwnFolder) {
  std::string expected = fs::read_symlink("/proc/self/exe").parent_path().string();
  // Worked out once, whichever thread asks first.
  std::vector<std::string> seen(8);
  std::vector<std::thread> threads;
  // The vector has its full size before the threads start and each thread writes its own element,
  // so no lock is needed here. The results are read after every thread has been joined.
  for (auto& s : seen) threads.emplace_back([&s] { s = BaseDir(); });
  for (auto& t : threads) t.join();
  for (const auto& s : seen) EXPECT_EQ(s, expected);
  EXPECT_EQ(ExeDirectory(), expected);

  EXPECT_EQ(CacheDir(), expected + "/cache");
  EXPECT_EQ(GameDir(psx_), expected + "/games/" + id_);
  EXPECT_EQ(GameDataDir(psx_), expected + "/games/" + id_ + "/game");
  EXPECT_EQ(GameSettingsPath(psx_), expected + "/games/" + id_ + "/" + id_ + ".toml");
  EXPECT_EQ(SaveBackupsDir(psx_), expected + "/save-backups/" + id_);
  EXPECT_EQ(SavesDir(psx_), expected + "/saves/" + id_);
}

// When the system cannot tell the program's file, the path it was started by is all there is: a bare name or a
// relative path is taken from the current folder, so the games folder is never "/games".
TEST(ProgramFolderTest, RelativeOrMissingPathsAreTakenFromTheCurrentFolder) {
  const std::string current = fs::current_path().string();
  struct Case {
    std::string program;
    std::string folder;
  };
  // The folder is compared as text, so "./TobbleSkidorama" must give the current folder without a
  // trailing "/.", and a program directly under the root must give "/" and not an empty string.
  const Case cases[] = {
      {"/opt/tobble/TobbleSkidorama", "/opt/tobble"},
      {"/TobbleSkidorama", "/"},
      {"TobbleSkidorama", current},
      {"", current},
      {"./TobbleSkidorama", current},
      {"bin/TobbleSkidorama", current + "/bin"},
  };
  for (const Case& c : cases) EXPECT_EQ(ProgramFolder(c.program), c.folder) << c.program;
}

TEST_F(InstallLayoutTest, SavesOfAnXboxGameLiveInDocuments) {
  ScopedHome home;
  EXPECT_EQ(SavesDir(xbox_), "");  // no Documents folder
  fs::create_directories(home.dir() / "Documents");
  // The same call now gives a path, so the earlier empty answer must not have been remembered. The
  // / binds tighter than +, so id_ is appended to text ending in "Documents/".
  EXPECT_EQ(SavesDir(xbox_), home.dir() / "Documents/" + id_);
}

TEST_F(InstallLayoutTest, PathToUtf8UsesForwardSlashes) {
  // Backslashes are converted on Linux too, where they are ordinary characters in a file name.
  EXPECT_EQ(PathToUtf8(fs::path("C:\\Games\\tobble")), "C:/Games/tobble");
  EXPECT_EQ(PathToUtf8(fs::path(u8"/home/caf\u00e9/x")), "/home/caf\xC3\xA9/x");
  EXPECT_EQ(PathToUtf8(fs::path()), "");
}

TEST(PickVideoModeHeight, Table) {
  struct Case {
    const char* heights;
    int target;
    int base;
    int multiplier;
  };
  // Multipliers run from 1 to 8. For "480,720" and 1080, 480 * 2 = 960 is too small, while 480 * 3
  // and 720 * 2 both give 1440, and the lower base wins the tie. For 2160, 480 * 5 = 2400 would
  // do, but 720 * 3 is exact. For 7000 even 720 * 8 = 5760 falls short and is taken as the
  // largest.
  const Case cases[] = {
      {nullptr, 1080, 720, 2},  // the smallest product above the target
      {nullptr, 1440, 720, 2},  // exact
      {nullptr, 7000, 720, 8},  // nothing reaches it: the largest product
      {nullptr, 720, 720, 1},
      {nullptr, 600, 720, 1},
      {"720", 1080, 720, 2},
      {"480,720", 1080, 480, 3},  // 1440 from 480 comes before 1440 from 720
      {"720,480", 1080, 480, 3},  // the list is sorted first
      {"480,720", 960, 480, 2},
      {"480,720", 2160, 720, 3},  // exact, found after a larger candidate
      {"1080", 720, 1080, 1},
      {"720,", 1080, 720, 2},    // a ',' that ends the text ends the list
      {"540p,720", 1080, 540, 2},  // leading digits only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.heights ? c.heights : "null") + " -> " + std::to_string(c.target));
    GameInfo game;
    game.video_heights = c.heights;
    VideoModeChoice choice = PickVideoModeHeight(game, c.target);
    EXPECT_EQ(choice.base_height, c.base);
    EXPECT_EQ(choice.multiplier, c.multiplier);
  }
}

// Empty, zero, overflowing and non-numeric lists have no particular answer to match; the result
// just has to stay within limits. A base height of 0 is allowed, a multiplier of 0 is not.
TEST(PickVideoModeHeight, HostileListsStayInRange) {
  GameInfo game;
  for (const char* list : {"", ",", "99999999999999999999", "0", "0,0", "abc"}) {
    SCOPED_TRACE(list);
    game.video_heights = list;
    VideoModeChoice choice = PickVideoModeHeight(game, 1080);
    EXPECT_GE(choice.base_height, 0);
    EXPECT_GE(choice.multiplier, 1);
    EXPECT_LE(choice.multiplier, 8);
  }
}

// A settings store in memory that counts its saves.
class MemoryStore : public SettingsStore {
 public:
  // A key stored with empty text reads as unset and gives the default.
  std::string Get(std::string_view key, std::string_view default_value) const override {
    auto it = values.find(std::string(key));
    return it == values.end() || it->second.empty() ? std::string(default_value) : it->second;
  }
  void Set(std::string_view key, std::string value) override { values[std::string(key)] = std::move(value); }
  bool Save() override {
    ++saves;
    return true;
  }
  std::map<std::string, std::string> values;
  int saves = 0;
};

TEST(ApplyDisplayDefaults, Table) {
  using Values = std::map<std::string, std::string>;
  struct Case {
    const char* name;
    Values before;
    int width, height;
    bool only_if_unset;
    Values after;
    int saves;
  };
  // For 1080 the choice is 720 * 2, which gives the scale 2, and 1280 is the 16:9 width for 720.
  const Values full_hd = {{"resolution_scale", "2"},  {"video_mode_height", "720"}, {"video_mode_width", "1280"},
                          {"window_height", "1080"}, {"window_width", "1920"}};
  const Case cases[] = {
      {"written as given", {}, 1920, 1080, false, full_hd, 1},
      {"overwrites an existing mode", {{"video_mode_height", "540"}}, 1920, 1080, false, full_hd, 1},
      {"an existing mode is kept", {{"video_mode_height", "540"}}, 1920, 1080, true, {{"video_mode_height", "540"}}, 0},
      {"an empty mode counts as unset", {{"video_mode_height", ""}}, 1920, 1080, true, full_hd, 1},
      {"a stored window size wins",
       {{"window_width", "2560"}, {"window_height", "1440"}},
       800, 600, true,
       {{"resolution_scale", "2"}, {"video_mode_height", "720"}, {"video_mode_width", "1280"},
        {"window_height", "1440"}, {"window_width", "2560"}},
       1},
      {"a small window", {}, 800, 600, true,
       {{"resolution_scale", "1"}, {"video_mode_height", "720"}, {"video_mode_width", "1280"},
        {"window_height", "600"}, {"window_width", "800"}},
       1},
      // Without a display to ask, the desktop is taken as 1080 high.
      {"height 0 means the desktop's", {}, 1920, 0, false,
       {{"resolution_scale", "2"}, {"video_mode_height", "720"}, {"video_mode_width", "1280"},
        {"window_height", "0"}, {"window_width", "1920"}},
       1},
  };
  GameInfo game;  // video_heights null: "720"
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryStore store;
    store.values = c.before;
    ApplyDisplayDefaults(store, game, c.width, c.height, c.only_if_unset);
    // Whole maps are compared, so an extra key fails as well as a missing one. When an existing
    // mode is kept, nothing at all is written or saved.
    EXPECT_EQ(store.values, c.after);
    EXPECT_EQ(store.saves, c.saves);
  }
}

TEST(SetIntSetting, WritesDecimalText) {
  MemoryStore store;
  SetIntSetting(store, "a", -42);
  SetIntSetting(store, "b", 0);
  SetIntSetting(store, "c", 2147483647);
  EXPECT_EQ(store.values, (std::map<std::string, std::string>{{"a", "-42"}, {"b", "0"}, {"c", "2147483647"}}));
  // SetIntSetting changes the store but does not save it; that is left to the caller.
  EXPECT_EQ(store.saves, 0);
}

}  // namespace
}  // namespace qst::hub
