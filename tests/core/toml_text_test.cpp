/*
 * Tests the text helpers for TOML: which scalars may stand without quotes, how strings and keys
 * are quoted, and how quoted text is read back. Three of the tests write one small file per case,
 * hand all paths to ReadTomlFiles together and then match documents to cases by index. This way
 * tomllib judges the expected values as well as the helpers, and a wrong row in a table fails too.
 * The test for reading quoted strings stays in memory, as it also covers unclosed text.
 */
#include "core/toml_text.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "support/tomllib_reader.h"

namespace qst::hub {
namespace {

using test::TempDir;
using test::WriteFile;

TEST(TomlTextTest, BareScalarsAgreeWithTomllib) {
  struct Case {
    const char* text;
    bool bare;
  };
  // An underscore needs a digit on both sides, so 1_000 is fine and 1__0, _1 and 1_ are not. A
  // decimal number may have a sign but no leading zero, and the hex, octal and binary forms take
  // no sign, which rules out -0x1.
  const Case cases[] = {
      {"true", true},     {"false", true},   {"0", true},       {"-0", true},      {"+0", true},
      {"5", true},        {"-3", true},      {"+8", true},      {"1_000", true},   {"1.5", true},
      {"-1.5", true},     {"1e5", true},     {"1E+5", true},    {"1e-05", true},   {"1.5e3", true},
      {"0e0", true},      {"0.0", true},     {"0x1F", true},    {"0xff", true},    {"0o17", true},
      {"0b101", true},    {"inf", true},     {"+inf", true},    {"-nan", true},    {"nan", true},
      {"1_2.3_4", true},  {"1__0", false},   {"_1", false},     {"1_", false},     {"05", false},
      {"00", false},      {"0x", false},     {"0o8", false},    {"0b2", false},    {"-0x1", false},
      {".5", false},      {"5.", false},     {"1e", false},     {"1e+", false},    {"1._5", false},
      {"1.2.3", false},   {"infinity", false}, {"on", false},   {"TRUE", false},   {"True", false},
      {"-", false},       {"+", false},      {"0x_1", false},   {"1e_5", false},   {"12abc", false},
  };
  TempDir dir;
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    paths.push_back(dir / ("case" + std::to_string(i) + ".toml"));
    // The text goes in without quotes on purpose, so tomllib has to decide whether it can stand
    // bare.
    WriteFile(paths.back(), std::string("v = ") + cases[i].text + "\n");
  }
  std::vector<test::TomlDocument> documents = test::ReadTomlFiles(paths);
  ASSERT_EQ(documents.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(IsTomlBareScalar(c.text), c.bare) << c.text;
    // The independent reader: a bare scalar parses as a number or boolean, anything else does not parse at all.
    EXPECT_EQ(documents[i].valid, c.bare) << c.text << ": " << documents[i].error;
    if (documents[i].valid) {
      // Some other value type is enough here; the exact one differs between numbers, booleans and
      // special floats.
      EXPECT_NE(documents[i].leaves["v"].type, "str") << c.text;
    }
  }
  // These are checked without tomllib. It ignores blanks around a value, so a file with " 1" would
  // be valid although the scalar itself must not contain the blank.
  EXPECT_FALSE(IsTomlBareScalar(""));
  EXPECT_FALSE(IsTomlBareScalar(" 1"));
  EXPECT_FALSE(IsTomlBareScalar("1 "));
}

TEST(TomlTextTest, QuotedStringsEscapeWhatTomlRequires) {
  struct Case {
    std::string text;
    std::string quoted;
  };
  // Bytes that are not valid UTF-8 become one replacement character each: the overlong pair C0 80
  // gives two, the surrogate ED A0 80 three, and the cut-off E2 82 at the end two. Valid
  // characters of several bytes pass unescaped. The texts with a zero byte give their length,
  // since a plain literal would stop there.
  const Case cases[] = {
      {"", "\"\""},
      {"plain words", "\"plain words\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\games\\", "\"C:\\\\games\\\\\""},
      {"a\nb\r\n", "\"a\\nb\\r\\n\""},
      {"\t\b\f", "\"\\t\\b\\f\""},
      {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001F\\u007F\""},
      {std::string("nul\0inside", 10), "\"nul\\u0000inside\""},
      {"# not a comment", "\"# not a comment\""},
      {"it's", "\"it's\""},
      {"caf\xC3\xA9 \xE2\x9C\x93 \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xE2\x9C\x93 \xF0\x9F\x98\x80\""},
      {"\xFF", "\"\xEF\xBF\xBD\""},
      {"\xC0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"end\xE2\x82", "\"end\xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  TempDir dir;
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(QuoteTomlString(cases[i].text), cases[i].quoted) << i;
    paths.push_back(dir / ("case" + std::to_string(i) + ".toml"));
    // The second key shows whether the quoted text ended where it should. A line break or quote
    // left unescaped would swallow or break that line.
    WriteFile(paths.back(), "v = " + QuoteTomlString(cases[i].text) + "\nafter = 1\n");
  }
  std::vector<test::TomlDocument> documents = test::ReadTomlFiles(paths);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string& quoted = cases[i].quoted;
    const std::string decoded = ReadTomlQuoted(quoted);  // our own reader gives back what tomllib gives
    ASSERT_TRUE(documents[i].valid) << i << ": " << documents[i].error;
    EXPECT_EQ(documents[i].leaves["v"], (test::TomlLeaf{"str", decoded})) << i;
    EXPECT_EQ(documents[i].leaves["after"], (test::TomlLeaf{"int", "1"})) << i;  // still one line
  }
  // Valid text comes back unchanged.
  for (const Case& c : cases) {
    // Replacing a bad byte loses it, so these cases cannot give back their original text. The
    // expected text marks them by containing the replacement character.
    if (c.quoted.find("\xEF\xBF\xBD") != std::string::npos) continue;
    std::size_t end = 0;
    EXPECT_EQ(ReadTomlQuoted(c.quoted, &end), c.text);
    // end is the offset just behind the closing quote, which here is the whole length, as nothing
    // follows the string.
    EXPECT_EQ(end, c.quoted.size());
  }
}

TEST(TomlTextTest, ReadingQuotedStrings) {
  struct Case {
    std::string text;
    std::string value;
    std::size_t end;
  };
  // Reported as the end when there is no closing quote, and also for text that does not begin with
  // a quote at all.
  const std::size_t open = std::string_view::npos;
  const Case cases[] = {
      {"\"abc\"", "abc", 5},
      {"\"a\\\"b\" # note", "a\"b", 6},
      {"\"a # b\" # note", "a # b", 7},
      {"\"\\n\\t\\\\\"", "\n\t\\", 8},
      {"\"\\q\"", "q", 4},
      {"\"\\u00e9\"", "\xC3\xA9", 8},
      {"\"\\U0001F600\"", "\xF0\x9F\x98\x80", 12},
      {"\"\\uD800\"", "uD800", 8},
      {"\"\\u12\"", "u12", 6},
      {"\"unclosed", "unclosed", open},
      {"\"ends in \\", "ends in \\", open},
      {"'C:\\path\\n'", "C:\\path\\n", 11},
      {"'a\"b' x", "a\"b", 5},
      {"'open", "open", open},
      {"bare", "", open},
      {"", "", open},
  };
  for (const Case& c : cases) {
    // Starts as 0, which no case expects, so a call that left it alone would be noticed.
    std::size_t end = 0;
    EXPECT_EQ(ReadTomlQuoted(c.text, &end), c.value) << c.text;
    EXPECT_EQ(end, c.end) << c.text;
  }
}

TEST(TomlTextTest, KeysAreQuotedOnlyWhenTomlNeedsIt) {
  struct Case {
    std::string key;
    std::string text;
    std::string path;  // where tomllib puts the value
  };
  // A key that already reads as a dotted path is left as it is, even with blanks around the dot or
  // a quoted part. Anything else is quoted as one piece: "a..b" has an empty part between its
  // dots, so it becomes a single key with both dots in its name.
  const Case cases[] = {
      {"fps", "fps", "fps"},
      {"window_width", "window_width", "window_width"},
      {"mod.frame-rate.rate", "mod.frame-rate.rate", "mod.frame-rate.rate"},
      {"a . b", "a . b", "a.b"},
      {"a.\"b c\"", "a.\"b c\"", "a.b c"},
      {"my key", "\"my key\"", "my key"},
      {"a=b", "\"a=b\"", "a=b"},
      {"", "\"\"", ""},
      {"a..b", "\"a..b\"", "a..b"},
      {".a", "\".a\"", ".a"},
      {"a.", "\"a.\"", "a."},
      {"\"x\"", "\"\\\"x\\\"\"", "\"x\""},
      {"caf\xC3\xA9", "\"caf\xC3\xA9\"", "caf\xC3\xA9"},
      {"two\nlines", "\"two\\nlines\"", "two\nlines"},
      {"# hash", "\"# hash\"", "# hash"},
      {"[table]", "\"[table]\"", "[table]"},
  };
  TempDir dir;
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(TomlKeyText(cases[i].key), cases[i].text) << cases[i].key;
    paths.push_back(dir / ("case" + std::to_string(i) + ".toml"));
    WriteFile(paths.back(), TomlKeyText(cases[i].key) + " = 1\n");
  }
  std::vector<test::TomlDocument> documents = test::ReadTomlFiles(paths);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    ASSERT_TRUE(documents[i].valid) << cases[i].key << ": " << documents[i].error;
    // Comparing the whole map checks that there is exactly one value and that it sits at the
    // expected path, with nothing beside it.
    EXPECT_EQ(documents[i].leaves, (std::map<std::string, test::TomlLeaf>{{cases[i].path, {"int", "1"}}}))
        << cases[i].key;
  }
}

}  // namespace
}  // namespace qst::hub
