#pragma once
// Writing and reading TOML scalars as text, for every file we write in TOML.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qst::hub {

// `text` as a TOML basic string: between double quotes, with backslash, double quote and every control character
// escaped (\b \t \n \f \r, \u00XX for the rest) and each broken UTF-8 sequence replaced by U+FFFD, so any value
// stays on one line of a valid file.
std::string QuoteTomlString(std::string_view text);

// True when `text`, written bare, is a TOML boolean, integer or float ("true", "-3", "0x1F", "1_000", "1.5e3",
// "inf"); false for anything that would need quotes ("05", ".5", "5.", "1e", "on").
bool IsTomlBareScalar(std::string_view text);

// A key as it can stand before '=': as it is when it already is a valid TOML key of bare parts, or quoted parts,
// joined by dots ("fps", "mod.frame-rate.rate", "a.\"b c\""), else quoted, so "my key" becomes "\"my key\"". Read
// by the TOML settings store, either form gives the key back.
std::string TomlKeyText(std::string_view key);

// Reads the key that starts at text[i], blanks before it allowed: bare or quoted parts joined by dots, as TOML
// writes a key before '=' or inside a table header. Each part goes to `parts` as it reads (quotes and escapes
// undone); `i` moves past the key and the blanks after it. False when no valid key starts there.
bool ReadTomlKey(std::string_view text, std::size_t& i, std::vector<std::string>& parts);

// Reads the quoted string that opens `text` (a basic "..." string with its escapes, or a literal '...' string)
// and returns what it holds, up to the end of `text` when no quote closes it; `end` receives the index just past
// the closing quote, or std::string_view::npos when none closes it. An escape TOML does not know gives the
// escaped character itself.
std::string ReadTomlQuoted(std::string_view text, std::size_t* end = nullptr);

}  // namespace qst::hub
