// The PlayStation port's sections on an App of the test's own: which rows stand there by what the game's settings
// file holds, and every row changed by keyboard, by a controller (SDL's virtual joystick) and by the mouse, saved
// at once in the game's TOML file (read back by python's tomllib) and found by the port at the next Play in the
// files written for it.
#include "ui/psx_game_sections.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/install_layout.h"
#include "core/psx_port_settings.h"
#include "support/configparser_reader.h"
#include "support/recording_port.h"
#include "support/tomllib_reader.h"
#include "support/virtual_pad.h"
#include "ui/input_snapshot.h"
#include "ui/section_test_app.h"

namespace qst::hub {
namespace {

namespace fs = std::filesystem;
using test::WriteFile;
using Preset = std::vector<std::pair<const char*, const char*>>;

const std::vector<std::string> kDisplayRows = {"Window mode", "Resolution", "Monitor", "Vertical sync",
                                               "Widescreen", "Frame rate", "Draw distance", "Widescreen movies",
                                               "Fill the screen", "Frame rate counter"};

class PsxSectionsTest : public test::SectionTest {
 protected:
  void SetUp() override {
    SectionTest::SetUp();
    MakeApp();
  }

  // A fresh settings file holding only `preset`, read as a page opening would.
  void Store(const Preset& preset) {
    TomlSettings& store = *app_->games[0]->settings;
    fs::remove(store.path);
    store.Load();
    for (const auto& [key, value] : preset) store.Set(key, value);
    ASSERT_TRUE(store.Save());
  }
};

TEST_F(PsxSectionsTest, WhichRowsStandThereByWhatTheFileHolds) {
  const std::vector<std::string> display_4_3 = {"Window mode", "Resolution", "Monitor", "Vertical sync",
                                                "Widescreen", "Frame rate", "Draw distance", "Fill the screen",
                                                "Frame rate counter"};
  const std::vector<std::string> graphics_off = {"Upscaler", "Anti aliasing", "Smooth textures", "Stable geometry",
                                                 "Sharpening", "Brightness", "Screen filter", "Scanlines"};
  const std::vector<std::string> graphics_on = {"Upscaler", "Upscaler mode", "Upscaler sharpness", "Anti aliasing",
                                                "Smooth textures", "Stable geometry", "Brightness", "Screen filter",
                                                "Scanlines"};
  struct Case {
    const char* section;
    Preset preset;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"Display", {}, kDisplayRows},
      {"Display", {{"mod.widescreen", "false"}}, display_4_3},
      // The movies' own value stays stored while its row is away.
      {"Display", {{"mod.widescreen", "false"}, {"fmv_fill", "false"}}, display_4_3},
      {"Display", {{"mod.widescreen", "true"}}, kDisplayRows},
      {"Display", {{"mod.widescreen", "maybe"}}, kDisplayRows},  // not a yes or no: the option's default
      {"Graphics", {}, graphics_off},
      {"Graphics", {{"upscaler", "off"}}, graphics_off},
      {"Graphics", {{"upscaler", "fsr"}}, graphics_on},
      {"Graphics", {{"upscaler", "nis"}}, graphics_on},
      // Only "off" itself counts as off; the port is given "off" for such a word at Play.
      {"Graphics", {{"upscaler", "Off"}}, graphics_on},
      {"Controller", {}, {"Player 1", "Player 2", "Vibration", "Stick deadzone"}},
      {"Audio", {}, {"Volume", "Sound delay", "High quality audio"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.section << " with " << c.preset.size() << " keys set");
    Store(c.preset);
    EXPECT_EQ(ShowSection(0, c.section).Labels(), c.rows);
  }
  // The hidden row's value stays in the file.
  Store({{"mod.widescreen", "false"}, {"fmv_fill", "false"}});
  ShowSection(0, "Display");
  EXPECT_EQ(app_->games[0]->settings->Get("fmv_fill", ""), "false");
}

TEST_F(PsxSectionsTest, ADependentRowComesAndGoesInTheFrameAfterTheChange) {
  Store({});
  FocusRow(0, "Graphics", 0);
  SectionsPageState& page = app_->games[0]->settings_page;
  Press(dash::NavA);  // Off -> AMD FSR 1
  EXPECT_EQ(app_->games[0]->settings->Get("upscaler", ""), "fsr");
  Draw();
  EXPECT_EQ(page.lists[1].row_count, 9);
  // The focus stays on its row while the rows below it change.
  EXPECT_EQ(page.lists[1].focused, 0);
  dash::PressNav(dash::NavLeft);
  Draw();
  Draw();
  EXPECT_EQ(page.lists[1].row_count, 8);

  // The widescreen option shows and hides the movies' row the same way.
  FocusRow(0, "Display", 4);
  Press(dash::NavA);
  EXPECT_EQ(app_->games[0]->settings->Get("mod.widescreen", ""), "false");
  Draw();
  EXPECT_EQ(page.lists[0].row_count, 9);
  Press(dash::NavA);
  Draw();
  EXPECT_EQ(page.lists[0].row_count, 10);
}

TEST_F(PsxSectionsTest, TheUpscalerModesHelpFollowsTheHeights) {
  struct Case {
    Preset preset;
    const char* heights;
  };
  const Case cases[] = {
      {{{"upscaler", "fsr"}, {"resolution", "1080"}}, "At 1080p the game draws 720 lines high."},
      {{{"upscaler", "fsr"}, {"resolution", "1080"}, {"upscaler_mode", "balanced"}},
       "At 1080p the game draws 635 lines high."},
      {{{"upscaler", "nis"}, {"resolution", "1440"}, {"upscaler_mode", "performance"}},
       "At 1440p the game draws 720 lines high."},
      {{{"upscaler", "fsr"}, {"resolution", "100"}}, "At 240p the game draws 240 lines high."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heights);
    Store(c.preset);
    const Shown shown = ShowSection(0, "Graphics");
    ASSERT_EQ(shown.rows.at(1).label, "Upscaler mode");
    EXPECT_EQ(shown.rows[1].help, std::string("Quality draws closest to the resolution, Performance draws smaller "
                                              "for speed. ") + c.heights);
  }
}

TEST_F(PsxSectionsTest, PortOptionsAddRowsToTheirSection) {
  struct Case {
    const char* choices;
    std::vector<dash::ChoiceOption> options;
  };
  const Case cases[] = {
      {"", {}},
      {"original=Original (30 FPS),60=60 FPS", {{"original", "Original (30 FPS)"}, {"60", "60 FPS"}}},
      {"plain", {{"plain", "plain"}}},
      {"a=b=c,d", {{"a", "b=c"}, {"d", "d"}}},  // split at the first "="
      {"x,,y=", {{"x", "x"}, {"", ""}, {"y", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choices);
    const std::vector<dash::ChoiceOption> parsed = ParseOptionChoices(c.choices);
    ASSERT_EQ(parsed.size(), c.options.size());
    for (std::size_t i = 0; i < parsed.size(); ++i) {
      EXPECT_EQ(parsed[i].value, c.options[i].value);
      EXPECT_EQ(parsed[i].label, c.options[i].label);
    }
  }

  // Options of the Graphics section stand after "Stable geometry"; one of a section without options stands nowhere.
  GetHubConfig().games[0].options.push_back(
      {"Graphics", "Dither", "Keeps the original dithering.", "tobble.pc", "dither", "", "", "false", false});
  GetHubConfig().games[0].options.push_back(
      {"Network", "Server", "Where to race.", "tobble.pc", "server", "host", "a=A", "a", false});
  GetHubConfig().games[0].options.push_back(
      {"Audio", "Echo", "Only Display and Graphics take options.", "tobble.pc", "echo", "", "", "true", false});
  GetHubConfig().games[0].options.push_back(
      {"Graphics", "Music", "Nothing to choose.", "tobble.pc", "music", "track", "", "", false});
  Store({});
  const Shown graphics = ShowSection(0, "Graphics");
  EXPECT_EQ(graphics.IndexOf("Dither"), graphics.IndexOf("Stable geometry") + 1);
  EXPECT_EQ(graphics.rows[graphics.IndexOf("Dither")].help, "Keeps the original dithering.");
  for (const char* section : {"Display", "Graphics", "Controller", "Audio", "Saves and install", "Updates", "About"})
    for (const char* label : {"Server", "Echo"}) EXPECT_EQ(ShowSection(0, section).IndexOf(label), -1) << section;

  // The toggle of an on/off option writes "mod.<feature>"; a choice without choices shows "Custom" and stays.
  FocusRow(0, "Graphics", graphics.IndexOf("Dither"));
  Press(dash::NavA);
  EXPECT_EQ(app_->games[0]->settings->Get("mod.dither", ""), "true");
  ASSERT_EQ(graphics.IndexOf("Music"), graphics.IndexOf("Dither") + 1);
  FocusRow(0, "Graphics", graphics.IndexOf("Music"));
  for (dash::NavAction action : {dash::NavA, dash::NavRight, dash::NavLeft, dash::NavX}) Press(action);
  EXPECT_EQ(app_->games[0]->settings->Get("mod.music.track", "(absent)"), "(absent)");
}

// A controller the test plugs in: SDL's virtual joystick of the game-controller type.
class PsxSectionsInputTest : public PsxSectionsTest {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS), 0) << SDL_GetError();
    PsxSectionsTest::SetUp();
    PumpSdlEvents();
  }
  void TearDown() override {
    Detach();
    PsxSectionsTest::TearDown();
    SDL_Quit();
  }

  void Attach(const char* name) {
    const int device = test::AttachVirtualPad(name);
    ASSERT_GE(device, 0) << SDL_GetError();
    SDL_Joystick* joystick = SDL_JoystickOpen(device);
    ASSERT_NE(joystick, nullptr) << SDL_GetError();
    pads_.push_back({device, joystick});
    PumpSdlEvents();
  }
  void Detach() {
    for (auto it = pads_.rbegin(); it != pads_.rend(); ++it) {
      SDL_JoystickClose(it->second);
      SDL_JoystickDetachVirtual(it->first);
    }
    pads_.clear();
    PumpSdlEvents();
  }
  // One press of a button of the first pad, a frame down and a frame up.
  void Button(SDL_GameControllerButton button) {
    ASSERT_EQ(SDL_JoystickSetVirtualButton(pads_.at(0).second, button, SDL_PRESSED), 0);
    PumpSdlEvents();
    Draw();
    ASSERT_EQ(SDL_JoystickSetVirtualButton(pads_.at(0).second, button, SDL_RELEASED), 0);
    PumpSdlEvents();
    Draw();
  }

  std::vector<std::pair<int, SDL_Joystick*>> pads_;
};

TEST_F(PsxSectionsInputTest, TheConnectedControllersAreNamed) {
  EXPECT_EQ(ConnectedControllersText(), "None");
  Attach("Test pad");
  EXPECT_EQ(ConnectedControllersText(), "Test pad");
  Attach("Second pad");
  EXPECT_EQ(ConnectedControllersText(), "Test pad, Second pad");
  Detach();
  EXPECT_EQ(ConnectedControllersText(), "None");
}

// Every row of the four sections, changed one step by each kind of input from a fresh file: the key is in the
// game's file at once, and the port finds the translated value in its own files when it starts.
TEST_F(PsxSectionsInputTest, EveryRowSavesAtOnceAndReachesThePortAtThePlay) {
  ASSERT_TRUE(test::InstallRecordingPsxGame(Games()[0], folder_ / "port-run"));
  Attach("Test pad");
  const std::string run_dir = GameDir(Games()[0]) + "/usa";

  enum Step { kNext, kRight, kLeft };  // A (a click on a choice's right part, on a toggle anywhere), Right, Left
  struct Slider {
    float min = 0, max = 0, to = 0;  // the track's range and the value a click chooses
  };
  struct Case {
    const char* section;
    const char* label;
    Step step;
    Slider slider;
    Preset preset;
    const char* key;
    test::TomlLeaf stored;  // in the game's file
    const char* port_file;  // "settings.toml", "mods/state.toml" or "input.ini"
    const char* port_key;
    test::TomlLeaf found;   // what the port found; an INI value has the type "ini"
  };
  const Preset fsr = {{"upscaler", "fsr"}, {"resolution", "1080"}};
  const Case cases[] = {
      {"Display", "Window mode", kNext, {}, {}, "window_mode", {"str", "fullscreen"}, "settings.toml",
       "video.fullscreen", {"int", "2"}},
      {"Display", "Resolution", kNext, {}, {}, "resolution", {"int", "720"}, "settings.toml",
       "video.internal_resolution", {"int", "720"}},
      {"Display", "Monitor", kNext, {}, {}, "monitor", {"int", "1"}, "settings.toml", "video.monitor", {"int", "1"}},
      {"Display", "Vertical sync", kNext, {}, {}, "vsync", {"str", "adaptive"}, "settings.toml", "video.vsync",
       {"str", "adaptive"}},
      {"Display", "Widescreen", kNext, {}, {}, "mod.widescreen", {"bool", "false"}, "mods/state.toml",
       "feature[0].enabled", {"bool", "false"}},
      {"Display", "Frame rate", kNext, {}, {}, "mod.frame-rate.rate", {"int", "60"}, "mods/state.toml",
       "feature[1].values.rate", {"str", "60"}},
      {"Display", "Draw distance", kNext, {}, {}, "mod.draw-distance.distance", {"str", "farther"},
       "mods/state.toml", "feature[2].values.distance", {"str", "farther"}},
      {"Display", "Widescreen movies", kNext, {}, {}, "fmv_fill", {"bool", "false"}, "settings.toml",
       "video.fmv_fill", {"bool", "false"}},
      {"Display", "Fill the screen", kNext, {}, {}, "stretch", {"bool", "true"}, "settings.toml", "video.stretch",
       {"bool", "true"}},
      {"Display", "Frame rate counter", kNext, {}, {}, "fps_counter", {"bool", "true"}, "settings.toml",
       "video.fps_counter", {"bool", "true"}},
      {"Graphics", "Upscaler", kNext, {}, {}, "upscaler", {"str", "fsr"}, "settings.toml", "video.upscaler",
       {"str", "fsr"}},
      {"Graphics", "Upscaler mode", kNext, {}, fsr, "upscaler_mode", {"str", "balanced"}, "settings.toml",
       "video.internal_resolution", {"int", "635"}},
      {"Graphics", "Upscaler sharpness", kRight, {0, 100, 55}, fsr, "upscaler_sharpness", {"int", "55"},
       "settings.toml", "video.upscaler_sharpness", {"int", "55"}},
      {"Graphics", "Anti aliasing", kNext, {}, {}, "antialiasing", {"str", "off"}, "settings.toml", "video.fxaa",
       {"bool", "false"}},
      {"Graphics", "Smooth textures", kNext, {}, {}, "texture_filtering", {"bool", "true"}, "settings.toml",
       "video.texture_filtering", {"str", "bilinear"}},
      {"Graphics", "Stable geometry", kNext, {}, {}, "geometry_correction", {"bool", "false"}, "settings.toml",
       "video.perspective_texturing", {"bool", "false"}},
      {"Graphics", "Sharpening", kRight, {0, 100, 5}, {}, "sharpen", {"int", "5"}, "settings.toml", "video.sharpen",
       {"int", "5"}},
      {"Graphics", "Brightness", kRight, {50, 150, 105}, {}, "brightness", {"int", "105"}, "settings.toml",
       "video.brightness", {"int", "105"}},
      {"Graphics", "Screen filter", kNext, {}, {}, "screen_filter", {"str", "crt"}, "settings.toml",
       "video.crt_filter", {"str", "crt"}},
      {"Graphics", "Scanlines", kRight, {0, 100, 5}, {}, "scanlines", {"int", "5"}, "settings.toml",
       "video.scanline_strength", {"float", "0.05"}},
      {"Controller", "Player 1", kNext, {}, {}, "p1_input", {"str", "keyboard"}, "settings.toml",
       "controller.p1_device", {"str", "keyboard"}},
      {"Controller", "Player 2", kNext, {}, {}, "p2_input", {"str", "controller"}, "settings.toml",
       "controller.p2_device", {"str", "gamepad"}},
      {"Controller", "Vibration", kLeft, {0, 100, 90}, {}, "vibration", {"int", "90"}, "input.ini",
       "controller.vibration", {"ini", "90"}},
      {"Controller", "Stick deadzone", kRight, {0, 50, 11}, {}, "deadzone", {"int", "11"}, "settings.toml",
       "controller.deadzone", {"int", "3604"}},
      {"Audio", "Volume", kLeft, {0, 100, 95}, {}, "volume", {"int", "95"}, "settings.toml", "audio.volume",
       {"int", "95"}},
      {"Audio", "Sound delay", kNext, {}, {}, "audio_latency", {"str", "normal"}, "settings.toml",
       "audio.latency_ms", {"int", "150"}},
      {"Audio", "High quality audio", kNext, {}, {}, "spu_hq", {"bool", "true"}, "settings.toml", "audio.spu_hq",
       {"bool", "true"}},
  };
  const char* inputs[] = {"keyboard", "controller", "mouse"};

  // What was saved and what the port found, per case and input; read together at the end.
  struct Run {
    std::string what;
    const Case* c;
    std::string saved;  // a copy of the game's file right after the change
    std::string found;  // the port's copy of its file
  };
  std::vector<Run> runs;
  int n = 0;
  for (const Case& c : cases) {
    for (const char* input : inputs) {
      SCOPED_TRACE(testing::Message() << c.label << " by " << input);
      Store(c.preset);
      fs::remove(run_dir + "/settings.toml");
      fs::remove_all(run_dir + "/mods");
      WriteFile(run_dir + "/input.ini", "[controller]\nvibration = 40\n");
      const Shown shown = ShowSection(0, c.section);
      const int row = shown.IndexOf(c.label);
      ASSERT_GE(row, 0);
      app_->games[0]->settings_page = SectionsPageState{};

      const std::string input_name = input;
      if (input_name == "keyboard") {
        FocusRow(0, c.section, row);
        Tap(c.step == kNext ? SDLK_RETURN : c.step == kRight ? SDLK_RIGHT : SDLK_LEFT);
        Draw();
      } else if (input_name == "controller") {
        app_->OpenGameSettings(0, c.section);
        Draw();
        for (int i = 0; i < row; ++i) Button(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
        Button(c.step == kNext    ? SDL_CONTROLLER_BUTTON_A
               : c.step == kRight ? SDL_CONTROLLER_BUTTON_DPAD_RIGHT
                                  : SDL_CONTROLLER_BUTTON_DPAD_LEFT);
      } else {
        // The page opens with its section list focused; the mouse scrolls a row below the view into it first.
        app_->OpenGameSettings(0, nullptr);
        app_->games[0]->settings_page.selected = IndexOfSection(SectionsForGame(*app_, 0), c.section);
        app_->games[0]->settings_page.rows_focused = false;
        Draw();
        const dash::RowsState& list = app_->games[0]->settings_page.lists.at(app_->games[0]->settings_page.selected);
        const float view = kRowsBottom - kRowsTop;
        if (shown.rows[row].top + 60.0f > view) {
          MouseTo(600.0f, 400.0f);
          SDL_Event wheel{};
          wheel.type = SDL_MOUSEWHEEL;
          wheel.wheel.y = -10;
          wheel.wheel.preciseY = -10.0f;
          dash::ProcessInputEvent(wheel);
          Draw();
          ASSERT_GT(list.scroll, 0.0f);
        }
        const float y = kRowsTop + shown.rows[row].top - list.scroll + 30.0f;
        ASSERT_LT(y, kRowsBottom);
        // A choice steps forward from a click on its right part; a slider's track runs from 234 to 64 units left
        // of the value's right edge, 24 inside the list.
        float x = kRowsRight - 30.0f;
        if (c.slider.max > c.slider.min) {
          const float track_left = kRowsRight - 24.0f - 64.0f - 170.0f;
          x = track_left + 170.0f * (c.slider.to - c.slider.min) / (c.slider.max - c.slider.min);
        }
        MouseTo(std::round(x), y);
        Click(std::round(x), y);
        Draw();
        EXPECT_TRUE(app_->games[0]->settings_page.rows_focused);
      }

      // Saved at once, before anything else happens.
      const std::string saved = folder_ / ("saved-" + std::to_string(n) + ".toml");
      fs::copy_file(app_->games[0]->settings->path, saved);
      // The next Play: the port gets its files written from the game's file.
      ASSERT_TRUE(app_->StartGame(0));
      WaitForPortEnd(*app_);
      const std::string found = folder_ / ("found-" + std::to_string(n));
      fs::rename(folder_ / "port-run/found", found);
      fs::remove_all(folder_ / "port-run");
      runs.push_back({std::string(c.label) + " by " + input, &c, saved, found + "/" + c.port_file});
      ++n;
    }
  }

  std::vector<std::string> toml_paths;
  for (const Run& run : runs) {
    toml_paths.push_back(run.saved);
    if (std::string(run.c->port_file) != "input.ini") toml_paths.push_back(run.found);
  }
  const std::vector<test::TomlDocument> documents = test::ReadTomlFiles(toml_paths);
  ASSERT_EQ(documents.size(), toml_paths.size());
  std::size_t next = 0;
  for (const Run& run : runs) {
    SCOPED_TRACE(run.what);
    const Case& c = *run.c;
    const test::TomlDocument& saved = documents[next++];
    ASSERT_TRUE(saved.valid) << saved.error;
    // The changed key, and nothing but the preset beside it.
    ASSERT_EQ(saved.leaves.count(c.key), 1u);
    EXPECT_EQ(saved.leaves.at(c.key), c.stored);
    EXPECT_EQ(saved.leaves.size(), c.preset.size() + 1);
    if (std::string(c.port_file) == "input.ini") {
      const test::IniDocument ini = test::ReadIniFile(run.found);
      ASSERT_TRUE(ini.valid) << ini.error;
      EXPECT_EQ(ini.values.at(c.port_key), c.found.text);
      continue;
    }
    const test::TomlDocument& found = documents[next++];
    ASSERT_TRUE(found.valid) << found.error;
    ASSERT_EQ(found.leaves.count(c.port_key), 1u);
    EXPECT_EQ(found.leaves.at(c.port_key), c.found);
  }
}

}  // namespace
}  // namespace qst::hub
