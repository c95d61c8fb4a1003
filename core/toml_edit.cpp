#include "core/toml_edit.h"

#include <optional>
#include <string>
#include <vector>

#include "core/settings_file.h"
#include "core/toml_text.h"

namespace qst::hub {
namespace {

// Arrays and inline tables nested deeper than this are not something a settings file holds.
constexpr std::size_t kMaxNesting = 64;

std::string_view Trim(std::string_view text) { return TrimBlanks(text, " \t\r\n"); }

enum class Kind { kBlank, kComment, kTable, kArrayTable, kBadHeader, kKeyValue, kOther };

// One statement of the file: a header, a key and its value (which may go on over several lines), or a line that
// is neither.
struct Statement {
  Kind kind = Kind::kBlank;
  std::size_t first = 0;          // its first line
  std::size_t last = 0;           // its last line
  std::vector<std::string> path;  // the table of a header, or the key of a key/value statement, part by part
  std::string key_text;           // the key as the file spells it
};

// What a value has opened and not yet closed at the end of a line.
struct Open {
  char string = 0;              // '"' or '\'' inside a multi-line string of those quotes
  std::vector<char> brackets;   // '[' of arrays and '{' of inline tables
  bool broken = false;          // the text is not TOML a reader could follow
  bool closed() const { return string == 0 && brackets.empty(); }
};

// Follows the value text of `line` from `i` to the line's end: strings, brackets and comments, which decide where
// the value ends. Everything else (numbers, words, commas, the keys of inline tables) passes as it is.
void ScanValue(std::string_view line, std::size_t i, Open& open) {
  while (i < line.size() && !open.broken) {
    const char c = line[i];
    if (open.string != 0) {
      if (open.string == '"' && c == '\\') {
        i += 2;  // an escape, or a backslash that ends the line and joins the next one
        continue;
      }
      if (c != open.string) {
        ++i;
        continue;
      }
      // Three quotes close the string; up to two more before them belong to it.
      std::size_t run = 0;
      while (i + run < line.size() && line[i + run] == c) ++run;
      if (run >= 3) open.string = 0;
      if (run > 5) open.broken = true;
      i += run;
      continue;
    }
    if (c == '#') return;
    if (c == '"' || c == '\'') {
      if (line.substr(i, 3) == std::string(3, c)) {
        open.string = c;
        i += 3;
        continue;
      }
      // A one-line string must close on its line.
      std::size_t end = 0;
      ReadTomlQuoted(line.substr(i), &end);
      if (end == std::string_view::npos) open.broken = true;
      i += end;
      continue;
    }
    if (c == '[' || c == '{') {
      open.brackets.push_back(c);
      if (open.brackets.size() > kMaxNesting) open.broken = true;
    } else if (c == ']' || c == '}') {
      if (open.brackets.empty() || open.brackets.back() != (c == ']' ? '[' : '{')) {
        open.broken = true;
      } else {
        open.brackets.pop_back();
      }
    }
    ++i;
  }
}

// "[a.b]" or "[[a.b]]", blanks and a trailing comment allowed.
Statement ReadHeader(std::string_view text) {
  Statement header;
  header.kind = Kind::kBadHeader;
  const bool array = text.substr(0, 2) == "[[";
  const std::string_view close = array ? "]]" : "]";
  std::size_t i = array ? 2 : 1;
  if (ReadTomlKey(text, i, header.path) && text.substr(i, close.size()) == close) {
    const std::string_view rest = Trim(text.substr(i + close.size()));
    if (rest.empty() || rest.front() == '#') header.kind = array ? Kind::kArrayTable : Kind::kTable;
  }
  // A line that is no header of a table names none.
  if (header.kind == Kind::kBadHeader) header.path.clear();
  return header;
}

// Splits the lines into statements. `whole` is false when the file ends inside something it opened or holds
// text no TOML reader could follow: then no statement can be trusted.
std::vector<Statement> ReadStatements(const std::vector<std::string>& lines, bool* whole) {
  std::vector<Statement> statements;
  Open open;
  for (std::size_t n = 0; n < lines.size() && !open.broken; ++n) {
    const std::string_view line = lines[n];
    if (!open.closed()) {
      statements.back().last = n;
      ScanValue(line, 0, open);
      continue;
    }
    const std::string_view text = Trim(line);
    Statement statement;
    if (text.empty()) {
      statement.kind = Kind::kBlank;
    } else if (text.front() == '#') {
      statement.kind = Kind::kComment;
    } else if (text.front() == '[') {
      statement = ReadHeader(text);
    } else {
      std::size_t i = 0;
      if (ReadTomlKey(text, i, statement.path) && i < text.size() && text[i] == '=') {
        statement.kind = Kind::kKeyValue;
        statement.key_text = std::string(Trim(text.substr(0, i)));
        ScanValue(text, i + 1, open);
      } else {
        // Not a key TOML knows; what follows its '=' may still open a string or an array.
        statement.kind = Kind::kOther;
        statement.path.clear();
        const std::size_t eq = text.find('=');
        if (eq != std::string_view::npos) ScanValue(text, eq + 1, open);
      }
    }
    statement.first = statement.last = n;
    statements.push_back(std::move(statement));
  }
  *whole = open.closed() && !open.broken;
  return statements;
}

bool StartsWith(const std::vector<std::string>& path, std::string_view first, std::string_view second) {
  return path.size() >= 2 && path[0] == first && path[1] == second;
}

}  // namespace

bool SetTomlValue(TextLines& file, std::string_view section, std::string_view key, std::string_view value) {
  bool whole = false;
  const std::vector<Statement> statements = ReadStatements(file.lines, &whole);
  if (!whole) return false;

  // Where the key stands now, where a new one would go, and whether anything makes the key impossible.
  std::optional<std::size_t> match;          // the statement holding the key
  std::optional<std::size_t> table_after;    // the line after which a new key joins the "[section]" table
  std::optional<std::size_t> dotted_after;   // the line after which a new "section.key" joins the top level
  bool at_top = true;
  bool in_table = false;
  bool table_seen = false;
  for (std::size_t s = 0; s < statements.size(); ++s) {
    const Statement& statement = statements[s];
    const std::vector<std::string>& path = statement.path;
    switch (statement.kind) {
      case Kind::kTable:
      case Kind::kArrayTable:
      case Kind::kBadHeader: {
        at_top = false;
        in_table = false;
        if (StartsWith(path, section, key)) return false;  // the key is a table of its own
        const bool ours = path.size() == 1 && path[0] == section;
        if (ours && statement.kind == Kind::kArrayTable) return false;
        // Later copies of the header are left alone, as everything under them.
        if (ours && statement.kind == Kind::kTable && !table_seen) {
          table_seen = true;
          in_table = true;
          table_after = statement.last;
        }
        break;
      }
      case Kind::kKeyValue:
        if (at_top && !path.empty() && path[0] == section) {
          // "section = ..." makes the table a plain value or an inline table, which cannot take another key.
          if (path.size() == 1) return false;
          if (path[1] == key) {
            if (path.size() > 2) return false;
            if (!match) match = s;
          }
          dotted_after = statement.last;
        } else if (in_table) {
          table_after = statement.last;
          if (path[0] == key) {
            if (path.size() > 1) return false;
            if (!match) match = s;
          }
        }
        break;
      case Kind::kOther:
        if (in_table) table_after = statement.last;
        break;
      case Kind::kBlank:
      case Kind::kComment:
        break;
    }
  }

  auto& lines = file.lines;
  auto at = [&](std::size_t line) { return lines.begin() + static_cast<std::ptrdiff_t>(line); };
  if (match) {
    // The key keeps the spelling it has; a value over several lines goes with the rest of its statement.
    const Statement& statement = statements[*match];
    lines.erase(at(statement.first + 1), at(statement.last + 1));
    lines[statement.first] = statement.key_text + " = " + std::string(value);
    return true;
  }
  const std::string setting = TomlKeyText(key) + " = " + std::string(value);
  if (table_after) {
    lines.insert(at(*table_after + 1), setting);
  } else if (dotted_after) {
    lines.insert(at(*dotted_after + 1), TomlKeyText(section) + "." + setting);
  } else {
    if (!lines.empty() && !Trim(lines.back()).empty()) lines.emplace_back();
    lines.push_back("[" + TomlKeyText(section) + "]");
    lines.push_back(setting);
  }
  return true;
}

}  // namespace qst::hub
