#include "core/psx_mod_state.h"

#include <gtest/gtest.h>

#include "core/toml_settings.h"
#include "support/tomllib_reader.h"
#include "support/temp_dir.h"

namespace qst::hub {
namespace {

using test::TempDir;
using test::TomlLeaf;

TomlLeaf Str(std::string text) { return {"str", std::move(text)}; }
TomlLeaf Bool(bool on) { return {"bool", on ? "true" : "false"}; }
TomlLeaf Int(int value) { return {"int", std::to_string(value)}; }

class ModStateTest : public ::testing::Test {
 protected:
  void SetUp() override { GetHubConfig() = MakeHubConfig(); }
  const GameInfo& game() const { return GetHubConfig().games.at(0); }
  TempDir dir;
};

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
  plain.options = {GameOption{"Display", "A", "", "p", "a", "", "", "true", false}};
  store.Set("mod.a", "true");
  EXPECT_FALSE(WidescreenOptionOn(plain, store));

  // The first flagged option decides, with its own default when nothing is stored.
  GameInfo flagged;
  flagged.options = {GameOption{"Display", "A", "", "p", "a", "", "", "true", false},
                     GameOption{"Display", "W", "", "p", "wide", "", "", "false", true},
                     GameOption{"Display", "X", "", "p", "x", "", "", "true", true}};
  EXPECT_FALSE(WidescreenOptionOn(flagged, store));
  store.Set("mod.wide", "true");
  EXPECT_TRUE(WidescreenOptionOn(flagged, store));
}

TEST_F(ModStateTest, FindOrAddFeatureMatchesPackageAndFeature) {
  std::vector<ModFeature> features;
  GameOption a{"Display", "", "", "pkg", "f", "", "", "true", false};
  GameOption b{"Display", "", "", "pkg", "f", "v", "", "x", false};
  GameOption c{"Display", "", "", "other", "f", "", "", "true", false};
  ModFeature& first = FindOrAddFeature(features, a);
  first.enabled = false;
  first.values.emplace_back("k", "v");
  EXPECT_EQ(&FindOrAddFeature(features, b), &features[0]);
  ModFeature& third = FindOrAddFeature(features, c);
  ASSERT_EQ(features.size(), 2u);
  EXPECT_EQ(third.package_id, "other");
  EXPECT_EQ(third.id, "f");
  EXPECT_TRUE(third.enabled);
  EXPECT_TRUE(third.values.empty());
}

TEST_F(ModStateTest, DefaultStateFile) {
  TomlSettings store(dir / "none.toml");
  ASSERT_TRUE(WriteModsState(game(), store, dir / "usa"));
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
  EXPECT_EQ(state.leaves.size(), 12u);
}

TEST_F(ModStateTest, OptionsOfOneFeatureShareItsBlock) {
  GameInfo custom;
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
  EXPECT_TRUE(WriteModsState(GameInfo{}, store, dir / "usa"));
  EXPECT_FALSE(test::Exists(dir / "usa"));
}

TEST_F(ModStateTest, UnwritableFolderFails) {
  test::WriteFile(dir / "usa/mods", "a file where the folder should be");
  TomlSettings store(dir / "none.toml");
  EXPECT_FALSE(WriteModsState(game(), store, dir / "usa"));
}

}  // namespace
}  // namespace qst::hub
