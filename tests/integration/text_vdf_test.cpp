/*
 * Feeds short VDF texts to the tokenizer and checks the flat token list it fills, the faults that
 * make it return false, and the nesting cap. The two Find functions then work on that list, not on
 * the text: they take a range of token indexes and answer with the index of a token, or 0 when
 * nothing matches. A found brace or value has its key in front of it, so 0 is free to mean "not
 * found". To search inside a block, the range runs from the token after its opening brace to that
 * brace's match.
 */
#include "integration/text_vdf.h"

#include <gtest/gtest.h>

namespace qst {
namespace {

TEST(TextVdf, TokensCarryTheirKindRangeTextAndMatchingBrace) {
  const std::string text = "// head\n\"Store\"\n{\n\t\"a\\\"b\"\t\t\"c\\\\\" // tail\r\n\t\"sub\" { }\n}\n";
  std::vector<TextVdfToken> tokens;
  ASSERT_TRUE(TokenizeTextVdf(text, tokens));
  struct Expected {
    int kind;
    std::string source;  // the token's bytes in the text
    std::string text;
    std::uint64_t match;
  };
  // Counting from 0, the outer brace is token 1 and closes at 7, the inner one is token 5 and
  // closes at 6. Strings and closing braces carry match 0. The two comments and the white space,
  // carriage return included, give no token. Escapes stay undecoded in the text; just the outer
  // quotes go.
  const Expected expected[] = {
      {kVdfTokenString, "\"Store\"", "Store", 0}, {kVdfTokenOpen, "{", "", 7},
      {kVdfTokenString, "\"a\\\"b\"", "a\\\"b", 0}, {kVdfTokenString, "\"c\\\\\"", "c\\\\", 0},
      {kVdfTokenString, "\"sub\"", "sub", 0},     {kVdfTokenOpen, "{", "", 6},
      {kVdfTokenClose, "}", "", 0},               {kVdfTokenClose, "}", "", 0},
  };
  ASSERT_EQ(tokens.size(), std::size(expected));
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    EXPECT_EQ(tokens[i].kind, expected[i].kind) << i;
    // The range is in bytes with an exclusive end, and for a string it includes both quotes.
    EXPECT_EQ(text.substr(tokens[i].start, tokens[i].end - tokens[i].start), expected[i].source) << i;
    EXPECT_EQ(tokens[i].text, expected[i].text) << i;
    EXPECT_EQ(tokens[i].match, expected[i].match) << i;
  }
}

TEST(TextVdf, SyntaxErrorsMakeTheTextUnreadable) {
  struct Case {
    const char* what;
    std::string text;
    bool ok;
  };
  // Just the return value is compared, so nothing here fixes what the vector holds after a
  // failure. An empty text is valid, with no tokens.
  const Case cases[] = {
      {"empty", "", true},
      {"only a comment without its line end", "// x", true},
      {"a lone slash", "\"a\" / \"b\"", false},
      {"a slash at the end", "\"a\" \"b\" /", false},
      {"an unterminated string", "\"a\" \"b", false},
      {"a backslash taking the closing quote", "\"a\" \"b\\\"", false},
      {"an extra closing brace", "\"a\" { } }", false},
      {"an unclosed brace", "\"a\" { \"b\" {  }", false},
      {"another control character", "\"a\"\v\"b\"", false},
      {"a bare word", "\"a\" b", false},
      {"a byte-order mark", "\xEF\xBB\xBF\"a\" \"b\"", false},
      {"anything inside a string", std::string("\"\x01\xFF{}/\n\"", 8), true},
  };
  for (const Case& c : cases) {
    std::vector<TextVdfToken> tokens;
    EXPECT_EQ(TokenizeTextVdf(c.text, tokens), c.ok) << c.what;
  }
}

TEST(TextVdf, NestingIsCapped) {
  // The braces balance at each depth, for example "k"{"k"{}} for 2, so depth alone can make the
  // tokenizer refuse.
  auto nested = [](std::uint64_t depth) {
    std::string text;
    for (std::uint64_t i = 0; i < depth; ++i) text += "\"k\"{";
    return text + std::string(depth, '}');
  };
  std::vector<TextVdfToken> tokens;
  // The cap is inclusive: exactly kMaxTextVdfDepth levels pass and one more fails.
  EXPECT_TRUE(TokenizeTextVdf(nested(kMaxTextVdfDepth), tokens));
  EXPECT_FALSE(TokenizeTextVdf(nested(kMaxTextVdfDepth + 1), tokens));
}

TEST(TextVdf, BlocksAndPairsAreFoundAmongDirectChildrenOnly) {
  const std::string text =
      "\"apps\" \"a pair, not a block\"\n"
      "\"other\" { \"APPS\" { \"deep\" \"1\" } }\n"
      "\"Apps\" { \"key\" \"inner\" }\n"
      "\"key\" \"outer\"\n"
      "\"apps\" { }\n";
  std::vector<TextVdfToken> tokens;
  ASSERT_TRUE(TokenizeTextVdf(text, tokens));
  // The answer is token 11, the brace after "Apps". The first "apps" has a string after it, "APPS"
  // lies inside "other", and the empty "apps" block comes later. Names match whatever their case,
  // but in full, so "app" finds nothing.
  std::uint64_t apps = FindTextVdfBlock(tokens, 0, tokens.size(), "apps");
  ASSERT_NE(apps, 0u);
  EXPECT_EQ(tokens[apps - 1].text, "Apps");
  EXPECT_EQ(tokens[apps].kind, kVdfTokenOpen);
  EXPECT_EQ(FindTextVdfBlock(tokens, 0, tokens.size(), "app"), 0u);
  EXPECT_EQ(FindTextVdfBlock(tokens, 0, tokens.size(), "deep"), 0u);

  std::uint64_t key = FindTextVdfPair(tokens, 0, tokens.size(), "KEY");
  ASSERT_NE(key, 0u);
  EXPECT_EQ(tokens[key].text, "outer");
  // This searches tokens 12 to 14, the inside of "Apps", and so finds "inner" where the search
  // from the top found "outer".
  std::uint64_t inner = FindTextVdfPair(tokens, apps + 1, tokens[apps].match, "key");
  ASSERT_NE(inner, 0u);
  EXPECT_EQ(tokens[inner].text, "inner");
  EXPECT_EQ(FindTextVdfPair(tokens, 0, tokens.size(), "other"), 0u);

  // A walk that meets something other than a key stops.
  ASSERT_TRUE(TokenizeTextVdf("{ } \"apps\" { }", tokens));
  // The list opens with a brace where a key belongs, so the later "apps" block is not reached.
  EXPECT_EQ(FindTextVdfBlock(tokens, 0, tokens.size(), "apps"), 0u);
}

TEST(TextVdf, LineStartIsAfterTheLastLineFeedAtOrBeforeTheOffset) {
  const std::string text = "ab\ncd\r\n\tef";
  struct Case {
    std::uint64_t offset;
    std::uint64_t start;
  };
  // Line feeds stand at 2 and 6, so lines start at 0, 3 and 7. Offset 2 is itself a line feed and
  // gives 3, a start beyond the offset. Offset 100 is past the end and gives the last line's
  // start.
  const Case cases[] = {{0, 0}, {1, 0}, {2, 3}, {3, 3}, {4, 3}, {8, 7}, {9, 7}, {100, 7}};
  for (const Case& c : cases) EXPECT_EQ(LineStartBefore(text, c.offset), c.start) << c.offset;
  EXPECT_EQ(LineStartBefore("", 5), 0u);
}

}  // namespace
}  // namespace qst
