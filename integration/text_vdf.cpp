#include "integration/text_vdf.h"

#include "integration/binary_vdf.h"

namespace qst {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Walks the direct children in [from, to): pairs and blocks keyed by a string. Calls `visit(key, next)` for each,
// where `next` is the token after the key; stops when it returns true and gives back the index of `next` (never
// 0). 0 when the walk ends or meets a token that cannot start a child.
template <typename Visit>
std::uint64_t WalkChildren(const std::vector<TextVdfToken>& tokens, std::uint64_t from, std::uint64_t to,
                           Visit visit) {
  if (to > tokens.size()) to = tokens.size();
  std::uint64_t i = from;
  while (i + 1 < to) {
    const TextVdfToken& key = tokens[i];
    if (key.kind != kVdfTokenString) return 0;
    if (visit(key, tokens[i + 1])) return i + 1;
    if (tokens[i + 1].kind != kVdfTokenOpen) {
      i += 2;
    } else {
      // The tokenizer only sets matches after their brace, so the walk always moves on.
      std::uint64_t close = tokens[i + 1].match;
      if (close <= i + 1) return 0;
      i = close + 1;
    }
  }
  return 0;
}

}  // namespace

bool TokenizeTextVdf(std::string_view text, std::vector<TextVdfToken>& tokens) {
  tokens.clear();
  std::vector<std::uint64_t> open;  // indices of the braces not closed yet
  auto add = [&](int kind, std::uint64_t start, std::uint64_t end) {
    if (tokens.size() >= kMaxTextVdfTokens) return false;
    TextVdfToken token;
    token.kind = kind;
    token.start = start;
    token.end = end;
    tokens.push_back(std::move(token));
    return true;
  };
  try {
    std::size_t i = 0;
    while (i < text.size()) {
      char c = text[i];
      if (IsBlank(c)) {
        ++i;
      } else if (c == '/') {
        if (i + 1 >= text.size() || text[i + 1] != '/') return false;
        std::size_t line_end = text.find('\n', i);
        i = line_end == std::string_view::npos ? text.size() : line_end + 1;
      } else if (c == '{') {
        if (open.size() >= kMaxTextVdfDepth || !add(kVdfTokenOpen, i, i + 1)) return false;
        open.push_back(tokens.size() - 1);
        ++i;
      } else if (c == '}') {
        if (open.empty() || !add(kVdfTokenClose, i, i + 1)) return false;
        tokens[open.back()].match = tokens.size() - 1;
        open.pop_back();
        ++i;
      } else if (c == '"') {
        std::size_t j = i + 1;
        while (j < text.size() && text[j] != '"') j += text[j] == '\\' ? 2 : 1;
        if (j >= text.size()) return false;  // no closing quote
        if (!add(kVdfTokenString, i, j + 1)) return false;
        tokens.back().text.assign(text.substr(i + 1, j - i - 1));
        i = j + 1;
      } else {
        return false;
      }
    }
  } catch (...) {
    return false;  // out of memory on a hostile file
  }
  return open.empty();
}

std::uint64_t FindTextVdfBlock(const std::vector<TextVdfToken>& tokens, std::uint64_t from, std::uint64_t to,
                               std::string_view key) {
  return WalkChildren(tokens, from, to, [&](const TextVdfToken& k, const TextVdfToken& next) {
    return next.kind == kVdfTokenOpen && VdfKeyEquals(k.text, key);
  });
}

std::uint64_t FindTextVdfPair(const std::vector<TextVdfToken>& tokens, std::uint64_t from, std::uint64_t to,
                              std::string_view key) {
  return WalkChildren(tokens, from, to, [&](const TextVdfToken& k, const TextVdfToken& next) {
    return next.kind == kVdfTokenString && VdfKeyEquals(k.text, key);
  });
}

std::uint64_t LineStartBefore(std::string_view text, std::uint64_t offset) {
  if (text.empty()) return 0;
  std::size_t from = offset < text.size() ? static_cast<std::size_t>(offset) : text.size() - 1;
  std::size_t newline = text.rfind('\n', from);
  return newline == std::string_view::npos ? 0 : newline + 1;
}

}  // namespace qst
