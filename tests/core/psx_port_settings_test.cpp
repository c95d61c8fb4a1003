/*
 * Checks how a hub launcher's stored settings become the files a game port reads: settings.toml,
 * mods/state.toml and, if present, input.ini. A test fills a TomlSettings store, passes it with a
 * run folder to WriteGameSettings, then compares the raw text or the values that Python's tomllib
 * and configparser read back, so the writer is judged by independent parsers. The fixture gives
 * each test a fresh hub configuration, temporary folder and SDL session, because the hub
 * configuration and SDL are process-wide. Later tests cover merging into files the port already
 * has, odd input, failed writes and the height calculations.
 */
#include "core/psx_port_settings.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "core/text_lines.h"
#include "core/toml_settings.h"
#include "support/configparser_reader.h"
#include "support/temp_dir.h"
#include "support/tomllib_reader.h"
#include "support/virtual_pad.h"

namespace qst::hub {
namespace {

using test::TempDir;
// Leaves as tomllib read them: strings in double quotes (nothing escaped), numbers and booleans as they are.
using Leaves = std::map<std::string, std::string>;

// The complete listing of a run folder after a successful write, in the order ListFiles returns
// it. It is compared as a whole, so a leftover such as settings.toml.new fails the test.
const std::vector<std::string> kPortFiles = {"Tobble_Skidorama_Recompiled", "mods/state.toml", "settings.toml"};

// Flattens a parsed document for comparison. Because strings keep quotes and other types do not, a
// test can tell the string "1" from the number 1. A file that tomllib rejects is reported here as
// a failure, so call this only on files expected to be valid.
Leaves Shown(const test::TomlDocument& document) {
  EXPECT_TRUE(document.valid) << document.error;
  Leaves leaves;
  for (const auto& [key, leaf] : document.leaves) {
    leaves[key] = leaf.type == "str" ? "\"" + leaf.text + "\"" : leaf.text;
  }
  return leaves;
}

// The joystick subsystem with SDL's virtual devices standing in for real controllers. Video stays off, so the
// desktop size cannot be asked and "screen" means 1080.
class PortSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The configuration is a global reached by reference. Rebuilding it keeps changes made by one
    // test from reaching the next.
    GetHubConfig() = MakeHubConfig();
    // The region folder of an installed port: the program and nothing else yet.
    test::WriteFile(run_dir() + "/Tobble_Skidorama_Recompiled", "");
    // The variable must be set before SDL_Init, which is when SDL picks up its drivers.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
  }
  void TearDown() override {
    // Runs newest pad first, the order AttachPad keeps, while SDL is still running.
    for (int index : virtual_pads) SDL_JoystickDetachVirtual(index);
    SDL_Quit();
  }

  // Attaches a virtual controller and waits until SDL lists it.
  void AttachPad(const char* name) {
    const int index = test::AttachVirtualPad(name);
    ASSERT_GE(index, 0) << SDL_GetError();
    // Newest first, because SDL device indexes are positions in a list. With pads at 0 and 1 the
    // vector is {1, 0}: detaching 1 leaves 0 valid, whereas detaching 0 first would move the other
    // pad down to 0 and make the stored 1 stale.
    virtual_pads.insert(virtual_pads.begin(), index);
    SDL_PumpEvents();
  }

  const GameInfo& game() const { return GetHubConfig().games.at(0); }

  // Writes the port's files from the store and reads settings.toml back with tomllib.
  Leaves WriteAndRead(SettingsStore& store, bool* ok = nullptr) {
    // The result goes out through ok because ASSERT_ macros need a void function, and this one
    // returns the leaves.
    bool written = WriteGameSettings(game(), store, run_dir());
    if (ok) *ok = written;
    return Shown(test::ReadTomlFile(run_dir() + "/settings.toml"));
  }

  // The folder is not created by this method. In the fixture it comes into being when SetUp writes
  // the program file into it.
  std::string run_dir() const { return dir / "usa"; }

  TempDir dir;
  std::vector<int> virtual_pads;
};

TEST_F(PortSettingsTest, NewSettingsFileHoldsEveryKeyInTableOrder) {
  // Nothing has been stored, so the values expected below are the defaults.
  TomlSettings store(dir / "game.toml");
  ASSERT_TRUE(WriteGameSettings(game(), store, run_dir()));
  // Compared as raw text, since key order, blank lines and number formatting are lost once tomllib
  // has read the file: scanline_strength is written as 0.00 but reads back as 0.0.
  const std::string expected =
      "[video]\n"
      "fullscreen = 1\n"
      "window_width = 1920\n"
      "internal_resolution = 1080\n"
      "monitor = 0\n"
      "vsync = \"on\"\n"
      "stretch = false\n"
      "fmv_fill = true\n"
      "fps_counter = false\n"
      "upscaler = \"off\"\n"
      "upscaler_sharpness = 50\n"
      "antialiasing = true\n"
      "fxaa = true\n"
      "texture_filtering = \"nearest\"\n"
      "geometry_correction = true\n"
      "perspective_texturing = true\n"
      "sharpen = 0\n"
      "brightness = 100\n"
      "crt_filter = \"raw\"\n"
      "scanlines = false\n"
      "scanline_strength = 0.00\n"
      "\n"
      "[audio]\n"
      "volume = 100\n"
      "latency_ms = 120\n"
      "spu_hq = false\n"
      "\n"
      "[controller]\n"
      "p1_device = \"gamepad\"\n"
      "p2_device = \"none\"\n"
      "deadzone = 3276\n"
      "\n"
      "[launcher]\n"
      "skip_launcher = true\n";
  EXPECT_EQ(test::ReadFile(run_dir() + "/settings.toml"), expected);
  EXPECT_TRUE(test::Exists(run_dir() + "/mods/state.toml"));
  // Vibration lives in input.ini, which the launcher only edits and does not create.
  EXPECT_FALSE(test::Exists(run_dir() + "/input.ini"));
  EXPECT_EQ(test::ListFiles(run_dir()), kPortFiles);
}

// Each case stores a few raw strings and checks only the keys they affect. Widths follow from the
// height: 16:9 normally, 4:3 with the widescreen mod off, and at least 640. So 720 gives 1280,
// 1080 in 4:3 gives 1440, and 240 in 4:3 would be 320 but becomes 640.
TEST_F(PortSettingsTest, StoreValuesBecomeTheTablesValues) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> stored;
    Leaves expected;  // as tomllib reads them, in JSON notation
  };
  // Words must match exactly, case included: "Borderless" counts as windowed, and "Screen" is read
  // as a number without digits and ends at the minimum of 240. Numbers out of range are clamped,
  // even those too long for an integer. The deadzone is a percentage, capped at 50, of 32767 with
  // the fraction dropped: 1 gives 327, and both 50 and 51 give 16383. Scanlines are a percentage
  // too: 5 gives 0.05, and 0 or less also turns them off.
  const Case cases[] = {
      {{{"window_mode", "fullscreen"}}, {{"video.fullscreen", "2"}}},
      {{{"window_mode", "windowed"}}, {{"video.fullscreen", "0"}}},
      {{{"window_mode", "Borderless"}}, {{"video.fullscreen", "0"}}},
      {{{"window_mode", "huge"}}, {{"video.fullscreen", "0"}}},
      // Display sizes: 1080 when the desktop cannot be asked, hand-typed heights clamped to 240..4320.
      {{{"mod.widescreen", "false"}}, {{"video.window_width", "1440"}, {"video.internal_resolution", "1080"}}},
      {{{"resolution", "100"}, {"mod.widescreen", "false"}},
       {{"video.window_width", "640"}, {"video.internal_resolution", "240"}}},
      {{{"resolution", "720p"}}, {{"video.window_width", "1280"}, {"video.internal_resolution", "720"}}},
      {{{"resolution", "abc"}}, {{"video.window_width", "640"}, {"video.internal_resolution", "240"}}},
      {{{"resolution", "-1080"}}, {{"video.window_width", "640"}, {"video.internal_resolution", "240"}}},
      {{{"resolution", "99999999999999999999999"}},
       {{"video.window_width", "7680"}, {"video.internal_resolution", "4320"}}},
      {{{"resolution", "4320"}, {"mod.widescreen", "false"}}, {{"video.window_width", "5760"}}},
      {{{"resolution", "Screen"}}, {{"video.internal_resolution", "240"}}},
      {{{"monitor", "-2"}}, {{"video.monitor", "0"}, {"video.internal_resolution", "1080"}}},
      {{{"monitor", "3"}}, {{"video.monitor", "3"}}},
      {{{"monitor", "99999999999"}}, {{"video.monitor", "2147483647"}, {"video.internal_resolution", "1080"}}},
      {{{"vsync", "adaptive"}}, {{"video.vsync", "\"adaptive\""}}},
      {{{"stretch", "true"}}, {{"video.stretch", "true"}}},
      {{{"stretch", "maybe"}}, {{"video.stretch", "false"}}},
      {{{"fmv_fill", "false"}}, {{"video.fmv_fill", "false"}}},
      {{{"fmv_fill", "true"}, {"mod.widescreen", "false"}}, {{"video.fmv_fill", "false"}}},
      {{{"fps_counter", "on"}}, {{"video.fps_counter", "true"}}},
      // The upscaler and the internal height it draws at.
      {{{"upscaler", "fsr"}, {"upscaler_mode", "balanced"}},
       {{"video.upscaler", "\"fsr\""}, {"video.internal_resolution", "635"}}},
      {{{"upscaler", "nis"}, {"upscaler_mode", "performance"}},
       {{"video.upscaler", "\"nis\""}, {"video.internal_resolution", "540"}}},
      {{{"upscaler", "fsr"}}, {{"video.internal_resolution", "720"}}},
      {{{"upscaler", "fsr"}, {"upscaler_mode", "fast"}}, {{"video.internal_resolution", "720"}}},
      {{{"upscaler", "fsr"}, {"resolution", "240"}, {"upscaler_mode", "performance"}},
       {{"video.internal_resolution", "240"}}},
      {{{"upscaler", "dlss"}, {"upscaler_mode", "balanced"}},
       {{"video.upscaler", "\"off\""}, {"video.internal_resolution", "1080"}}},
      {{{"upscaler", "FSR"}}, {{"video.upscaler", "\"off\""}, {"video.internal_resolution", "1080"}}},
      {{{"upscaler_mode", "performance"}}, {{"video.internal_resolution", "1080"}}},
      {{{"upscaler_sharpness", "150"}}, {{"video.upscaler_sharpness", "100"}}},
      {{{"upscaler_sharpness", "-3"}}, {{"video.upscaler_sharpness", "0"}}},
      {{{"antialiasing", "off"}}, {{"video.antialiasing", "false"}, {"video.fxaa", "false"}}},
      {{{"antialiasing", "FXAA"}}, {{"video.antialiasing", "false"}, {"video.fxaa", "false"}}},
      {{{"texture_filtering", "true"}}, {{"video.texture_filtering", "\"bilinear\""}}},
      {{{"texture_filtering", "smooth"}}, {{"video.texture_filtering", "\"nearest\""}}},
      {{{"geometry_correction", "false"}},
       {{"video.geometry_correction", "false"}, {"video.perspective_texturing", "false"}}},
      {{{"sharpen", "250"}}, {{"video.sharpen", "100"}}},
      {{{"brightness", "10"}}, {{"video.brightness", "50"}}},
      {{{"brightness", "-1e9"}}, {{"video.brightness", "50"}}},
      {{{"brightness", "999999999999"}}, {{"video.brightness", "150"}}},
      {{{"screen_filter", "crt"}}, {{"video.crt_filter", "\"crt\""}}},
      {{{"screen_filter", "trinitron"}}, {{"video.crt_filter", "\"trinitron\""}}},
      {{{"scanlines", "0"}}, {{"video.scanlines", "false"}, {"video.scanline_strength", "0.0"}}},
      {{{"scanlines", "250"}}, {{"video.scanlines", "true"}, {"video.scanline_strength", "1.0"}}},
      {{{"scanlines", "50"}}, {{"video.scanlines", "true"}, {"video.scanline_strength", "0.5"}}},
      {{{"scanlines", "5"}}, {{"video.scanlines", "true"}, {"video.scanline_strength", "0.05"}}},
      {{{"scanlines", "-7"}}, {{"video.scanlines", "false"}, {"video.scanline_strength", "0.0"}}},
      {{{"volume", "200"}}, {{"audio.volume", "100"}}},
      {{{"volume", "-1"}}, {{"audio.volume", "0"}}},
      {{{"audio_latency", "safe"}}, {{"audio.latency_ms", "180"}}},
      {{{"audio_latency", "normal"}}, {{"audio.latency_ms", "150"}}},
      {{{"audio_latency", "fast"}}, {{"audio.latency_ms", "120"}}},
      {{{"spu_hq", "true"}}, {{"audio.spu_hq", "true"}}},
      // Without controllers attached.
      {{{"p1_input", "keyboard"}}, {{"controller.p1_device", "\"keyboard\""}, {"controller.p2_device", "\"none\""}}},
      {{{"p1_input", "gamepad"}}, {{"controller.p1_device", "\"gamepad\""}}},
      {{{"p2_input", "controller"}}, {{"controller.p2_device", "\"gamepad\""}}},
      {{{"p2_input", "keyboard"}}, {{"controller.p2_device", "\"keyboard\""}}},
      {{{"p2_input", "none"}}, {{"controller.p2_device", "\"none\""}}},
      {{{"deadzone", "50"}}, {{"controller.deadzone", "16383"}}},
      {{{"deadzone", "51"}}, {{"controller.deadzone", "16383"}}},
      {{{"deadzone", "-5"}}, {{"controller.deadzone", "0"}}},
      {{{"deadzone", "1"}}, {{"controller.deadzone", "327"}}},
  };
  // Every case writes into a folder of its own; tomllib then reads them all in one run.
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Separate folders keep one case's settings.toml from being merged into the next, since
    // WriteGameSettings keeps what it finds in an existing file.
    const std::string run = dir / ("case" + std::to_string(i));
    test::WriteFile(run + "/Tobble_Skidorama_Recompiled", "");
    TomlSettings store(run + "/game.toml");
    for (const auto& [key, value] : cases[i].stored) store.Set(key, value);
    ASSERT_TRUE(WriteGameSettings(game(), store, run)) << i;
    paths.push_back(run + "/settings.toml");
  }
  // The documents come back in the order of paths, so index i means the same case in both loops.
  std::vector<test::TomlDocument> documents = test::ReadTomlFiles(paths);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    std::string label;
    // Lists the stored pairs, because a bare index would not show which row of the table failed.
    for (const auto& [key, value] : c.stored) label += std::string(key) + "=" + value + " ";
    Leaves leaves = Shown(documents[i]);
    // 20 video, 3 audio, 3 controller and 1 launcher key: a case may change values but not add or
    // drop keys. The size is checked before the lookups below because operator[] inserts missing
    // keys.
    EXPECT_EQ(leaves.size(), 27u) << label;
    EXPECT_EQ(leaves["launcher.skip_launcher"], "true") << label;
    // A missing key yields an empty string here, which differs from the expected value and so
    // fails without a crash.
    for (const auto& [key, value] : c.expected) EXPECT_EQ(leaves[key], value) << label << "-> " << key;
  }
}

// p2_input is left unset, which means automatic. Player 1 on automatic uses up the first
// controller, so player 2 gets the second one, or the keyboard if there is only one. With player 1
// on the keyboard, the first controller goes to player 2. With no controllers, player 2 is off.
TEST_F(PortSettingsTest, SecondPlayerOnAutomaticCountsTheControllers) {
  struct Case {
    int pads;
    const char* p1_input;
    const char* p2_device;
  };
  // The order matters: the loop below only adds pads up to the count, so the counts must rise
  // until the row with two pads, after which all are removed.
  const Case cases[] = {
      {0, "auto", "\"none\""},     {1, "auto", "\"keyboard\""},    {2, "auto", "\"gamepad\""},
      {0, "keyboard", "\"none\""}, {1, "keyboard", "\"gamepad\""},
  };
  for (const Case& c : cases) {
    while (static_cast<int>(virtual_pads.size()) < c.pads) AttachPad("Test Pad");
    // Confirms that SDL really lists the expected number of pads, so a wrong p2_device below
    // points to the assignment rule and not to the setup.
    ASSERT_EQ(static_cast<int>(ControllerNames().size()), c.pads);
    TomlSettings store(dir / "game.toml");
    store.Set("p1_input", c.p1_input);
    Leaves leaves = WriteAndRead(store);
    EXPECT_EQ(leaves["controller.p2_device"], c.p2_device) << c.pads << " pads, player 1 " << c.p1_input;
    // Starts again from zero pads for the keyboard rows. The vector must be cleared as well, or
    // the count would be wrong and TearDown would detach stale indexes.
    if (c.pads == 2) {
      for (int index : virtual_pads) SDL_JoystickDetachVirtual(index);
      virtual_pads.clear();
      // Lets SDL process the removals before the next case counts the controllers.
      SDL_PumpEvents();
    }
  }
}

TEST_F(PortSettingsTest, AttachedControllersAreNamed) {
  // The test starts from an empty list, so it expects no real controller to be plugged in.
  EXPECT_TRUE(ControllerNames().empty());
  AttachPad("Skid Pad One");
  AttachPad("Skid Pad Two");
  std::vector<std::string> names = ControllerNames();
  ASSERT_EQ(names.size(), 2u);
  // Looks the names up instead of comparing positions, so the order of the list is left open.
  EXPECT_NE(std::find(names.begin(), names.end(), "Skid Pad One"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "Skid Pad Two"), names.end());
}

TEST_F(PortSettingsTest, PortsOwnLinesAndCommentsAreKept) {
  // Mixes what the merge must tell apart: launcher keys in odd spacing, the port's own keys and
  // table, a commented-out launcher key, and an [audio] section with only one of its three keys.
  const std::string original =
      "# Tobble port settings\n"
      "config_version = 3\n"
      "\n"
      "[video]\n"
      "fullscreen=0 # mine\n"
      "  window_width = 800\n"
      "gamma = 1.2   # the port's own key\n"
      "# fps_counter = true\n"
      "\n"
      "# end of the picture settings\n"
      "[paths]\n"
      "data = \"C:/games\"\n"
      "\n"
      "[audio]\n"
      "volume = 3\n";
  test::WriteFile(run_dir() + "/settings.toml", original);
  TomlSettings store(dir / "game.toml");
  store.Set("window_mode", "fullscreen");
  store.Set("volume", "80");
  ASSERT_TRUE(WriteGameSettings(game(), store, run_dir()));

  std::vector<std::string> lines = ReadTextLines(run_dir() + "/settings.toml").lines;
  // Guards the fixed indexes used below against a file that came out too short.
  ASSERT_GE(lines.size(), 10u);
  // Present keys change in place; the port's other lines stay as they were, in their order.
  EXPECT_EQ(lines[0], "# Tobble port settings");
  EXPECT_EQ(lines[1], "config_version = 3");
  EXPECT_EQ(lines[3], "[video]");
  // A launcher key's line is rewritten whole, so its old spacing and the "# mine" remark go with
  // the old value.
  EXPECT_EQ(lines[4], "fullscreen = 2");
  EXPECT_EQ(lines[5], "window_width = 1920");
  EXPECT_EQ(lines[6], "gamma = 1.2   # the port's own key");
  // Missing video keys join the section after its last setting, before its trailing comments.
  EXPECT_EQ(lines[7], "internal_resolution = 1080");
  // Gives the line number of the first exact match, or lines.size() if there is none. Since each
  // comparison below adds an offset, two missing lines cannot pass as neighbours.
  auto at = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) - lines.begin();
  };
  // Of the 20 video keys only fullscreen and window_width were present. The other 18 form one
  // block, so its last line is 17 below its first.
  EXPECT_EQ(at("scanline_strength = 0.00"), at("internal_resolution = 1080") + 17);
  // The commented-out key does not count as present: it stays as a comment, and a real fps_counter
  // line is part of the new block.
  EXPECT_EQ(at("# fps_counter = true"), at("scanline_strength = 0.00") + 1);
  // Two lines on, because the blank line between the two comments is kept.
  EXPECT_EQ(at("# end of the picture settings"), at("# fps_counter = true") + 2);
  EXPECT_EQ(at("[paths]"), at("# end of the picture settings") + 1);
  EXPECT_EQ(at("data = \"C:/games\""), at("[paths]") + 1);
  EXPECT_EQ(at("volume = 80"), at("[audio]") + 1);
  EXPECT_EQ(at("latency_ms = 120"), at("volume = 80") + 1);
  // A section that was missing is appended after one blank line.
  EXPECT_EQ(at("[controller]"), at("spu_hq = false") + 2);
  EXPECT_EQ(lines.back(), "skip_launcher = true");

  Leaves leaves = Shown(test::ReadTomlFile(run_dir() + "/settings.toml"));
  EXPECT_EQ(leaves["config_version"], "3");
  EXPECT_EQ(leaves["video.gamma"], "1.2");
  EXPECT_EQ(leaves["paths.data"], "\"C:/games\"");
  // The three extra leaves are the port's own: config_version, video.gamma and paths.data.
  EXPECT_EQ(leaves.size(), 27u + 3u);
  EXPECT_EQ(test::ListFiles(run_dir()), kPortFiles);
}

// If a header followed by a comment were not recognised, a second [video] would be appended, and
// TOML forbids defining a table twice. The counts of zero show that no bare header was added.
TEST_F(PortSettingsTest, HeaderWithACommentIsTheSameTable) {
  test::WriteFile(run_dir() + "/settings.toml", "[video] # picture\nfullscreen = 0\n\n[audio]  # sound\n");
  TomlSettings store(dir / "game.toml");
  Leaves leaves = WriteAndRead(store);
  EXPECT_EQ(leaves.size(), 27u);
  EXPECT_EQ(leaves["video.fullscreen"], "1");
  std::vector<std::string> lines = ReadTextLines(run_dir() + "/settings.toml").lines;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "[video]"), 0);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "[audio]"), 0);
}

// The port's file may use more of TOML than flat tables. Its own text is never changed and the file stays valid
// TOML; where one of the launcher's keys has no safe place, the file is left exactly as it was and Play is told.
TEST_F(PortSettingsTest, TheWholeOfTomlInThePortsFileStaysValid) {
  // kept must list all leaves of the port's own, since its size enters the expected total.
  struct Case {
    const char* what;
    std::string before;
    Leaves kept;   // the port's own values, as tomllib reads them afterwards
    bool written;  // false: a key has no safe place, so the file stays as it was
  };
  // A line-by-line search would go wrong here. Multi-line strings and arrays hold lines that look
  // like keys or headers, and a quoted "fullscreen" is the same key as a bare one, so adding
  // another would be a duplicate. A table made by dotted keys cannot be reopened with a [video]
  // header, and an inline table cannot be extended. In the literal string ending in five quotes,
  // three close it and two belong to the value.
  const Case cases[] = {
      {"quoted key", "[video]\n\"fullscreen\" = 0\n'gamma' = 1.5\n", {{"video.gamma", "1.5"}}, true},
      {"quoted table name", "[\"video\"]\nfullscreen = 0\n[ audio ]\nvolume = 3\n", {}, true},
      {"dotted keys before any table", "video.fullscreen = 0\nvideo.gamma = 2\naudio.volume = 3\n",
       {{"video.gamma", "2"}}, true},
      {"dotted key inside the table", "[video]\ndisplay.fullscreen = 3\n", {{"video.display.fullscreen", "3"}}, true},
      {"multi-line basic string", "[video]\nnote = \"\"\"\nfullscreen = 5\n[audio]\nvolume = 9\n\"\"\"\nfullscreen = 0\n",
       {{"video.note", "\"fullscreen = 5\n[audio]\nvolume = 9\n\""}}, true},
      {"multi-line literal string, quotes at its end", "[video]\nnote = '''\n[controller]\n\\ fullscreen = 5'''''\n",
       {{"video.note", "\"[controller]\n\\ fullscreen = 5''\""}}, true},
      {"multi-line basic string with escaped quotes",
       "[video]\nnote = \"\"\"a \\\"\"\" [launcher]\nskip_launcher = 5\"\"\"\n",
       {{"video.note", "\"a \"\"\" [launcher]\nskip_launcher = 5\""}}, true},
      {"array over several lines, lines starting with [",
       "[video]\nmodes = [\n  [640, 480], # small\n  [800, 600],\n]\nfullscreen = 0\n",
       {{"video.modes[0][0]", "640"}, {"video.modes[0][1]", "480"}, {"video.modes[1][0]", "800"},
        {"video.modes[1][1]", "600"}},
       true},
      {"array of tables after the section", "[video]\nfullscreen = 0\n[[profile]]\nname = \"a\"\n[[profile]]\n",
       {{"profile[0].name", "\"a\""}}, true},
      {"sub-table before the table", "[video.extra]\nx = 1\n[video]\n", {{"video.extra.x", "1"}}, true},
      {"inline table", "video = { fullscreen = 1, gamma = 2 }\n", {}, false},
      {"table as an array of tables", "[[video]]\nfullscreen = 0\n", {}, false},
      {"key that is a table", "[video]\nfullscreen.mode = 1\n", {}, false},
      {"key that is a table header", "[video.fullscreen]\nmode = 1\n", {}, false},
      {"table holding a plain value", "video = 3\n", {}, false},
      {"string that never closes", "[video]\nnote = \"\"\"\nfullscreen = 0\n", {}, false},
  };
  std::vector<std::string> paths;
  std::vector<bool> results;
  std::vector<std::string> problems;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string run = dir / ("case" + std::to_string(i));
    test::WriteFile(run + "/settings.toml", cases[i].before);
    TomlSettings store(dir / "game.toml");
    problems.emplace_back();
    // The pointer into problems is used only during this call, before the next emplace_back can
    // move the strings.
    results.push_back(WriteGameSettings(game(), store, run, &problems.back()));
    paths.push_back(run + "/settings.toml");
  }
  std::vector<test::TomlDocument> documents = test::ReadTomlFiles(paths);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    EXPECT_EQ(results[i], c.written);
    if (!c.written) {
      // All refused cases name video.fullscreen because it is the first key in table order and
      // already has no place in these files.
      EXPECT_EQ(problems[i], "The game's settings file " + paths[i] +
                                 " keeps video.fullscreen in a form the launcher cannot change safely, so it was left "
                                 "as it is.");
      EXPECT_EQ(test::ReadFile(paths[i]), c.before);
      // A refusal must leave no temporary copy and must also stop the mod state from being
      // written.
      EXPECT_FALSE(test::Exists(paths[i] + ".new"));
      EXPECT_FALSE(test::Exists(dir / ("case" + std::to_string(i) + "/mods")));
      continue;
    }
    EXPECT_EQ(problems[i], "");
    // Reached only for written files. One refused file has an unclosed string and is not valid
    // TOML, which Shown would report as a failure.
    Leaves leaves = Shown(documents[i]);
    EXPECT_EQ(leaves.size(), 27u + c.kept.size());
    EXPECT_EQ(leaves["video.fullscreen"], "1");
    EXPECT_EQ(leaves["launcher.skip_launcher"], "true");
    for (const auto& [key, value] : c.kept) EXPECT_EQ(leaves[key], value) << key;
  }
}

TEST_F(PortSettingsTest, HandTypedSettingsGiveValidFilesWithClampedValues) {
  // A game settings file as a user might edit it: quotes, backslashes, stray brackets, huge numbers, odd words.
  test::WriteFile(dir / "game.toml",
                  "vsync = \"on\\\" # not a comment\\\\\"\n"
                  "screen_filter = C:\\tv\\\"crt\"\n"
                  "resolution = \"1080\\\"\"\n"
                  "window_mode = \"full\nscreen\"\n"
                  "volume = 1e99999\n"
                  "brightness = \"\\\\\"\n"
                  "deadzone = 99999999999999999999\n"
                  "upscaler = [fsr]\n"
                  "upscaler_mode = \"balanced\n"
                  "audio_latency = \"\"\n"
                  "p1_input = keyboard\"\n"
                  "p2_input = \"none\"]\n"
                  "mod.widescreen = \"true\" = false\n"
                  "mod.frame-rate.rate = \"\\\"\\n[video]\"\n"
                  "vibration = -0\n");
  // Loads the values from the file instead of using Set, so the store's own lenient parsing is
  // tested along with the writer.
  TomlSettings store(dir / "game.toml");
  // Has to exist beforehand, or the vibration value would not be written anywhere.
  test::WriteFile(run_dir() + "/input.ini", "[controller]\nvibration = 50\n");
  bool ok = false;
  Leaves leaves = WriteAndRead(store, &ok);
  EXPECT_TRUE(ok);
  ASSERT_EQ(leaves.size(), 27u);
  EXPECT_EQ(leaves["video.vsync"], R"("on" # not a comment\")");
  // The value was typed without surrounding quotes, so its backslashes and inner quotes are kept
  // literally.
  EXPECT_EQ(leaves["video.crt_filter"], R"("C:\tv\"crt"")");
  // The stored value is 1080 followed by a quote; the leading digits count and the rest is
  // ignored.
  EXPECT_EQ(leaves["video.internal_resolution"], "1080");
  EXPECT_EQ(leaves["video.window_width"], "1920");
  EXPECT_EQ(leaves["video.fullscreen"], "0");
  // Reading stops at the e, so 1e99999 gives 1 and not the maximum of 100.
  EXPECT_EQ(leaves["audio.volume"], "1");
  // A lone backslash holds no number, and the result equals the default of 100.
  EXPECT_EQ(leaves["video.brightness"], "100");
  EXPECT_EQ(leaves["controller.deadzone"], "16383");
  EXPECT_EQ(leaves["video.upscaler"], "\"off\"");
  // An empty value reads as absent, which gives the default latency.
  EXPECT_EQ(leaves["audio.latency_ms"], "120");
  EXPECT_EQ(leaves["controller.p1_device"], "\"gamepad\"");
  EXPECT_EQ(leaves["controller.p2_device"], "\"none\"");

  Leaves mods = Shown(test::ReadTomlFile(run_dir() + "/mods/state.toml"));
  EXPECT_EQ(mods["feature[0].enabled"], "true");
  // The rate holds a quote, a line break and "[video]". It must come back as one string and not as
  // a new table in state.toml.
  EXPECT_EQ(mods["feature[1].values.rate"], "\"\"\n[video]\"");
  test::IniDocument input = test::ReadIniFile(run_dir() + "/input.ini");
  ASSERT_TRUE(input.valid) << input.error;
  // Compares the whole map, so an extra key or section would fail as well; -0 is written as plain
  // 0.
  EXPECT_EQ(input.values, (std::map<std::string, std::string>{{"controller.vibration", "0"}}));
}

TEST_F(PortSettingsTest, LineBreaksInValuesNeverAddLines) {
  TomlSettings store(dir / "game.toml");
  // Written without escaping, this value would end its own line and open a second [launcher]
  // table.
  store.Set("vsync", "on\n[launcher]\nskip_launcher = false");
  // TOML does not allow these control characters bare in a basic string, so they must be written
  // as escapes to be read back unchanged.
  store.Set("screen_filter", "crt\r\x1b[0m\x7f");
  Leaves leaves = WriteAndRead(store);
  ASSERT_EQ(leaves.size(), 27u);
  EXPECT_EQ(leaves["video.vsync"], "\"on\n[launcher]\nskip_launcher = false\"");
  EXPECT_EQ(leaves["video.crt_filter"], "\"crt\r\x1b[0m\x7f\"");
  EXPECT_EQ(leaves["launcher.skip_launcher"], "true");
}

TEST_F(PortSettingsTest, VibrationGoesIntoAnExistingInputIni) {
  // The same key appears in [keyboard] first, so the edit has to respect sections and not take the
  // first match.
  test::WriteFile(run_dir() + "/input.ini",
                  "; the port's bindings\r\n[keyboard]\r\nup = W\r\nvibration = 7\r\n\r\n[controller]\r\n"
                  "vibration = 50\r\ninvert_y = 0\r\n");
  TomlSettings store(dir / "game.toml");
  store.Set("vibration", "300");
  ASSERT_TRUE(WriteGameSettings(game(), store, run_dir()));
  // The rewrite turns CRLF line ends into LF; apart from that only the controller's vibration
  // changes, with 300 clamped to 100.
  EXPECT_EQ(test::ReadFile(run_dir() + "/input.ini"),
            "; the port's bindings\n[keyboard]\nup = W\nvibration = 7\n\n[controller]\nvibration = 100\n"
            "invert_y = 0\n");
  test::IniDocument input = test::ReadIniFile(run_dir() + "/input.ini");
  ASSERT_TRUE(input.valid) << input.error;
  EXPECT_EQ(input.values["controller.vibration"], "100");
  EXPECT_EQ(input.values["keyboard.vibration"], "7");

  // A port without a controller section gets one.
  test::WriteFile(run_dir() + "/input.ini", "[keyboard]\nup = W\n");
  store.Set("vibration", "-4");
  ASSERT_TRUE(WriteGameSettings(game(), store, run_dir()));
  EXPECT_EQ(test::ReadFile(run_dir() + "/input.ini"), "[keyboard]\nup = W\n\n[controller]\nvibration = 0\n");
}

TEST_F(PortSettingsTest, MissingOrEmptyInputIniIsLeftAlone) {
  TomlSettings store(dir / "game.toml");
  ASSERT_TRUE(WriteGameSettings(game(), store, run_dir()));
  EXPECT_FALSE(test::Exists(run_dir() + "/input.ini"));
  // An empty file is treated like a missing one, whereas a file with other sections is given a
  // [controller] section.
  test::WriteFile(run_dir() + "/input.ini", "");
  ASSERT_TRUE(WriteGameSettings(game(), store, run_dir()));
  EXPECT_EQ(test::ReadFile(run_dir() + "/input.ini"), "");
}

TEST_F(PortSettingsTest, FailedSettingsSaveSkipsTheModStateButNotInputIni) {
  // A non-empty folder where settings.toml should be: the new copy cannot be moved in.
  test::WriteFile(run_dir() + "/settings.toml/keep", "");
  test::WriteFile(run_dir() + "/input.ini", "[controller]\nvibration = 50\n");
  TomlSettings store(dir / "game.toml");
  store.Set("vibration", "20");
  EXPECT_FALSE(WriteGameSettings(game(), store, run_dir()));
  EXPECT_FALSE(test::Exists(run_dir() + "/settings.toml.new"));
  // The mod state is written only once settings.toml has been saved, so the folder is not even
  // created.
  EXPECT_FALSE(test::Exists(run_dir() + "/mods"));
  // input.ini is handled independently of that failure, although the overall result is still
  // false.
  EXPECT_EQ(test::ReadFile(run_dir() + "/input.ini"), "[controller]\nvibration = 20\n");
}

TEST_F(PortSettingsTest, FailedModStateOrInputIniMakesTheResultFalse) {
  TomlSettings store(dir / "game.toml");
  // A plain file with the folder's name makes it impossible to create mods/state.toml.
  test::WriteFile(run_dir() + "/mods", "a file where the folder should be");
  EXPECT_FALSE(WriteGameSettings(game(), store, run_dir()));
  // settings.toml comes before the mod state and stays in place when the later step fails.
  EXPECT_TRUE(test::Exists(run_dir() + "/settings.toml"));

  // A second folder, because the first one still has the blocking mods file.
  TempDir other;
  test::WriteFile(other / "input.ini", "[controller]\nvibration = 50\n");
  test::WriteFile(other / "input.ini.new/keep", "");  // the new copy cannot be created
  EXPECT_FALSE(WriteGameSettings(game(), store, other.path()));
  // Changes go to input.ini.new first, so a failure there leaves the old file untouched.
  EXPECT_EQ(test::ReadFile(other / "input.ini"), "[controller]\nvibration = 50\n");
  EXPECT_TRUE(test::Exists(other / "mods/state.toml"));
}

TEST_F(PortSettingsTest, OutputAndInternalHeights) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> stored;
    int output;
    int internal;
  };
  // The upscaler mode sets the internal height: two thirds of the output by default, about 1/1.7
  // for balanced and half for performance. The result is rounded and kept at 240 or more: 2160 /
  // 1.7 = 1270.6 gives 1271, and two thirds of 300 is 200, which becomes 240.
  const Case cases[] = {
      {{}, 1080, 1080},
      {{{"resolution", "1440"}}, 1440, 1440},
      {{{"resolution", "1440"}, {"upscaler", "nis"}}, 1440, 960},
      {{{"resolution", "2160"}, {"upscaler", "fsr"}, {"upscaler_mode", "balanced"}}, 2160, 1271},
      {{{"resolution", "2160"}, {"upscaler", "fsr"}, {"upscaler_mode", "performance"}}, 2160, 1080},
      {{{"resolution", "300"}, {"upscaler", "fsr"}}, 300, 240},
      {{{"upscaler", "Fsr"}, {"upscaler_mode", "performance"}}, 1080, 1080},  // not an upscaler the port knows
      {{{"resolution", "5000"}}, 4320, 4320},
      {{{"resolution", ""}}, 1080, 1080},  // an empty value reads as absent
  };
  for (const Case& c : cases) {
    // All cases use the same path, which relies on Set not saving to disk: the "Fsr" row expects
    // 1080 although the row before it stored 300.
    TomlSettings store(dir / "game.toml");
    for (const auto& [key, value] : c.stored) store.Set(key, value);
    EXPECT_EQ(OutputHeight(store), c.output);
    EXPECT_EQ(InternalHeight(store), c.internal);
  }
}

// Does not use the fixture, because that leaves video off and "screen" would then always be 1080.
TEST(PortSettingsDesktop, ScreenMeansTheDesktopHeightOfTheChosenMonitor) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_DisplayMode mode{};
  // The expected height is asked from SDL, so the test does not depend on the size the dummy
  // driver reports.
  ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &mode), 0);
  TempDir dir;
  TomlSettings store(dir / "game.toml");
  EXPECT_EQ(OutputHeight(store), mode.h);
  // A negative monitor counts as the first one, while a number beyond the list falls back to 1080.
  store.Set("monitor", "-3");
  EXPECT_EQ(OutputHeight(store), mode.h);
  store.Set("monitor", "7");  // no such monitor
  EXPECT_EQ(OutputHeight(store), 1080);
  SDL_Quit();
}

}  // namespace
}  // namespace qst::hub
