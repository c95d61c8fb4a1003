/*
 * Checks how the typed getters and setters of a settings store turn text into booleans, integers
 * and floats and back. The tests put text straight into the in-memory map, or write it with a
 * setter, and then look at the getter's result or the stored text. Text that yields no value gives
 * the caller's default, so the defaults are chosen to show which of the two came back.
 */
#include "core/settings_store.h"

#include <gtest/gtest.h>

#include <climits>

#include "support/memory_settings.h"

namespace qst {
namespace {

// The typed operations only ever go through Get and Set, so a store in memory shows them exactly.
using MemoryStore = test::MemorySettings;

TEST(SettingsStoreTest, BooleanWordsAreExactAndOtherTextGivesTheDefault) {
  struct Case {
    const char* stored;  // null: absent
    // Each accepted word is paired with the opposite default, so "on" with false gives true only
    // if the word was really recognised. "Yes" and " on" fall back to the default because case and
    // spaces count.
    bool default_value;
    bool expected;
  };
  const Case cases[] = {
      {"on", false, true},    {"1", false, true},     {"yes", false, true},  {"true", false, true},
      {"off", true, false},   {"0", true, false},     {"no", true, false},   {"false", true, false},
      {"Yes", false, false},  {"TRUE", true, true},   {"On", false, false},  {" on", false, false},
      {"", true, true},       {"", false, false},     {nullptr, true, true}, {"2", false, false},
      {"enabled", true, true}};
  for (const Case& c : cases) {
    MemoryStore store;
    // A null leaves the key out of the map, which is a different state from a stored empty text,
    // though both give the default.
    if (c.stored) store.values["k"] = c.stored;
    EXPECT_EQ(store.GetBool("k", c.default_value), c.expected) << (c.stored ? c.stored : "(absent)");
  }
}

TEST(SettingsStoreTest, OwnWordsReadBothWaysAndAreWhatSetBoolWrites) {
  MemoryStore store;
  store.true_word = "enabled";
  store.false_word = "disabled";
  store.SetBool("a", true);
  store.SetBool("b", false);
  EXPECT_EQ(store.values["a"], "enabled");
  EXPECT_EQ(store.values["b"], "disabled");
  EXPECT_TRUE(store.GetBool("a", false));
  // "disabled" is none of the common words, so false against a default of true comes from
  // false_word.
  EXPECT_FALSE(store.GetBool("b", true));
  // The common words still read as well.
  store.values["c"] = "off";
  EXPECT_FALSE(store.GetBool("c", true));
  EXPECT_EQ(store.saves, 0);  // typed writes never save
}

TEST(SettingsStoreTest, IntegersReadAsStrtolDoesAndSaturate) {
  struct Case {
    const char* stored;
    int expected;
  };
  // Base ten stops at the x of "0x10" and gives 0. "99999999999" fits a 64-bit long but not an
  // int, so it needs a clamp of its own, while the longest row overflows long as well.
  const Case cases[] = {{"12", 12},          {"12abc", 12},          {"abc", -7},         {"", -7},
                        {"  42", 42},        {"-5", -5},             {"+8", 8},           {"0x10", 0},
                        {"3.9", 3},          {"99999999999", INT_MAX}, {"-99999999999", INT_MIN},
                        {"2147483647", INT_MAX}, {"-", -7},          {"99999999999999999999999", INT_MAX}};
  for (const Case& c : cases) {
    MemoryStore store;
    store.values["k"] = c.stored;
    // No row holds the number -7, so that result means no digit was found, as with "-".
    EXPECT_EQ(store.GetInt("k", -7), c.expected) << c.stored;
  }
}

TEST(SettingsStoreTest, NumbersReadAsStrtofDoesAndWriteWithTheAskedDecimals) {
  MemoryStore store;
  store.values["a"] = "1.25x";
  store.values["b"] = "nope";
  EXPECT_FLOAT_EQ(store.GetFloat("a", 9.0f), 1.25f);
  EXPECT_FLOAT_EQ(store.GetFloat("b", 9.0f), 9.0f);
  EXPECT_FLOAT_EQ(store.GetFloat("missing", 0.5f), 0.5f);

  struct Case {
    float value;
    int decimals;
    const char* text;
  };
  // The text is rounded to the asked decimals, 2.349 with one giving "2.3", and with zero decimals
  // the point goes too.
  const Case cases[] = {{1.0f, 1, "1.0"}, {0.25f, 2, "0.25"}, {2.349f, 1, "2.3"}, {-0.5f, 2, "-0.50"}, {3.0f, 0, "3"}};
  for (const Case& c : cases) {
    store.SetFloat("f", c.value, c.decimals);
    EXPECT_EQ(store.values["f"], c.text);
  }
  EXPECT_EQ(store.saves, 0);
}

}  // namespace
}  // namespace qst
