#pragma once
// Setting one key of a TOML file held as lines, as the PlayStation port's settings.toml is edited at Play: every
// line the port wrote stays as it was, and the file stays valid TOML whatever of the language the port uses.
#include <string_view>

#include "core/text_lines.h"

namespace qst::hub {

// Sets `key` in the table `section` to `value` (TOML text, already quoted where it must be):
// - where the file already holds the key (in the first "[section]" table, or as the dotted key "section.key"
//   before any table, in any quoting), that statement is replaced whole, even when its value ran over several
//   lines, by its own key text, " = " and the value;
// - else a new "key = value" line goes right after the last statement of the first "[section]" table (before its
//   trailing comments and empty lines), or after the last dotted "section." key before any table;
// - else the table is appended at the end, after an empty line when the last line is not empty.
// Lines inside multi-line strings and arrays are never read as headers or keys. Where the key has no safe place
// (the section is an inline table, a plain value or an array of tables, the key is itself a table, or the file
// ends inside a string or an array it opened), the lines are left exactly as they were and the result is false.
bool SetTomlValue(TextLines& file, std::string_view section, std::string_view key, std::string_view value);

}  // namespace qst::hub
