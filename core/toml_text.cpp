#include "core/toml_text.h"

#include <cstdint>

#include "core/file_helpers.h"

namespace qst::hub {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsOctalDigit(char c) { return c >= '0' && c <= '7'; }
bool IsBinaryDigit(char c) { return c == '0' || c == '1'; }
bool IsBareKeyCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDecimalDigit(c) || c == '_' || c == '-';
}

// Length of the well-formed UTF-8 sequence at text[i], or 0 when the bytes there do not form one.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
  std::size_t next = i;
  char32_t code = 0;
  return ReadUtf8(text, next, code) ? next - i : 0;
}

// Reads `count` hex digits at text[at] as a Unicode scalar value; false when they are not that.
bool ReadCodePoint(std::string_view text, std::size_t at, std::size_t count, std::uint32_t* code) {
  if (at + count > text.size()) return false;
  std::uint32_t value = 0;
  for (std::size_t k = 0; k < count; ++k) {
    char c = text[at + k];
    if (!IsHexDigit(c)) return false;
    int digit = IsDecimalDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
  *code = value;
  return true;
}

// One or more digits, single underscores allowed only between two digits; advances `i` past them.
bool ReadDigits(std::string_view text, std::size_t& i, bool (*is_digit)(char)) {
  if (i >= text.size() || !is_digit(text[i])) return false;
  ++i;
  while (i < text.size()) {
    if (is_digit(text[i])) {
      ++i;
    } else if (text[i] == '_' && i + 1 < text.size() && is_digit(text[i + 1])) {
      i += 2;
    } else {
      break;
    }
  }
  return true;
}

// A decimal integer without leading zeros ("0", "17", "1_000").
bool ReadDecimalInteger(std::string_view text, std::size_t& i) {
  if (i < text.size() && text[i] == '0') {
    ++i;
    return i >= text.size() || (!IsDecimalDigit(text[i]) && text[i] != '_');
  }
  return ReadDigits(text, i, IsDecimalDigit);
}

// A quoted part of a key as TOML accepts it: closed, on one line, with only the escapes TOML knows.
bool IsValidQuotedKeyPart(std::string_view text, std::size_t& i) {
  const char quote = text[i++];
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == static_cast<unsigned char>(quote)) {
      ++i;
      return true;
    }
    if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
    if (c >= 0x80) {
      std::size_t length = Utf8SequenceLength(text, i);
      if (length == 0) return false;
      i += length;
      continue;
    }
    if (c == '\\' && quote == '"') {
      if (i + 1 >= text.size()) return false;
      char escape = text[i + 1];
      std::uint32_t code = 0;
      if (escape == 'u' || escape == 'U') {
        std::size_t count = escape == 'u' ? 4 : 8;
        if (!ReadCodePoint(text, i + 2, count, &code)) return false;
        i += 2 + count;
        continue;
      }
      if (std::string_view("btnfr\"\\").find(escape) == std::string_view::npos) return false;
      i += 2;
      continue;
    }
    ++i;
  }
  return false;
}

bool IsValidTomlKey(std::string_view key) {
  std::size_t i = 0;
  std::vector<std::string> parts;
  return ReadTomlKey(key, i, parts) && i == key.size();
}

}  // namespace

std::string QuoteTomlString(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      std::size_t length = Utf8SequenceLength(text, i);
      if (length == 0) {
        // TOML files are UTF-8 throughout; a stray byte would make the whole file unreadable.
        out += kReplacementCharacter;
        ++i;
      } else {
        out.append(text.substr(i, length));
        i += length;
      }
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0x0F];
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  out += '"';
  return out;
}

bool IsTomlBareScalar(std::string_view text) {
  if (text == "true" || text == "false") return true;
  std::size_t i = 0;
  const bool signed_number = !text.empty() && (text[0] == '+' || text[0] == '-');
  if (signed_number) ++i;
  const std::string_view unsigned_part = text.substr(i);
  if (unsigned_part == "inf" || unsigned_part == "nan") return true;

  // Hexadecimal, octal and binary integers carry no sign.
  if (!signed_number && text.size() > 2 && text[0] == '0') {
    bool (*digit)(char) = text[1] == 'x' ? IsHexDigit : text[1] == 'o' ? IsOctalDigit
                                                       : text[1] == 'b' ? IsBinaryDigit : nullptr;
    if (digit) {
      i = 2;
      return ReadDigits(text, i, digit) && i == text.size();
    }
  }

  if (!ReadDecimalInteger(text, i)) return false;
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (!ReadDigits(text, i, IsDecimalDigit)) return false;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (!ReadDigits(text, i, IsDecimalDigit)) return false;
  }
  return i == text.size();
}

std::string TomlKeyText(std::string_view key) {
  // A key that is one whole quoted string is read back as the text inside it, so it needs quotes of its own; so
  // does one with a blank at either end, which a reader trims away.
  std::size_t end = 0;
  ReadTomlQuoted(key, &end);
  const bool blank_end = !key.empty() && (key.front() == ' ' || key.front() == '\t' || key.back() == ' ' ||
                                          key.back() == '\t');
  if (end != key.size() && !blank_end && IsValidTomlKey(key)) return std::string(key);
  return QuoteTomlString(key);
}

bool ReadTomlKey(std::string_view text, std::size_t& i, std::vector<std::string>& parts) {
  auto skip_blanks = [&] {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  };
  parts.clear();
  for (;;) {
    skip_blanks();
    if (i >= text.size()) return false;
    const std::size_t start = i;
    if (text[i] == '"' || text[i] == '\'') {
      if (!IsValidQuotedKeyPart(text, i)) return false;
      parts.push_back(ReadTomlQuoted(text.substr(start, i - start)));
    } else {
      while (i < text.size() && IsBareKeyCharacter(text[i])) ++i;
      if (i == start) return false;
      parts.emplace_back(text.substr(start, i - start));
    }
    skip_blanks();
    if (i == text.size() || text[i] != '.') return true;
    ++i;
  }
}

std::string ReadTomlQuoted(std::string_view text, std::size_t* end) {
  if (end) *end = std::string_view::npos;
  std::string out;
  if (text.empty() || (text[0] != '"' && text[0] != '\'')) return out;

  if (text[0] == '\'') {
    // A literal string holds everything up to the next single quote, backslashes included.
    std::size_t close = text.find('\'', 1);
    if (close == std::string_view::npos) return std::string(text.substr(1));
    if (end) *end = close + 1;
    return std::string(text.substr(1, close - 1));
  }

  std::size_t i = 1;
  while (i < text.size()) {
    char c = text[i];
    if (c == '"') {
      if (end) *end = i + 1;
      return out;
    }
    if (c != '\\') {
      out += c;
      ++i;
      continue;
    }
    if (i + 1 >= text.size()) {
      out += c;  // a backslash that ends the text is taken as it is
      ++i;
      continue;
    }
    char escape = text[i + 1];
    std::uint32_t code = 0;
    switch (escape) {
      case 'b': out += '\b'; break;
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'f': out += '\f'; break;
      case 'r': out += '\r'; break;
      case 'u':
      case 'U': {
        std::size_t count = escape == 'u' ? 4 : 8;
        if (ReadCodePoint(text, i + 2, count, &code)) {
          AppendUtf8(out, code);
          i += 2 + count;
          continue;
        }
        out += escape;
        break;
      }
      default: out += escape;  // \" and \\ included
    }
    i += 2;
  }
  return out;
}

}  // namespace qst::hub
