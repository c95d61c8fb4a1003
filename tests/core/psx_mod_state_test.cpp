/*
 * Tests how the player's stored choices for a game's options become the file mods/state.toml in a
 * given folder. ModSettingKey names the stored setting of an option, FindOrAddFeature gathers
 * options of the same package and feature into one entry, and WriteModsState writes those entries
 * out. WidescreenOptionOn reads the same settings to answer a single question. Most results are
 * read back with a separate TOML reader, so the tests judge what a parser sees as well as the
 * text. The later tests put obstacles in the file's place and check that nothing outside the
 * folder changes.
 */
#include "core/psx_mod_state.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "core/toml_settings.h"
#include "support/tomllib_reader.h"
#include "support/temp_dir.h"

namespace qst::hub {
namespace {

using test::TempDir;
using test::TomlLeaf;

// A leaf carries its type beside its text, so the string "60" and the integer 60 compare as
// different.
TomlLeaf Str(std::string text) { return {"str", std::move(text)}; }
TomlLeaf Bool(bool on) { return {"bool", on ? "true" : "false"}; }
TomlLeaf Int(int value) { return {"int", std::to_string(value)}; }

class ModStateTest : public ::testing::Test {
 protected:
  // The global record is filled anew before each test. game() returns a reference into it, which
  // would not survive another assignment to the record.
  void SetUp() override { GetHubConfig() = MakeHubConfig(); }
  const GameInfo& game() const { return GetHubConfig().games.at(0); }
  TempDir dir;
};

// The key is "mod." and the feature id, followed by "." and the value key when the option has one.
TEST_F(ModStateTest, SettingKeysOfThisBuildsOptions) {
  ASSERT_EQ(game().options.size(), 3u);
  EXPECT_EQ(ModSettingKey(game().options[0]), "mod.widescreen");
  EXPECT_EQ(ModSettingKey(game().options[1]), "mod.frame-rate.rate");
  EXPECT_EQ(ModSettingKey(game().options[2]), "mod.draw-distance.distance");
}

TEST_F(ModStateTest, WidescreenFollowsTheFlaggedOption) {
  struct Case {
    const char* stored;  // null: not stored
    bool on;
  };
  // The words "false", "off" and "0" turn the option off, and case matters: "FALSE" counts as on.
  // Absent or empty text leaves it on here, where the option's default is "true".
  const Case cases[] = {{nullptr, true}, {"true", true}, {"false", false}, {"off", false},
                        {"0", false},    {"1", true},    {"FALSE", true},  {"", true}};
  for (const Case& c : cases) {
    TomlSettings store(dir / "none.toml");
    if (c.stored) store.Set("mod.widescreen", c.stored);
    EXPECT_EQ(WidescreenOptionOn(game(), store), c.on) << (c.stored ? c.stored : "(absent)");
  }
}

TEST_F(ModStateTest, WidescreenOffWithoutFlaggedOptionAndDefaultFromTheOption) {
  TomlSettings store(dir / "none.toml");
  GameInfo plain;
  // By position, the fields include the package id (4th), feature id (5th), value key (6th),
  // default value (8th) and widescreen flag (9th). This option is not flagged, so even a stored
  // "true" does not count as widescreen.
  plain.options = {GameOption{"Display", "A", "", "p", "a", "", "", "true", false}};
  store.Set("mod.a", "true");
  EXPECT_FALSE(WidescreenOptionOn(plain, store));

  // The first flagged option decides, with its own default when nothing is stored.
  GameInfo flagged;
  flagged.options = {GameOption{"Display", "A", "", "p", "a", "", "", "true", false},
                     GameOption{"Display", "W", "", "p", "wide", "", "", "false", true},
                     GameOption{"Display", "X", "", "p", "x", "", "", "true", true}};
  // "wide" is the first flagged option and its default is "false"; the later flagged "x" with
  // "true" is not consulted.
  EXPECT_FALSE(WidescreenOptionOn(flagged, store));
  store.Set("mod.wide", "true");
  EXPECT_TRUE(WidescreenOptionOn(flagged, store));
}

TEST_F(ModStateTest, FindOrAddFeatureMatchesPackageAndFeature) {
  std::vector<ModFeature> features;
  GameOption a{"Display", "", "", "pkg", "f", "", "", "true", false};
  GameOption b{"Display", "", "", "pkg", "f", "v", "", "x", false};
  GameOption c{"Display", "", "", "other", "f", "", "", "true", false};
  // This reference points into the vector and may dangle once another entry is added, so it is not
  // used after the call with c.
  ModFeature& first = FindOrAddFeature(features, a);
  first.enabled = false;
  first.values.emplace_back("k", "v");
  // Option b differs from a in its value key but has the same package and feature, so it finds the
  // existing entry.
  EXPECT_EQ(&FindOrAddFeature(features, b), &features[0]);
  ModFeature& third = FindOrAddFeature(features, c);
  ASSERT_EQ(features.size(), 2u);
  EXPECT_EQ(third.package_id, "other");
  EXPECT_EQ(third.id, "f");
  // A new entry starts enabled and without values; the changes made to the first entry must not
  // carry over.
  EXPECT_TRUE(third.enabled);
  EXPECT_TRUE(third.values.empty());
}

TEST_F(ModStateTest, DefaultStateFile) {
  TomlSettings store(dir / "none.toml");
  ASSERT_TRUE(WriteModsState(game(), store, dir / "usa"));
  // In TOML, [feature.values] belongs to the latest [[feature]], so each values table has to
  // follow directly after its own feature. An option with a value key leaves its feature enabled
  // and adds the value as a string.
  const std::string expected =
      "format_version = 2\n"
      "# Written by the Tobble Skidorama Diroduredi launcher at Play.\n"
      "\n[[feature]]\npackage_id = \"tobble.pc\"\nid = \"widescreen\"\nenabled = true\n"
      "\n[[feature]]\npackage_id = \"tobble.pc\"\nid = \"frame-rate\"\nenabled = true\n"
      "\n[feature.values]\nrate = \"original\"\n"
      "\n[[feature]]\npackage_id = \"tobble.pc\"\nid = \"draw-distance\"\nenabled = true\n"
      "\n[feature.values]\ndistance = \"far\"\n";
  EXPECT_EQ(test::ReadFile(dir / "usa/mods/state.toml"), expected);
}

TEST_F(ModStateTest, StoredChoicesReachTheFileAsTomlReadsIt) {
  TomlSettings store(dir / "none.toml");
  store.Set("mod.widescreen", "false");
  store.Set("mod.frame-rate.rate", "60");
  store.Set("mod.draw-distance.distance", "farther");
  ASSERT_TRUE(WriteModsState(game(), store, dir / "eur"));
  test::TomlDocument state = test::ReadTomlFile(dir / "eur/mods/state.toml");
  ASSERT_TRUE(state.valid) << state.error;
  const std::map<std::string, TomlLeaf> expected = {
      {"format_version", Int(2)},
      {"feature[0].package_id", Str("tobble.pc")},
      {"feature[0].id", Str("widescreen")},
      {"feature[0].enabled", Bool(false)},
      {"feature[1].package_id", Str("tobble.pc")},
      {"feature[1].id", Str("frame-rate")},
      {"feature[1].enabled", Bool(true)},
      {"feature[1].values.rate", Str("60")},
      {"feature[2].package_id", Str("tobble.pc")},
      {"feature[2].id", Str("draw-distance")},
      {"feature[2].enabled", Bool(true)},
      {"feature[2].values.distance", Str("farther")},
  };
  EXPECT_EQ(state.leaves, expected);
}

TEST_F(ModStateTest, HandTypedValuesStayValidToml) {
  // Values as a user might leave them in the game's settings file, read through the real store.
  test::WriteFile(dir / "game.toml",
                  "mod.frame-rate.rate = \"6\\\"0\\\\\" # quote and backslash\n"
                  "mod.draw-distance.distance = far\"] [x]\n"
                  "mod.widescreen = \"yes\"\n");
  TomlSettings store(dir / "game.toml");
  ASSERT_TRUE(WriteModsState(game(), store, dir / "usa"));
  test::TomlDocument state = test::ReadTomlFile(dir / "usa/mods/state.toml");
  ASSERT_TRUE(state.valid) << state.error;
  EXPECT_EQ(state.leaves["feature[0].enabled"], Bool(true));
  EXPECT_EQ(state.leaves["feature[1].values.rate"], Str("6\"0\\"));
  EXPECT_EQ(state.leaves["feature[2].values.distance"], Str("far\"] [x]"));

  // Line breaks and other control characters set through the store never break a line of the file.
  store.Set("mod.frame-rate.rate", "60\nenabled = false\r\t\x01\x7f");
  ASSERT_TRUE(WriteModsState(game(), store, dir / "usa"));
  state = test::ReadTomlFile(dir / "usa/mods/state.toml");
  ASSERT_TRUE(state.valid) << state.error;
  EXPECT_EQ(state.leaves["feature[1].values.rate"], Str("60\nenabled = false\r\t\x01\x7f"));
  EXPECT_EQ(state.leaves["feature[1].enabled"], Bool(true));
  // 1 version + 3 leaves for widescreen + 4 for each of the two options with a value = 12, so the
  // text added no key.
  EXPECT_EQ(state.leaves.size(), 12u);
}

TEST_F(ModStateTest, OptionsOfOneFeatureShareItsBlock) {
  GameInfo custom;
  // The first option has no value key and sets enabled; the other two add values to the same
  // block. The values are written even though the feature is off: level from the store, tone from
  // its default.
  custom.options = {GameOption{"Display", "On", "", "pkg", "feat", "", "", "false", false},
                    GameOption{"Display", "Level", "", "pkg", "feat", "level", "", "2", false},
                    GameOption{"Display", "Tone", "", "pkg", "feat", "tone", "", "warm", false}};
  TomlSettings store(dir / "none.toml");
  store.Set("mod.feat.level", "3");
  ASSERT_TRUE(WriteModsState(custom, store, dir.path()));
  test::TomlDocument state = test::ReadTomlFile(dir / "mods/state.toml");
  ASSERT_TRUE(state.valid) << state.error;
  const std::map<std::string, TomlLeaf> expected = {
      {"format_version", Int(2)},
      {"feature[0].package_id", Str("pkg")},
      {"feature[0].id", Str("feat")},
      {"feature[0].enabled", Bool(false)},
      {"feature[0].values.level", Str("3")},
      {"feature[0].values.tone", Str("warm")},
  };
  EXPECT_EQ(state.leaves, expected);
}

TEST_F(ModStateTest, NoOptionsWritesNothing) {
  TomlSettings store(dir / "none.toml");
  // With no options the call succeeds without creating even the folder.
  EXPECT_TRUE(WriteModsState(GameInfo{}, store, dir / "usa"));
  EXPECT_FALSE(test::Exists(dir / "usa"));
}

// Whatever stands under the file's name is never written through: a link (to a file or to nothing), a hard link
// to another file, a FIFO that nobody reads, a folder. The file written is always a new one of the launcher's own.
TEST_F(ModStateTest, WhatStandsUnderTheNameIsNeverWrittenThrough) {
  struct Case {
    const char* what;
    std::function<void(const std::string& state, const std::string& outside)> make;
    bool written;  // a new state file takes the name
  };
  const Case cases[] = {
      {"link to a file outside",
       [](const std::string& state, const std::string& outside) {
         test::WriteFile(outside, "the user's own file");
         std::filesystem::create_symlink(outside, state);
       },
       false},
      {"link to nothing",
       [](const std::string& state, const std::string& outside) { std::filesystem::create_symlink(outside, state); },
       false},
      {"hard link to a file outside",
       [](const std::string& state, const std::string& outside) {
         test::WriteFile(outside, "the user's own file");
         std::filesystem::create_hard_link(outside, state);
       },
       true},
      {"FIFO", [](const std::string& state, const std::string&) { ASSERT_EQ(mkfifo(state.c_str(), 0600), 0); },
       false},
      {"folder",
       [](const std::string& state, const std::string&) { std::filesystem::create_directories(state + "/inner"); },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir run;
    TempDir elsewhere;
    const std::string state = run / "mods/state.toml";
    const std::string outside = elsewhere / "victim.toml";
    std::filesystem::create_directories(run / "mods");
    c.make(state, outside);
    // Noted before the call, since afterwards a file created through a dangling link could not be
    // told from one that was there all along.
    const bool outside_existed = test::Exists(outside);
    TomlSettings store(dir / "none.toml");
    std::string problem;
    EXPECT_EQ(WriteModsState(game(), store, run.path(), &problem), c.written);
    EXPECT_EQ(problem, c.written ? "" : state + " is a link or not a regular file, so the game's options were not "
                                                "written there.");
    // The file outside is as it was, or still not there.
    if (outside_existed) {
      EXPECT_EQ(test::ReadFile(outside), "the user's own file");
    } else {
      EXPECT_FALSE(test::Exists(outside));
    }
    // symlink_status looks at the link itself; a status that follows links would report a link to
    // a regular file as regular.
    EXPECT_EQ(std::filesystem::is_regular_file(std::filesystem::symlink_status(state)), c.written);
    // No file with the ".new" suffix may be left behind, whether the write succeeded or was
    // refused.
    EXPECT_FALSE(test::Exists(state + ".new"));
    if (c.written) {
      EXPECT_TRUE(test::ReadTomlFile(state).valid);
    }
  }

  // A link in place of the folder would take the file elsewhere just the same.
  TempDir run;
  TempDir elsewhere;
  std::filesystem::create_directory_symlink(elsewhere.path(), run / "mods");
  TomlSettings store(dir / "none.toml");
  std::string problem;
  EXPECT_FALSE(WriteModsState(game(), store, run.path(), &problem));
  EXPECT_EQ(problem, run / "mods" + " is a link or not a folder, so the game's options were not written there.");
  // The folder behind the link must still be empty, so the refusal has to come before anything is
  // created in it.
  EXPECT_TRUE(test::ListFiles(elsewhere.path()).empty());
}

TEST_F(ModStateTest, UnwritableFolderFails) {
  // A regular file takes the name of the mods folder, so the folder cannot be made. The call also
  // shows that the problem argument may be left out.
  test::WriteFile(dir / "usa/mods", "a file where the folder should be");
  TomlSettings store(dir / "none.toml");
  EXPECT_FALSE(WriteModsState(game(), store, dir / "usa"));
}

}  // namespace
}  // namespace qst::hub
