#pragma once
// Steam's text key-value format (loginusers.vdf, localconfig.vdf): quoted strings, braces and // comments. A key
// followed by a quoted value is a pair, a key followed by a brace block is a block. Edits work on the tokens'
// byte ranges, so every byte they do not change stays as it was.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qst {

inline constexpr int kVdfTokenString = 0;
inline constexpr int kVdfTokenOpen = 1;
inline constexpr int kVdfTokenClose = 2;

// More tokens than this, or braces nested deeper, are not one of Steam's settings files.
inline constexpr std::uint64_t kMaxTextVdfTokens = 1u << 22;
inline constexpr std::uint64_t kMaxTextVdfDepth = 1024;

struct TextVdfToken {
  int kind = kVdfTokenString;
  std::uint64_t start = 0;  // byte range in the text; a string's includes both quotes
  std::uint64_t end = 0;
  std::string text;         // a string's bytes between its quotes, escapes left as they are
  std::uint64_t match = 0;  // an open brace's closing brace token
};

// The tokens of a whole text. False on a syntax error (a lone '/', an unterminated string, an unmatched brace,
// any byte outside a string that is not white space, a comment, a quote or a brace) or past the caps. Safe on
// any bytes.
bool TokenizeTextVdf(std::string_view text, std::vector<TextVdfToken>& tokens);

// Among the direct children that start at token `from` and end before token `to`, the index of the open brace
// of the first block whose key equals `key` ignoring ASCII case; 0 when there is none.
std::uint64_t FindTextVdfBlock(const std::vector<TextVdfToken>& tokens, std::uint64_t from, std::uint64_t to,
                               std::string_view key);

// The same walk for a pair: the index of the value token of the first pair whose key equals `key` ignoring ASCII
// case; 0 when there is none.
std::uint64_t FindTextVdfPair(const std::vector<TextVdfToken>& tokens, std::uint64_t from, std::uint64_t to,
                              std::string_view key);

// The start of the line that holds `offset`: the position after the last '\n' at or before it, or 0.
std::uint64_t LineStartBefore(std::string_view text, std::uint64_t offset);

}  // namespace qst
