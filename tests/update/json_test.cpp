/*
 * Feeds small, broken, huge and random texts to the JSON parser and checks the values, the
 * failures and the position where reading stops. Three helpers carry most of the cases: one runs a
 * whole document through the parser, and the two built on it expect success or report failure.
 * Tests of the position call the parser directly, since a whole-document check would hide where
 * the value ended. Expected results come from literals, from strtod for number syntax, and from
 * python3 for whole random documents, compared through a canonical text form.
 */
#include "update/json.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/hex.h"
#include "support/temp_dir.h"

namespace qst {
namespace {

using Type = JsonValue::Type;

// Parses a whole document the way the release check does: one value, then nothing but white space.
bool ParseDocument(std::string_view text, JsonValue& value) {
  JsonParser parser{text.data(), text.size(), 0};
  if (!ParseJsonValue(parser, value, 0)) return false;
  while (parser.pos < parser.size && std::strchr(" \t\r\n", parser.text[parser.pos])) ++parser.pos;
  // Leftover text fails the document even after a good value: "true x" stops at 4, the blank moves
  // it to 5, and the x keeps it short of the size 6.
  return parser.pos == parser.size;
}

// A failed parse is reported but does not end the test, so the returned value may be incomplete.
// Callers that index into it assert the size first or use at().
JsonValue Parse(std::string_view text) {
  JsonValue value;
  EXPECT_TRUE(ParseDocument(text, value)) << text;
  return value;
}

// Also serves, negated, for large texts that must parse, because Parse would print the whole text
// when it fails.
bool Fails(std::string_view text) {
  JsonValue value;
  return !ParseDocument(text, value);
}

// The literal includes its own quotation marks.
std::string StringOf(std::string_view literal) {
  JsonValue value = Parse(literal);
  EXPECT_EQ(value.type, Type::String);
  return value.string;
}

// Nested(2, "1") gives "[[1]]". The outermost array is at depth 0, so the inner value sits at a
// depth equal to `levels`.
std::string Nested(int levels, std::string_view inner) {
  return std::string(levels, '[') + std::string(inner) + std::string(levels, ']');
}

// The form tests/tools/json_documents.py writes for python3's reading of a document.
std::string Canonical(const JsonValue& v) {
  switch (v.type) {
    case Type::Null: return "n";
    case Type::Bool: return v.boolean ? "t" : "f";
    // The bits are compared instead of a decimal rendering, so a difference in the last place or
    // in the sign of zero shows. 1.0 becomes "d3ff0000000000000"; the buffer holds 16 digits and
    // the terminator.
    case Type::Number: {
      std::uint64_t bits = 0;
      std::memcpy(&bits, &v.number, sizeof bits);
      char text[17];
      std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bits));
      return std::string("d") + text;
    }
    // Hex keeps commas, colons and brackets inside a string from being taken for the form's own
    // punctuation.
    case Type::String: return "s" + HexLower(v.string) + ";";
    case Type::Array: {
      std::string out = "[";
      for (std::size_t i = 0; i < v.array.size(); ++i) out += (i ? "," : "") + Canonical(v.array[i]);
      return out + "]";
    }
    // Members are written in stored order with repeated keys kept, so a lost duplicate or a
    // changed order makes the texts differ.
    case Type::Object: {
      std::string out = "{";
      for (std::size_t i = 0; i < v.object.size(); ++i) {
        out += (i ? "," : "") + ("s" + HexLower(v.object[i].first) + ";") + ":" + Canonical(v.object[i].second);
      }
      return out + "}";
    }
  }
  return "?";
}

TEST(JsonTest, EmptyContainersWithOrWithoutWhiteSpace) {
  for (const char* text : {"[]", "[ \t\r\n]", "{}", "{ \n }"}) {
    JsonValue value = Parse(text);
    EXPECT_TRUE(value.array.empty() && value.object.empty()) << text;
    EXPECT_EQ(value.type, text[0] == '[' ? Type::Array : Type::Object);
  }
}

TEST(JsonTest, MalformedDocumentsFail) {
  const char* cases[] = {
      "[1,]",         "{\"a\":1,}", "[1 2]",       "",          "   ",         "[",          "{",
      "{\"a\"}",      "{\"a\" 1}",  "{a:1}",       "{\"a\":}", "[1}",         "{\"a\":1]",  "\"abc",
      "\"\\u12\"",    "\"\\u12",    "\"\\u12g4\"", "\"\\",     "t",           "r",          "u",
      "tru",          "-",          "[,1]",        "]",        "{\"a\":1 \"b\":2}", "truex", "\"\\ud83d\\u12\"",
  };
  for (const char* text : cases) EXPECT_TRUE(Fails(text)) << text;
}

TEST(JsonTest, ValuesOfEveryKind) {
  JsonValue value = Parse(R"({"s":"x","n":-2.5,"t":true,"f":false,"z":null,"a":[1,"two"],"o":{"k":"v"}})");
  ASSERT_EQ(value.type, Type::Object);
  ASSERT_EQ(value.object.size(), 7u);
  EXPECT_EQ(value.StringMember("s"), "x");
  EXPECT_EQ(value.FindMember("n")->number, -2.5);
  EXPECT_TRUE(value.IsMemberTrue("t"));
  EXPECT_FALSE(value.IsMemberTrue("f"));
  EXPECT_EQ(value.FindMember("z")->type, Type::Null);
  ASSERT_EQ(value.FindMember("a")->array.size(), 2u);
  EXPECT_EQ(value.FindMember("a")->array[1].string, "two");
  EXPECT_EQ(value.FindMember("o")->StringMember("k"), "v");
  EXPECT_EQ(value.FindMember("missing"), nullptr);
  // The member exists but is a number, and the answer is the empty string, not the number's text.
  EXPECT_EQ(value.StringMember("n"), "");
  // Only objects have members.
  EXPECT_EQ(value.FindMember("a")->FindMember("0"), nullptr);
}

TEST(JsonTest, RepeatedKeysKeepBothMembersAndTheFirstDecides) {
  JsonValue value = Parse(R"({"a":1,"a":2})");
  ASSERT_EQ(value.object.size(), 2u);
  EXPECT_EQ(value.FindMember("a")->number, 1);
  // The string "true" is not the boolean true.
  EXPECT_FALSE(Parse(R"({"draft":"true"})").IsMemberTrue("draft"));
  EXPECT_TRUE(Parse(R"({"draft":true,"draft":false})").IsMemberTrue("draft"));
  EXPECT_FALSE(Parse(R"({"draft":false,"draft":true})").IsMemberTrue("draft"));
  // The first member decides even when its type is wrong; the lookup does not go on to the later
  // string.
  EXPECT_EQ(Parse(R"({"name":1,"name":"later"})").StringMember("name"), "");
}

// A surrogate pair joins into one character: d83d gives 0x3D * 0x400, de00 gives 0x200, and with
// 0x10000 added that is 0x1F600, four bytes in UTF-8. A lone half is kept as its own three bytes,
// ED A0 BD for d83d, so a parsed string need not be valid UTF-8.
TEST(JsonTest, StringEscapes) {
  struct Case {
    const char* literal;
    std::string bytes;
  };
  const Case cases[] = {
      {R"("\u00e9")", "\xC3\xA9"},
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
      {R"("\uD83D\uDE00")", "\xF0\x9F\x98\x80"},
      {R"("\ud83d")", "\xED\xA0\xBD"},
      {R"("\ude00")", "\xED\xB8\x80"},
      {R"("\ud83dx")", "\xED\xA0\xBDx"},
      // A high unit before an escape that is no low unit stays lone, and the next escape is its own.
      {R"("\ud83d\u0041")", "\xED\xA0\xBD" "A"},
      {R"("\udbff\uffff")", "\xED\xAF\xBF\xEF\xBF\xBF"},
      {R"("\ud83d\ud83d\ude00")", "\xED\xA0\xBD\xF0\x9F\x98\x80"},
      {R"("\u0000")", std::string(1, '\0')},
      {R"("\u07ff\u0800\uffff")", "\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
      {R"("\q\"\\\/")", "q\"\\/"},
      {R"("\b\f\n\r\t")", "\b\f\n\r\t"},
      {"\"a\tb\nc\"", "a\tb\nc"},
      {"\"caf\xC3\xA9 \xF0\x9F\x98\x80\"", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) EXPECT_EQ(HexLower(StringOf(c.literal)), HexLower(c.bytes)) << c.literal;
}

TEST(JsonTest, NestingStopsAtSixtyFourLevels) {
  JsonValue value = Parse(Nested(64, "1"));
  const JsonValue* inner = &value;
  // at() throws if a level is missing, where [] would read outside an empty array.
  for (int i = 0; i < 64; ++i) inner = &inner->array.at(0);
  EXPECT_EQ(inner->number, 1);
  EXPECT_TRUE(Fails(Nested(65, "1")));
  // An empty array holds no value, so 65 brackets deep still ends at depth 64.
  EXPECT_FALSE(Fails(Nested(65, "")));
  // Here the innermost empty array is itself at depth 65, one past the limit.
  EXPECT_TRUE(Fails(Nested(66, "")));
  std::string objects;
  for (int i = 0; i < 64; ++i) objects += "{\"k\":";
  EXPECT_FALSE(Fails(objects + "0" + std::string(64, '}')));
  // The object inside the 64 others is still allowed at depth 64, but its 0 would be at depth 65.
  EXPECT_TRUE(Fails(objects + "{\"k\":0}" + std::string(64, '}')));
  // Far deeper input ends at the limit instead of exhausting the stack.
  EXPECT_TRUE(Fails(Nested(1000000, "")));
  EXPECT_TRUE(Fails(std::string(1000000, '[')));
}

// Memory follows the count of values, so a dense text ("[0,0,...]") would take fifty times its size: past a few
// thousand values a document may hold one per 16 bytes of its text, and about a million in all.
TEST(JsonTest, TheValueCountIsBoundedByTheText) {
  // The padding follows each element, so the bytes spent per value can be set without changing the
  // count.
  auto array_of = [](std::uint64_t count, std::string_view element, std::string_view padding = "") {
    std::string text = "[";
    for (std::uint64_t i = 0; i < count; ++i) {
      text += i ? "," : "";
      text += element;
      text += padding;
    }
    return text + "]";
  };
  struct Case {
    const char* name;
    std::string text;
    bool parses;
  };
  // One digit, 14 spaces and a comma make 16 bytes per element.
  const std::string spaces(14, ' ');
  // The megabyte of zeros has 524,288 elements in 1,048,577 bytes, while one per 16 bytes would
  // allow about 65,536. A release-like object takes 50 bytes with its comma and holds three
  // values, itself and two members, so it stays just above 16 bytes each. In the last two cases
  // the surrounding array adds one value to the elements, which puts them on either side of
  // kMaxJsonValues.
  const Case cases[] = {
      {"a few thousand zeros", array_of(4000, "0"), true},
      {"a megabyte of zeros", array_of(1 << 19, "0"), false},
      {"a megabyte of empty arrays", array_of(1 << 18, "[]"), false},
      {"a megabyte of one-member objects", array_of(1 << 17, "{\"\":0}"), false},
      {"zeros that fill 16 bytes each", array_of(1 << 16, "0", spaces), true},
      {"release-like objects", array_of(1 << 12, R"({"name":"Port-1.0.0-linux-x64.zip","size":123456})"), true},
      {"a million values in 16 megabytes", array_of(kMaxJsonValues, "0", spaces), false},
      {"a million values less one", array_of(kMaxJsonValues - 1, "0", spaces), true},
  };
  for (const Case& c : cases) EXPECT_EQ(!Fails(c.text), c.parses) << c.name;
}

TEST(JsonTest, Numbers) {
  struct Case {
    const char* text;
    double value;
  };
  // Wider than the JSON grammar: a leading plus, a bare point, hexadecimal and infinity are
  // accepted. "-0x1.8p1" is -1.5 * 2, so -3. Overflow gives infinity and underflow 0, not a
  // failure.
  const Case cases[] = {
      {"1.5e3", 1500},     {"0", 0},           {"-12", -12},         {"+7", 7},          {".5", 0.5},
      {"5.", 5},           {"1E2", 100},       {"2e-3", 0.002},      {"0x10", 16},       {"0X1p4", 16},
      {"-0x1.8p1", -3},    {"0x.8", 0.5},      {"1e999", INFINITY},  {"-1e999", -INFINITY}, {"1e-999", 0},
      {"inf", INFINITY},   {"-Infinity", -INFINITY}, {"0.1", 0.1},   {"123456789012345678", 123456789012345678.0},
  };
  for (const Case& c : cases) {
    JsonValue value = Parse(std::string("[") + c.text + "]");
    ASSERT_EQ(value.array.size(), 1u) << c.text;
    EXPECT_EQ(value.array[0].type, Type::Number) << c.text;
    EXPECT_EQ(value.array[0].number, c.value) << c.text;
  }
  JsonValue minus_zero = Parse("-0");
  EXPECT_EQ(minus_zero.number, 0);
  // -0 compares equal to 0, so the sign needs its own check.
  EXPECT_TRUE(std::signbit(minus_zero.number));
  EXPECT_TRUE(std::isnan(Parse("nan").number));
  // strtod takes "0x" as the number 0 followed by an x; "1e" as 1 followed by an e.
  EXPECT_TRUE(Fails("0x"));
  EXPECT_TRUE(Fails("[1e]"));
  EXPECT_TRUE(Fails("+-1"));
  // A number is read from 32 bytes at most; the rest fails the next-byte check.
  EXPECT_FALSE(Fails("[" + std::string(32, '1') + "]"));
  // The 33rd digit stands where a comma or the closing bracket must come.
  EXPECT_TRUE(Fails("[" + std::string(33, '1') + "]"));
}

// Numbers are meant to be read as strtod reads them in the C locale, which the tests run in.
TEST(JsonTest, NumbersAreReadAsStrtodReadsThem) {
  // With no t, u, l or s, quotes or brackets, these letters cannot spell a literal or open a
  // string or container, so whatever parses must be a number.
  const std::string alphabet = "0123456789+-.eExXpPaAbBcCdDfFiInNy()";
  std::string random = test::RandomBytes(200000, 17);
  std::size_t at = 0;
  for (int round = 0; round < 20000; ++round) {
    // At most 12 characters, well under the 32 bytes a number is read from, so that limit cannot
    // cause a difference from strtod.
    std::size_t length = 1 + static_cast<unsigned char>(random[at++]) % 12;
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += alphabet[static_cast<unsigned char>(random[at++]) % alphabet.size()];
    char* end = nullptr;
    double expected = std::strtod(text.c_str(), &end);
    std::size_t converted = static_cast<std::size_t>(end - text.c_str());

    // Called without the end-of-document check, since strtod also accepts a prefix: for "1e" both
    // must stop after the 1.
    JsonParser parser{text.data(), text.size(), 0};
    JsonValue value;
    bool parsed = ParseJsonValue(parser, value, 0);
    ASSERT_EQ(parsed, converted > 0) << text;
    if (!parsed) continue;
    ASSERT_EQ(parser.pos, converted) << text;
    // NaN compares unequal even to itself, and its bits may differ between two readings, so only
    // its kind is checked.
    if (std::isnan(expected)) {
      ASSERT_TRUE(std::isnan(value.number)) << text;
    } else {
      ASSERT_EQ(std::memcmp(&value.number, &expected, sizeof expected), 0) << text << " " << value.number;
    }
  }
}

TEST(JsonTest, ParsingStopsRightAfterTheValue) {
  std::string text = "true x";
  JsonParser parser{text.data(), text.size(), 0};
  JsonValue value;
  ASSERT_TRUE(ParseJsonValue(parser, value, 0));
  EXPECT_TRUE(value.boolean);
  EXPECT_EQ(parser.pos, 4u);
  EXPECT_TRUE(Fails("truex"));

  // The text need not be terminated: the parser never reads past `size`.
  std::string cut = "[12345";
  JsonParser short_parser{cut.data(), 3, 0};  // sees "[12"
  JsonValue ignored;
  EXPECT_FALSE(ParseJsonValue(short_parser, ignored, 0));
}

TEST(JsonTest, MatchJsonLiteralLeavesThePositionOnAMiss) {
  std::string text = "nul";
  JsonParser parser{text.data(), text.size(), 0};
  EXPECT_FALSE(MatchJsonLiteral(parser, "null"));
  EXPECT_EQ(parser.pos, 0u);
  // The literal matches as a plain prefix; the position moves past it by its length.
  EXPECT_TRUE(MatchJsonLiteral(parser, "nu"));
  EXPECT_EQ(parser.pos, 2u);
}

TEST(JsonTest, RandomDocumentsReadAsPythonReadsThem) {
  test::TempDir dir;
  constexpr int kCount = 300;
  // Must succeed before the loop, which reads the numbered .json and .canon files the script puts
  // in the folder.
  ASSERT_EQ(test::RunShell("python3 '" QST_SOURCE_DIR "/tests/tools/json_documents.py' '" + dir.path() + "' " +
                           std::to_string(kCount) + " 20240611"),
            0);
  for (int i = 0; i < kCount; ++i) {
    std::string text = test::ReadFile(dir / (std::to_string(i) + ".json"));
    JsonValue value;
    ASSERT_TRUE(ParseDocument(text, value)) << i << ": " << text;
    EXPECT_EQ(Canonical(value), test::ReadFile(dir / (std::to_string(i) + ".canon"))) << i << ": " << text;
  }
}

TEST(JsonTest, TruncatedDocumentsNeverCrash) {
  std::string text = R"({"tag_name":"v1.2","assets":[{"name":"a\u00e9\ud83d\ude00","size":123,"x":[true,null,-1e5]}]})";
  // The outermost brace closes on the last byte, so each shorter prefix, the empty one included,
  // is incomplete and must fail.
  for (std::size_t length = 0; length < text.size(); ++length) {
    std::string cut = text.substr(0, length);  // an exact-size copy, so a read past it is caught
    EXPECT_TRUE(Fails(cut)) << cut;
  }
  // The uncut text parses, which shows that the failures above came from the cuts.
  EXPECT_FALSE(Fails(text));
}

}  // namespace
}  // namespace qst
