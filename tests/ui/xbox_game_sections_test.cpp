// The Xbox 360 port's sections on an App of the test's own, with the Xbox 360 test record's five feature flags on
// and off: which sections and rows stand there, the size rows worked out from the stored window size, vertical sync
// stored the port's way round, the upscaler keeping its mode, the help that names the size the game draws at, the
// achievements and their sample pop-up, and every row's change saved at once under the key the port reads (the file
// read back by python's tomllib).
#include "ui/xbox_game_sections.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/install_layout.h"
#include "install/install_state.h"
#include "support/fake_textures.h"
#include "support/picture_builder.h"
#include "support/tomllib_reader.h"
#include "support/xbox_flags_off_record.h"
#include "support/xbox_test_record.h"
#include "ui/dash_toast.h"
#include "ui/game_settings.h"
#include "ui/home_screen_sources.h"
#include "ui/key_bindings.h"
#include "ui/modal.h"
#include "ui/section_test_app.h"
#include "update/art_cache.h"
#include "update/art_files.h"

namespace qst::hub {
namespace {

namespace fs = std::filesystem;
using test::TomlLeaf;
using test::WriteFile;
using Preset = std::vector<std::pair<const char*, const char*>>;
using Leaves = std::map<std::string, TomlLeaf>;

constexpr int kDisc = test::kXboxTestDiscGame;        // video heights 720 and 1080, a mouse-sensitivity setting
constexpr int kPackage = test::kXboxTestPackageGame;  // neither

const std::vector<std::string> kSharedSections = {"Saves and install", "Updates", "About"};

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<std::string> BindingLabels() {
  std::vector<std::string> labels;
  for (const KeyBindingRow& row : KeyBindings()) labels.push_back(row.label);
  return labels;
}

class XboxSectionsTest : public test::SectionTest {
 protected:
  void SetUp() override {
    SectionTest::SetUp();
    UseRecord(true);
  }

  // The test record with its flags on or off, and a fresh App on it.
  void UseRecord(bool flags_on) {
    GetHubConfig() = flags_on ? test::MakeXboxTestHubConfig() : test::MakeXboxFlagsOffTestHubConfig();
    MakeApp();
    flags_on_ = flags_on;
  }

  // A fresh settings file of `game` holding only `preset`, read as a page opening would.
  void Store(int game, const Preset& preset) {
    TomlSettings& store = *app_->games[game]->settings;
    fs::remove(store.path);
    store.Load();
    for (const auto& [key, value] : preset) store.Set(key, value);
    ASSERT_TRUE(store.Save());
  }
  std::string Stored(int game, const char* key) { return app_->games[game]->settings->Get(key, "(absent)"); }

  std::vector<std::string> SectionNames(int game) {
    std::vector<std::string> names;
    for (const Section& section : SectionsForGame(*app_, game)) names.push_back(section.name);
    return names;
  }

  // The game counts as ready to play, with these achievement definitions in its data (none: no file).
  void Install(int game, const char* definitions) {
    const std::string folder = GameDataDir(Games()[game]) + "/achievements";
    fs::remove_all(folder);
    if (definitions) WriteFile(folder + "/achievements.toml", definitions);
    app_->install_states[game] = kReadyToPlay;
    app_->games[game]->achievements.loaded = false;
  }

  bool flags_on_ = true;
};

TEST_F(XboxSectionsTest, TheSectionsFollowTheControllerFlag) {
  const std::vector<std::string> on = Concat(
      {"Display", "Graphics", "Controller", "Keyboard and mouse", "Audio", "Achievements"}, kSharedSections);
  const std::vector<std::string> off =
      Concat({"Display", "Graphics", "Keyboard and mouse", "Audio", "Achievements"}, kSharedSections);
  for (int game : {kDisc, kPackage}) EXPECT_EQ(SectionNames(game), on) << game;
  EXPECT_EQ(FindSection(*app_, kDisc, "Keyboard and mouse"), 3);
  UseRecord(false);
  for (int game : {kDisc, kPackage}) EXPECT_EQ(SectionNames(game), off) << game;
  EXPECT_EQ(off.size(), 8u);
  EXPECT_EQ(FindSection(*app_, kDisc, "Keyboard and mouse"), 2);
  EXPECT_EQ(FindSection(*app_, kDisc, "Controller"), -1);
  EXPECT_EQ(FindSection(*app_, kDisc, "Achievements"), 4);
}

TEST_F(XboxSectionsTest, WhichRowsStandThereByTheFlagsTheGameAndTheFile) {
  const std::vector<std::string> graphics_off = {"Upscaler", "Anti aliasing", "Texture filtering"};
  const std::vector<std::string> graphics_mode = {"Upscaler", "Upscaler mode", "Anti aliasing", "Texture filtering"};
  const std::vector<std::string> graphics_scale = {"Upscaler", "Render resolution", "Anti aliasing",
                                                   "Texture filtering"};
  const std::vector<std::string> controller = {
      "Invert horizontal",    "Invert vertical",       "Camera sensitivity",   "Stick deadzone",
      "Vibration",            "A acts as",             "B acts as",            "X acts as",
      "Y acts as",            "Left bumper acts as",   "Right bumper acts as", "Left trigger acts as",
      "Right trigger acts as", "Start acts as",        "Back acts as",         "Left stick click acts as",
      "Right stick click acts as"};
  const std::vector<std::string> keys_disc = Concat(
      Concat({"Keyboard and mouse", "Mouse look", "Mouse sensitivity", "Invert mouse up and down"}, BindingLabels()),
      {"Reset keys"});
  const std::vector<std::string> keys_package =
      Concat(Concat({"Keyboard and mouse", "Mouse look", "Mouse sensitivity"}, BindingLabels()), {"Reset keys"});
  struct Case {
    bool flags_on;
    int game;
    const char* section;
    Preset preset;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {true, kDisc, "Display", {},
       {"Window mode", "Resolution", "Monitor", "Vertical sync", "Frame rate", "Keep the original shape"}},
      {false, kDisc, "Display", {}, {"Window mode", "Window size", "Monitor", "Vertical sync",
                                     "Keep the original shape"}},
      {true, kDisc, "Graphics", {}, graphics_off},
      {true, kDisc, "Graphics", {{"present_effect", "bilinear"}}, graphics_off},
      {true, kDisc, "Graphics", {{"present_effect", "fsr"}}, graphics_mode},
      {true, kDisc, "Graphics", {{"present_effect", "nis"}}, graphics_mode},
      {true, kDisc, "Graphics", {{"present_effect", "Bilinear"}}, graphics_mode},  // only the exact word is off
      {false, kDisc, "Graphics", {}, graphics_scale},
      {false, kDisc, "Graphics", {{"present_effect", "fsr"}}, graphics_scale},
      {true, kDisc, "Controller", {}, controller},
      {true, kDisc, "Keyboard and mouse", {}, keys_disc},
      {true, kPackage, "Keyboard and mouse", {}, keys_package},
      {false, kPackage, "Keyboard and mouse", {}, keys_package},
      {true, kDisc, "Audio", {}, {"Mute"}},
      {false, kDisc, "Audio", {}, {"Mute"}},
      // Not installed: only the sentence that says so.
      {true, kDisc, "Achievements", {}, {}},
      {false, kDisc, "Achievements", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.section << (c.flags_on ? " flags on" : " flags off") << " game " << c.game
                                    << " with " << c.preset.size() << " keys set");
    if (c.flags_on != flags_on_) UseRecord(c.flags_on);
    Store(c.game, c.preset);
    EXPECT_EQ(ShowSection(c.game, c.section).Labels(), c.rows);
  }
  // The flag-less record's Graphics has no video modes to follow, and the ports differ in their mouse settings.
  struct Help {
    bool flags_on;
    int game;
    const char* section;
    const char* label;
    const char* help;
  };
  const Help helps[] = {
      {true, kDisc, "Graphics", "Upscaler",
       "Scales the picture up to your screen. AMD FSR 1 works on any graphics card, NVIDIA NIS suits NVIDIA cards. "
       "Off draws at the resolution chosen under Display."},
      {false, kDisc, "Graphics", "Upscaler",
       "Scales the picture up to your screen. AMD FSR 1 works on any graphics card, NVIDIA NIS suits NVIDIA cards. "
       "Off draws at the render resolution you choose."},
      {true, kDisc, "Keyboard and mouse", "Mouse sensitivity",
       "How fast the mouse turns the camera. The same mouse movement always turns it the same amount, at any speed."},
      {true, kPackage, "Keyboard and mouse", "Mouse sensitivity", "How fast the mouse turns the camera."},
      {true, kDisc, "Keyboard and mouse", "Look up", "Press A, or click, then press the key to use."},
      {true, kDisc, "Controller", "Left trigger acts as", "What the game sees when you press this button."},
  };
  for (const Help& h : helps) {
    SCOPED_TRACE(h.label);
    if (h.flags_on != flags_on_) UseRecord(h.flags_on);
    Store(h.game, {});
    const Shown shown = ShowSection(h.game, h.section);
    ASSERT_GE(shown.IndexOf(h.label), 0);
    EXPECT_EQ(shown.rows[shown.IndexOf(h.label)].help, h.help);
  }
}

// The size row is worked out from the stored pair; a pair of no entry shows "Custom", from which any step lands on
// the first entry.
TEST_F(XboxSectionsTest, TheSizeRowsWriteTheirPairs) {
  ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);  // the desktop's height then reads as 1080
  struct Case {
    bool flags_on;
    int game;
    Preset preset;
    SDL_Keycode key;
    // window width and height, then the video mode's width and height and the render scale ("(absent)": none)
    std::vector<const char*> stored;
  };
  const Case cases[] = {
      // Nothing stored reads as 1920 x 1080; 1440 lines are the disc game's 720 twice.
      {true, kDisc, {}, SDLK_RIGHT, {"2560", "1440", "1280", "720", "2"}},
      {true, kDisc, {}, SDLK_LEFT, {"1280", "720", "1280", "720", "1"}},
      {true, kDisc, {{"window_width", "2560"}, {"window_height", "1440"}}, SDLK_RIGHT,
       {"3840", "2160", "1280", "720", "3"}},
      // "Your screen" is 0 x 0, and the desktop's 1080 lines are one of the game's own heights.
      {true, kDisc, {{"window_width", "1366"}, {"window_height", "768"}}, SDLK_RIGHT, {"0", "0", "1920", "1080", "1"}},
      {true, kDisc, {{"window_width", "3840"}, {"window_height", "2160"}}, SDLK_RETURN,
       {"0", "0", "1920", "1080", "1"}},
      // The package game has the one base height 720.
      {true, kPackage, {{"window_width", "0"}, {"window_height", "0"}}, SDLK_RIGHT,
       {"1280", "720", "1280", "720", "1"}},
      {true, kPackage, {}, SDLK_RIGHT, {"2560", "1440", "1280", "720", "2"}},
      // Without video modes only the window's size is written.
      {false, kPackage, {}, SDLK_RIGHT, {"1280", "720", "(absent)", "(absent)", "(absent)"}},
      {false, kPackage, {{"window_width", "1366"}, {"window_height", "768"}}, SDLK_RIGHT,
       {"0", "0", "(absent)", "(absent)", "(absent)"}},
      {false, kPackage, {{"window_width", "1600"}, {"window_height", "900"}}, SDLK_RIGHT,
       {"1920", "1080", "(absent)", "(absent)", "(absent)"}},
      {false, kDisc, {{"window_width", "1920"}, {"window_height", "1080"}}, SDLK_LEFT,
       {"1600", "900", "(absent)", "(absent)", "(absent)"}},
      {false, kDisc, {{"window_width", "3840"}, {"window_height", "2160"}}, SDLK_RIGHT,  // stops at the last
       {"3840", "2160", "(absent)", "(absent)", "(absent)"}},
  };
  const char* keys[] = {"window_width", "window_height", "video_mode_width", "video_mode_height",
                        "resolution_scale"};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.flags_on ? "flags on" : "flags off") << " game " << c.game << " with "
                                    << c.preset.size() << " keys set, key " << c.key);
    if (c.flags_on != flags_on_) UseRecord(c.flags_on);
    Store(c.game, c.preset);
    FocusRow(c.game, "Display", 1);
    Tap(c.key);
    Draw();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Stored(c.game, keys[i]), c.stored[i]) << keys[i];
    // Saved at once.
    app_->games[c.game]->settings->Load();
    EXPECT_EQ(Stored(c.game, "window_height"), c.stored[1]);
  }
}

TEST_F(XboxSectionsTest, VerticalSyncIsStoredInvertedInBothKeys) {
  constexpr const char* kD3d12 = "d3d12_allow_variable_refresh_rate_and_tearing";
  constexpr const char* kVulkan = "vulkan_allow_present_mode_immediate";
  struct Case {
    Preset preset;
    SDL_Keycode key;  // Enter flips, Right turns on, Delete (X, the default) turns off
    const char* stored;  // in both keys
  };
  const Case cases[] = {
      {{}, SDLK_RETURN, "false"},  // tearing allowed until set: shown off, so A turns sync on
      {{{kD3d12, "false"}}, SDLK_RETURN, "true"},
      {{{kD3d12, "true"}, {kVulkan, "false"}}, SDLK_RETURN, "false"},  // the shown state is the first key's
      {{}, SDLK_RIGHT, "false"},
      {{{kD3d12, "false"}}, SDLK_DELETE, "true"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.preset.size() << " keys set, key " << c.key);
    Store(kDisc, c.preset);
    FocusRow(kDisc, "Display", 3);
    Tap(c.key);
    Draw();
    EXPECT_EQ(Stored(kDisc, kD3d12), c.stored);
    EXPECT_EQ(Stored(kDisc, kVulkan), c.stored);
  }
  // Right on a row that is on already, and X on one that is off, change nothing.
  for (const Case& c : {Case{{{kD3d12, "false"}}, SDLK_RIGHT, "false"}, Case{{}, SDLK_DELETE, "(absent)"}}) {
    Store(kDisc, c.preset);
    FocusRow(kDisc, "Display", 3);
    Tap(c.key);
    Draw();
    EXPECT_EQ(Stored(kDisc, kD3d12), c.stored);
    EXPECT_EQ(Stored(kDisc, kVulkan), "(absent)");
  }
}

TEST_F(XboxSectionsTest, TheUpscalerKeepsItsModeAsTheRenderQualityRuleSays) {
  constexpr const char* kQuality = "hwm_render_quality";
  Store(kDisc, {});
  struct Step {
    SDL_Keycode key;      // on the row below
    int row;              // 0 Upscaler, 1 Upscaler mode
    const char* effect;   // present_effect afterwards
    const char* quality;  // hwm_render_quality afterwards
    bool mode_row;        // "Upscaler mode" stands there afterwards
  };
  const Step steps[] = {
      {SDLK_RETURN, 0, "fsr", "quality", true},        // on from nothing stored: "quality"
      {SDLK_RETURN, 1, "fsr", "balanced", true},       // a mode of the player's
      {SDLK_RIGHT, 0, "nis", "balanced", true},        // survives the other upscaler
      {SDLK_LEFT, 0, "fsr", "balanced", true},
      {SDLK_LEFT, 0, "bilinear", "custom", false},     // off keeps no mode
      {SDLK_RETURN, 0, "fsr", "quality", true},        // and back on from there starts at "quality" again
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.effect << " " << s.quality);
    FocusRow(kDisc, "Graphics", s.row);
    Tap(s.key);
    Draw();
    EXPECT_EQ(Stored(kDisc, "present_effect"), s.effect);
    EXPECT_EQ(Stored(kDisc, kQuality), s.quality);
    EXPECT_EQ(ShowSection(kDisc, "Graphics").IndexOf("Upscaler mode") == 1, s.mode_row);
  }
  // A mode of no known steps, written by hand, is kept when the upscaler goes from one to the other.
  Store(kDisc, {{"present_effect", "fsr"}, {kQuality, "ultra"}});
  FocusRow(kDisc, "Graphics", 0);
  Tap(SDLK_RIGHT);
  Draw();
  EXPECT_EQ(Stored(kDisc, kQuality), "ultra");

  // Without the render-quality choice the upscaler is all there is.
  UseRecord(false);
  Store(kDisc, {});
  FocusRow(kDisc, "Graphics", 0);
  Tap(SDLK_RETURN);
  Draw();
  EXPECT_EQ(Stored(kDisc, "present_effect"), "fsr");
  EXPECT_EQ(Stored(kDisc, kQuality), "(absent)");
  Tap(SDLK_LEFT);
  Draw();
  EXPECT_EQ(Stored(kDisc, "present_effect"), "bilinear");
  EXPECT_EQ(Stored(kDisc, kQuality), "(absent)");
}

TEST_F(XboxSectionsTest, TheUpscalerModesHelpNamesTheSizeTheGameDrawsAt) {
  ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);  // the desktop's height then reads as 1080
  const std::string first = "Quality draws closest to your screen, Performance draws smaller for speed. The game "
                            "draws in steps of its original 720p, so two modes can give the same size. ";
  struct Case {
    bool video_modes;
    Preset preset;
    const char* sentence;
  };
  const Case cases[] = {
      {true, {}, "On your 1080p screen the game draws at 1280 \u00d7 720."},
      {true, {{"window_height", "0"}}, "On your 1080p screen the game draws at 1280 \u00d7 720."},
      {true, {{"window_height", "2160"}}, "At 2160p the game draws at 2560 \u00d7 1440."},
      {true, {{"window_height", "2160"}, {"hwm_render_quality", "performance"}},
       "At 2160p the game draws at 1280 \u00d7 720."},
      {true, {{"window_height", "1440"}, {"hwm_render_quality", "native"}},
       "At 1440p the game draws at 2560 \u00d7 1440."},
      {true, {{"window_height", "4320"}, {"hwm_render_quality", "balanced"}},
       "At 4320p the game draws at 5120 \u00d7 2880."},
      {true, {{"hwm_render_quality", "custom"}}, ""},  // no steps for a mode it does not know
      // Without video modes the stored window is no output size.
      {false, {{"window_height", "2160"}}, "On your 1080p screen the game draws at 1280 \u00d7 720."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sentence);
    GetHubConfig().has_video_modes = c.video_modes;
    Preset preset = c.preset;
    preset.push_back({"present_effect", "fsr"});
    Store(kDisc, preset);
    const Shown shown = ShowSection(kDisc, "Graphics");
    ASSERT_EQ(shown.IndexOf("Upscaler mode"), 1);
    EXPECT_EQ(shown.rows[1].help, first + c.sentence);
  }
}

constexpr const char* kDefinitions =
    "[[achievements]]\nid = 1\nlabel = \"Low Tide\"\ndescription = \"Reach the gate.\"\ngamerscore = 10\n"
    "icon_path = \"one.png\"\n"
    "[[achievements]]\nid = 2\nlabel = \"High Tide\"\ndescription = \"Reach the tower.\"\ngamerscore = 20\n"
    "[[achievements]]\nid = 3\nlabel = \"Drowned\"\ndescription = \"Sink.\"\ngamerscore = 5\n"
    "icon_path = \"three.png\"\n";

TEST_F(XboxSectionsTest, AchievementsStandThereOnceTheGameIsInstalled) {
  const std::vector<std::string> notifications = {"Notifications", "Sound", "Volume", "Test notification"};
  const std::vector<std::string> list = {"", "", ""};  // achievement rows carry no label
  struct Case {
    bool flags_on;
    bool installed;
    const char* definitions;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {true, false, kDefinitions, {}},
      {true, true, nullptr, notifications},
      {true, true, kDefinitions, Concat(notifications, list)},
      {false, false, kDefinitions, {}},
      {false, true, nullptr, {}},
      {false, true, kDefinitions, list},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.flags_on ? "flags on" : "flags off") << (c.installed ? " installed" : "")
                                    << (c.definitions ? " with achievements" : ""));
    if (c.flags_on != flags_on_) UseRecord(c.flags_on);
    Store(kDisc, {});
    if (c.installed) Install(kDisc, c.definitions);
    const Shown shown = ShowSection(kDisc, "Achievements");
    EXPECT_EQ(shown.Labels(), c.rows);
    if (c.definitions && c.installed) {
      // In the file's order, each with its description as the help.
      const std::size_t first = shown.rows.size() - 3;
      EXPECT_EQ(shown.rows[first].help, "Reach the gate.");
      EXPECT_EQ(shown.rows[first + 2].help, "Sink.");
    }
  }
}

class TestNotificationTest : public XboxSectionsTest {
 protected:
  void SetUp() override {
    XboxSectionsTest::SetUp();
    test::FakeTextureLog() = test::TextureLog{};
    app_->create_texture = test::FakeCreateTexture;
    // An art id of this process's own, so that its cache folder belongs to this test.
    GetHubConfig().games[kDisc].art_id = 700000000 + static_cast<int>(::getpid() % 100000000);
  }
  void TearDown() override {
    dash::CloseModal();
    app_->art.reset();
    fs::remove_all(ArtFolder(Games()[kDisc].art_id));
    XboxSectionsTest::TearDown();
  }

  // The game with these achievements, its icons as small pictures beside them.
  void InstallWithIcons(const char* definitions) {
    Install(kDisc, definitions);
    const std::string folder = GameDataDir(Games()[kDisc]) + "/achievements";
    for (const char* name : {"one.png", "three.png"})
      WriteFile(folder + "/" + name, test::PngBytes(4, 4, test::SolidPixels(4, 4, 0xff3060c0u)));
  }
  // The game's grid picture in the art cache, uploaded as the frame would.
  Texture CachedGridArt() {
    const std::string folder = ArtFolder(Games()[kDisc].art_id);
    fs::create_directories(folder);
    WriteFile(folder + "/grid.png", test::PngBytes(8, 4, test::SolidPixels(8, 4, 0xff20a040u)));
    SetArtDownloadsEnabled(false);
    std::vector<int> ids;
    for (const GameInfo& game : Games()) ids.push_back(game.art_id);
    app_->art = std::make_unique<ArtCache>(ids, test::FakeCreateTexture);
    app_->art->Run();
    app_->art->UploadPending();
    SetArtDownloadsEnabled(true);
    return GameArtOf(*app_, kDisc).grid;
  }
  // "Test notification" pressed; the sample pop-up as it stands afterwards.
  dash::AchievementToast Test() {
    const Shown shown = ShowSection(kDisc, "Achievements");
    FocusRow(kDisc, "Achievements", shown.IndexOf("Test notification"));
    dash::GetAchievementToast() = dash::AchievementToast{};
    test::PlayedSounds().clear();
    Tap(SDLK_RETURN);
    Draw();
    return dash::GetAchievementToast();
  }
  std::vector<test::PlayedSound> Chimes() {
    std::vector<test::PlayedSound> chimes;
    for (const test::PlayedSound& s : test::PlayedSounds())
      if (s.id == 7) chimes.push_back(s);
    return chimes;
  }
};

TEST_F(TestNotificationTest, ItGoesThroughTheIconsWithTheChimeAsSet) {
  InstallWithIcons(kDefinitions);
  Store(kDisc, {});
  // The two icons in turn (the first and the third achievement's), then the first again; each with the chime at
  // the default volume. Each page opening loads the icons anew, so they are told apart by their achievement.
  std::vector<int> icons;
  for (int i = 0; i < 3; ++i) {
    const dash::AchievementToast toast = Test();
    EXPECT_GE(toast.shown_at, 0.0);
    EXPECT_EQ(toast.name, "Test achievement");
    EXPECT_EQ(toast.gamerscore, 10);
    const std::vector<Texture>& textures = app_->games[kDisc]->achievements.textures;
    ASSERT_EQ(textures.size(), 3u);
    ASSERT_NE(toast.icon.id, 0u);
    icons.push_back(toast.icon.id == textures[0].id ? 0 : toast.icon.id == textures[2].id ? 2 : -1);
    ASSERT_EQ(Chimes().size(), 1u);
    EXPECT_FLOAT_EQ(Chimes()[0].volume, 0.8f);
  }
  EXPECT_NE(icons[0], -1);
  EXPECT_NE(icons[1], -1);
  EXPECT_NE(icons[0], icons[1]);
  EXPECT_EQ(icons[2], icons[0]);

  // The volume and the sound as stored.
  Store(kDisc, {{"hwm_achievement_volume", "35"}});
  Test();
  ASSERT_EQ(Chimes().size(), 1u);
  EXPECT_FLOAT_EQ(Chimes()[0].volume, 0.35f);
  Store(kDisc, {{"hwm_achievement_sound", "false"}});
  EXPECT_GE(Test().shown_at, 0.0);
  EXPECT_TRUE(Chimes().empty());

  // Notifications off: a plain notice, and no pop-up.
  Store(kDisc, {{"hwm_achievement_toasts", "false"}});
  const dash::AchievementToast toast = Test();
  EXPECT_LT(toast.shown_at, 0.0);
  EXPECT_TRUE(Chimes().empty());
  EXPECT_EQ(dash::GetToast().text, "Notifications are off. Switch them on to see the test.");
  EXPECT_FALSE(dash::GetToast().error);
}

TEST_F(TestNotificationTest, WithoutIconsTheGamesGridArtStandsIn) {
  // The definitions name no icon that is there.
  Install(kDisc, kDefinitions);
  Store(kDisc, {});
  const Texture grid = CachedGridArt();
  ASSERT_NE(grid.id, 0u);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(Test().icon.id, grid.id);
  // Before the definitions exist as well.
  Install(kDisc, nullptr);
  EXPECT_EQ(Test().icon.id, grid.id);
}

// Every row of every section changed once from a fresh file, by keyboard: what the game's file holds afterwards, read
// by python's tomllib, is the preset and the row's keys under the names the port reads, with TOML types it can read.
TEST_F(XboxSectionsTest, EveryRowSavesThePortsKeysAtOnce) {
  enum Step { kNext, kRight, kLeft, kCapture, kConfirm };  // Enter, Right, Left, a captured key, a confirmed reset
  struct Case {
    bool flags_on;
    int game;
    const char* section;
    std::string label;
    Step step;
    Preset preset;
    Leaves written;
    SDL_Keycode captured = 0;
  };
  auto str = [](std::string text) { return TomlLeaf{"str", std::move(text)}; };
  auto integer = [](std::string text) { return TomlLeaf{"int", std::move(text)}; };
  auto boolean = [](std::string text) { return TomlLeaf{"bool", std::move(text)}; };
  auto number = [](std::string text) { return TomlLeaf{"float", std::move(text)}; };
  std::vector<Case> cases = {
      {true, kDisc, "Display", "Window mode", kNext, {}, {{"fullscreen", boolean("false")}}},
      {true, kDisc, "Display", "Resolution", kRight, {},
       {{"window_width", integer("2560")}, {"window_height", integer("1440")}, {"video_mode_width", integer("1280")},
        {"video_mode_height", integer("720")}, {"resolution_scale", integer("2")}}},
      {true, kDisc, "Display", "Monitor", kNext, {}, {{"monitor", integer("1")}}},
      {true, kDisc, "Display", "Vertical sync", kNext, {},
       {{"d3d12_allow_variable_refresh_rate_and_tearing", boolean("false")},
        {"vulkan_allow_present_mode_immediate", boolean("false")}}},
      {true, kDisc, "Display", "Frame rate", kNext, {}, {{"hwm_frame_rate", integer("120")}}},
      {true, kDisc, "Display", "Keep the original shape", kNext, {}, {{"present_letterbox", boolean("false")}}},
      {true, kDisc, "Graphics", "Upscaler", kNext, {},
       {{"present_effect", str("fsr")}, {"hwm_render_quality", str("quality")}}},
      {true, kDisc, "Graphics", "Upscaler mode", kNext, {{"present_effect", "fsr"}},
       {{"present_effect", str("fsr")}, {"hwm_render_quality", str("balanced")}}},
      {true, kDisc, "Graphics", "Anti aliasing", kNext, {}, {{"swap_post_effect", str("fxaa_extreme")}}},
      {true, kDisc, "Graphics", "Texture filtering", kNext, {}, {{"anisotropic_override", integer("4")}}},
      {true, kDisc, "Controller", "Invert horizontal", kNext, {}, {{"hwm_invert_x", boolean("true")}}},
      {true, kDisc, "Controller", "Invert vertical", kNext, {}, {{"hwm_invert_y", boolean("true")}}},
      {true, kDisc, "Controller", "Camera sensitivity", kRight, {}, {{"hwm_stick_sensitivity", integer("105")}}},
      {true, kDisc, "Controller", "Stick deadzone", kRight, {}, {{"hwm_deadzone", integer("1")}}},
      {true, kDisc, "Controller", "Vibration", kLeft, {}, {{"hwm_vibration", integer("95")}}},
      {true, kDisc, "Keyboard and mouse", "Keyboard and mouse", kNext, {}, {{"mnk_mode", boolean("true")}}},
      {true, kDisc, "Keyboard and mouse", "Mouse look", kNext, {}, {{"mnk_mouse", boolean("true")}}},
      {true, kDisc, "Keyboard and mouse", "Mouse sensitivity", kRight, {},
       {{"hwm_mouse_sensitivity", number("1.1")}}},
      {true, kDisc, "Keyboard and mouse", "Invert mouse up and down", kNext, {},
       {{"hwm_mouse_invert_y", boolean("true")}}},
      {true, kDisc, "Audio", "Mute", kNext, {}, {{"audio_mute", boolean("true")}}},
      {true, kDisc, "Achievements", "Notifications", kNext, {}, {{"hwm_achievement_toasts", boolean("false")}}},
      {true, kDisc, "Achievements", "Sound", kNext, {}, {{"hwm_achievement_sound", boolean("false")}}},
      {true, kDisc, "Achievements", "Volume", kLeft, {}, {{"hwm_achievement_volume", integer("75")}}},
      {false, kPackage, "Display", "Window size", kRight, {},
       {{"window_width", integer("1280")}, {"window_height", integer("720")}}},
      {false, kPackage, "Graphics", "Upscaler", kNext, {}, {{"present_effect", str("fsr")}}},
      {false, kPackage, "Graphics", "Render resolution", kNext, {}, {{"resolution_scale", integer("2")}}},
      {false, kPackage, "Keyboard and mouse", "Mouse sensitivity", kRight, {}, {{"mnk_sensitivity", number("1.1")}}},
  };
  // Each button's remap steps to the next choice; the last one's to "none".
  const std::pair<const char*, const char*> remaps[] = {
      {"A", "a"},           {"B", "b"},           {"X", "x"},           {"Y", "y"},
      {"Left bumper", "lb"}, {"Right bumper", "rb"}, {"Left trigger", "lt"}, {"Right trigger", "rt"},
      {"Start", "start"},   {"Back", "back"},     {"Left stick click", "ls"}, {"Right stick click", "rs"}};
  for (std::size_t i = 0; i < std::size(remaps); ++i) {
    const char* next = i + 1 < std::size(remaps) ? remaps[i + 1].second : "none";
    cases.push_back({true, kDisc, "Controller", std::string(remaps[i].first) + " acts as", kNext, {},
                     {{std::string("hwm_remap_") + remaps[i].second, str(next)}}});
  }
  // Each binding captured with a key of its own, stored alone in the port's word for it.
  const std::pair<const char*, const char*> bindings[] = {
      {"Move forward", "keybind_lstick_up"},      {"Move back", "keybind_lstick_down"},
      {"Move left", "keybind_lstick_left"},       {"Move right", "keybind_lstick_right"},
      {"Look up", "keybind_rstick_up"},           {"Look down", "keybind_rstick_down"},
      {"Look left", "keybind_rstick_left"},       {"Look right", "keybind_rstick_right"},
      {"A button", "keybind_a"},                  {"B button", "keybind_b"},
      {"X button", "keybind_x"},                  {"Y button", "keybind_y"},
      {"Left trigger", "keybind_left_trigger"},   {"Right trigger", "keybind_right_trigger"},
      {"Left bumper", "keybind_left_shoulder"},   {"Right bumper", "keybind_right_shoulder"},
      {"Left stick click", "keybind_lstick_press"}, {"Right stick click", "keybind_rstick_press"},
      {"D pad up", "keybind_dpad_up"},            {"D pad down", "keybind_dpad_down"},
      {"D pad left", "keybind_dpad_left"},        {"D pad right", "keybind_dpad_right"},
      {"Start", "keybind_start"},                 {"Back", "keybind_back"}};
  for (std::size_t i = 0; i < std::size(bindings); ++i) {
    // The letters A to X.
    Case c{true, kDisc, "Keyboard and mouse", bindings[i].first, kCapture, {},
           {{bindings[i].second, str(std::string(1, static_cast<char>('A' + i)))}}};
    c.captured = static_cast<SDL_Keycode>(SDLK_a + i);
    cases.push_back(c);
  }
  Leaves defaults;
  for (const KeyBindingRow& row : KeyBindings()) {
    // A binding of one digit key ("1", "3") is a bare number by the file's rule for values.
    const bool digit = std::string(row.default_keys).find_first_not_of("0123456789") == std::string::npos;
    defaults[row.key] = digit ? integer(row.default_keys) : str(row.default_keys);
  }
  cases.push_back({true, kDisc, "Keyboard and mouse", "Reset keys", kConfirm, {{"keybind_a", "K"}, {"mnk_mode", "true"}},
                   defaults});
  cases.back().written["mnk_mode"] = boolean("true");

  std::vector<std::string> saved;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.flags_on != flags_on_) UseRecord(c.flags_on);
    Store(c.game, c.preset);
    app_->install_states[c.game] = std::string(c.section) == "Achievements" ? kReadyToPlay : kNotInstalled;
    const int row = ShowSection(c.game, c.section).IndexOf(c.label);
    ASSERT_GE(row, 0);
    FocusRow(c.game, c.section, row);
    Tap(c.step == kRight ? SDLK_RIGHT : c.step == kLeft ? SDLK_LEFT : SDLK_RETURN);
    Draw();
    if (c.step == kCapture) {
      Draw();
      Draw();
      Tap(c.captured);
      Draw();
    } else if (c.step == kConfirm) {
      Draw();
      Press(dash::NavLeft);
      Press(dash::NavA);
    }
    ASSERT_FALSE(dash::IsModalOpen());
    saved.push_back(folder_ / ("saved-" + std::to_string(saved.size()) + ".toml"));
    fs::copy_file(app_->games[c.game]->settings->path, saved.back());
  }

  const std::vector<test::TomlDocument> documents = test::ReadTomlFiles(saved);
  ASSERT_EQ(documents.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.label);
    ASSERT_TRUE(documents[i].valid) << documents[i].error;
    Leaves expected = c.written;
    for (const auto& [key, value] : c.preset) expected.emplace(key, TomlLeaf{"", value});
    // The preset's own leaves are as stored; their type is not the point here.
    Leaves found = documents[i].leaves;
    for (auto& [key, leaf] : found)
      if (!c.written.count(key)) leaf.type.clear();
    EXPECT_EQ(found, expected);
  }
}

}  // namespace
}  // namespace qst::hub
