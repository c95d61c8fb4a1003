#include "core/text_file_settings.h"

#include <set>
#include <utility>

namespace qst {
namespace {

// What the launcher's file trims from a line, a key and a value.
std::string_view Trim(std::string_view text) { return TrimBlanks(text, " \t\r\n"); }

struct ParsedLine {
  bool is_setting = false;
  std::string_view key;
  std::string_view value;
};

// One "key = value" line. In the commented mode a line starting with '#' is read as the setting it would be
// without that one '#', so a key that was commented out can be switched back on where it stands.
ParsedLine ParseSettingsLine(std::string_view line, bool commented) {
  std::string_view text = Trim(line);
  if (text.empty()) return {};
  if (text.front() == '#') {
    if (!commented) return {};
    text = Trim(text.substr(1));
  }
  auto eq = text.find('=');
  if (eq == std::string_view::npos) return {};
  std::string_view key = Trim(text.substr(0, eq));
  if (key.empty() || key.find_first_of(" \t") != std::string_view::npos) return {};
  std::string_view value = Trim(text.substr(eq + 1));
  // " #" starts an inline comment; a lone "#" or "a#b" is a value.
  if (value.size() > 1) {
    auto comment = value.find(" #");
    if (comment != std::string_view::npos) value = Trim(value.substr(0, comment));
  }
  return {true, key, value};
}

// Whether "key = value" reads back as this key. Other keys stay in memory only: written out they would be comments
// or no setting at all, and be appended again at every save.
bool FileCanHoldKey(std::string_view key) {
  return !key.empty() && key.front() != '#' && key.find_first_of(" \t\r\n=") == std::string_view::npos;
}

std::string SettingLine(std::string_view key, std::string_view value, std::string_view end) {
  std::string line(key);
  line += " = ";
  line += value;
  line += end;
  return line;
}

}  // namespace

TextFileSettings::TextFileSettings(std::string path) : path(std::move(path)) { Load(); }

void TextFileSettings::Load() {
  values.clear();
  cleared.clear();
  form = ReadSettingsFile(path, lines);
  // The first line of a key is the one Save keeps up to date, so it is the one that counts; later copies stay in
  // the file untouched.
  for (const std::string& line : lines) {
    ParsedLine parsed = ParseSettingsLine(line, false);
    if (parsed.is_setting) values.emplace(parsed.key, parsed.value);
  }
}

std::string TextFileSettings::Get(std::string_view key, std::string_view default_value) const {
  auto it = values.find(key);
  if (it != values.end() && !it->second.empty()) return it->second;
  return std::string(default_value);
}

void TextFileSettings::Set(std::string_view key, std::string value) {
  for (char& c : value) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  values.insert_or_assign(std::string(key), std::move(value));
}

void TextFileSettings::ClearAll() {
  for (const auto& [key, value] : values) cleared.push_back(key);
  values.clear();
}

bool TextFileSettings::Save() {
  const std::set<std::string, std::less<>> cleared_keys(cleared.begin(), cleared.end());
  std::set<std::string, std::less<>> handled;

  // Active lines: a changed value rewrites its line, a cleared key is commented out, all else stays as it is.
  for (std::string& line : lines) {
    ParsedLine parsed = ParseSettingsLine(line, false);
    if (!parsed.is_setting || handled.count(parsed.key)) continue;
    std::string key(parsed.key);
    auto it = values.find(key);
    if (it != values.end()) {
      if (parsed.value != it->second) line = SettingLine(key, it->second, LineEndOf(line));
      handled.insert(std::move(key));
    } else if (cleared_keys.count(key)) {
      line = "# " + std::string(Trim(line)) + std::string(LineEndOf(line));
    }
  }

  // Commented-out lines of keys that are set again are switched back on where they stand.
  for (std::string& line : lines) {
    std::string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() != '#') continue;
    ParsedLine parsed = ParseSettingsLine(line, true);
    if (!parsed.is_setting || handled.count(parsed.key) || !FileCanHoldKey(parsed.key)) continue;
    std::string key(parsed.key);
    auto it = values.find(key);
    if (it == values.end()) continue;
    line = SettingLine(key, it->second, LineEndOf(line));
    handled.insert(std::move(key));
  }

  // Keys the file has never held go at the end, under one comment.
  bool appended = false;
  const std::string_view end = NewLineEnd(form);
  for (const auto& [key, value] : values) {
    if (handled.count(key) || !FileCanHoldKey(key)) continue;
    if (!appended) {
      if (!lines.empty() && !Trim(lines.back()).empty()) lines.emplace_back(end);
      lines.push_back("# Set from the launcher" + std::string(end));
      appended = true;
    }
    lines.push_back(SettingLine(key, value, end));
  }

  cleared.clear();
  if (!form.savable) refusal.Refused(path, form);
  return WriteSettingsFile(path, path + ".tmp", lines, form);
}

std::string TextFileSettings::TakeSaveRefusal() { return refusal.Take(); }

}  // namespace qst
