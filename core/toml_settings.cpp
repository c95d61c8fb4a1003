#include "core/toml_settings.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <utility>

#include "core/file_helpers.h"
#include "core/hub_config.h"
#include "core/toml_text.h"

namespace qst::hub {
namespace {

// The white space a TOML line is trimmed of, the C library's own set.
std::string_view Trim(std::string_view text) { return TrimBlanks(text, " \t\n\v\f\r"); }

struct ParsedLine {
  bool is_setting = false;
  std::string key;
  std::string value;
};

// The '=' that ends the key: the first one outside the quoted parts of the key, so a quoted key may hold '='. A
// quote opens a part only at the start of the key or after a '.'; when one never closes, the first '=' of the line.
std::size_t FindKeyEnd(std::string_view text) {
  bool part_start = true;
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '=') return i;
    if (part_start && (c == '"' || c == '\'')) {
      std::size_t end = 0;
      ReadTomlQuoted(text.substr(i), &end);
      if (end == std::string_view::npos) return text.find('=');
      i += end;
      part_start = false;
      continue;
    }
    if (c == '.') {
      part_start = true;
    } else if (c != ' ' && c != '\t') {
      part_start = false;
    }
    ++i;
  }
  return std::string_view::npos;
}

// One flat "key = value" line. Comments and table headers are no settings, and headers do not scope the keys
// after them.
ParsedLine ParseTomlLine(std::string_view line) {
  std::string_view text = Trim(line);
  if (text.empty() || text.front() == '#' || text.front() == '[') return {};
  std::size_t eq = FindKeyEnd(text);
  if (eq == std::string_view::npos) return {};
  std::string_view raw_key = Trim(text.substr(0, eq));
  std::string_view rest = Trim(text.substr(eq + 1));

  ParsedLine parsed;
  // A key that is one quoted string is the text it holds; dotted keys are kept as they are written.
  std::size_t key_end = 0;
  std::string unquoted = ReadTomlQuoted(raw_key, &key_end);
  parsed.key = key_end == raw_key.size() ? std::move(unquoted) : std::string(raw_key);
  if (parsed.key.empty()) return {};

  if (!rest.empty() && (rest.front() == '"' || rest.front() == '\'')) {
    // Whatever follows the closing quote (a comment) is not part of the value.
    parsed.value = ReadTomlQuoted(rest);
  } else {
    if (rest.size() >= 2) {
      auto comment = rest.find(" #");
      if (comment != std::string_view::npos) rest = Trim(rest.substr(0, comment));
    }
    parsed.value = std::string(rest);
  }
  parsed.is_setting = true;
  return parsed;
}

// An optional sign, then digits with at most one '.': the numbers the settings pages store.
bool LooksLikeDecimal(std::string_view text) {
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  bool digit = false;
  int dots = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '.') {
      ++dots;
    } else {
      return false;
    }
  }
  return digit && dots <= 1;
}

std::string SettingLine(std::string_view key, std::string_view value, std::string_view end) {
  return TomlKeyText(key) + " = " + FormatTomlValue(value) + std::string(end);
}

}  // namespace

std::string FormatTomlValue(std::string_view value) {
  if (value == "true" || value == "false") return std::string(value);
  // "05", ".5" and "5." look like numbers but are not TOML: they are written as strings.
  if (LooksLikeDecimal(value) && IsTomlBareScalar(value)) return std::string(value);
  return QuoteTomlString(value);
}

TomlSettings::TomlSettings(std::string path) : path(std::move(path)) {
  true_word = "true";
  false_word = "false";
  Load();
}

void TomlSettings::Load() {
  values.clear();
  dirty.clear();
  removed.clear();
  form = ReadSettingsFile(path, lines);
  for (const std::string& line : lines) {
    ParsedLine parsed = ParseTomlLine(line);
    if (parsed.is_setting) values.insert_or_assign(std::move(parsed.key), std::move(parsed.value));
  }
}

std::string TomlSettings::Get(std::string_view key, std::string_view default_value) const {
  auto it = values.find(key);
  if (it != values.end() && !it->second.empty()) return it->second;
  return std::string(default_value);
}

void TomlSettings::Set(std::string_view key, std::string value) {
  std::string name(key);
  dirty.insert_or_assign(name, true);
  values.insert_or_assign(name, std::move(value));
  removed.erase(std::remove(removed.begin(), removed.end(), name), removed.end());
}

void TomlSettings::ClearAll() {
  for (const auto& [key, value] : values) removed.push_back(key);
  values.clear();
  dirty.clear();
}

bool TomlSettings::Save() {
  const std::set<std::string, std::less<>> removed_keys(removed.begin(), removed.end());
  std::set<std::string, std::less<>> seen;
  std::vector<std::string> output;
  output.reserve(lines.size());

  // Changed keys are rewritten on every line they stand on; every other line is kept byte for byte.
  for (const std::string& line : lines) {
    ParsedLine parsed = ParseTomlLine(line);
    if (!parsed.is_setting) {
      output.push_back(line);
      continue;
    }
    if (removed_keys.count(parsed.key)) continue;
    auto it = values.find(parsed.key);
    if (it != values.end() && dirty.count(parsed.key)) {
      output.push_back(SettingLine(parsed.key, it->second, LineEndOf(line)));
    } else {
      output.push_back(line);
    }
    seen.insert(std::move(parsed.key));
  }

  // Keys the file does not hold yet go at the end, under one comment.
  bool appended = false;
  const std::string_view end = NewLineEnd(form);
  for (const auto& [key, value] : values) {
    if (key.empty() || !dirty.count(key) || seen.count(key)) continue;
    if (!appended) {
      output.emplace_back(end);
      output.push_back("# Set from the " + GetHubConfig().product_title + " launcher" + std::string(end));
      appended = true;
    }
    output.push_back(SettingLine(key, value, end));
  }

  if (!form.savable) {
    refusal.Refused(path, form);
    return false;
  }
  std::error_code ignored;
  std::filesystem::create_directories(PathFromUtf8(path).parent_path(), ignored);
  if (!WriteSettingsFile(path, path + ".new", output, form)) return false;
  Load();
  return true;
}

std::string TomlSettings::TakeSaveRefusal() { return refusal.Take(); }

}  // namespace qst::hub
