#pragma once
// ASCII letter case for names compared the way the target system's file system compares them: only A-Z
// fold, every other byte (UTF-8 included) stays as it is.
#include <string>
#include <string_view>

namespace qst {

inline char LowerAsciiChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = LowerAsciiChar(c);
  return out;
}

}  // namespace qst
