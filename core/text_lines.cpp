#include "core/text_lines.h"

namespace qst::hub {
namespace {

constexpr std::string_view kBlank = " \t\r\n";

std::string_view Trim(std::string_view text) {
  auto first = text.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return {};
  auto last = text.find_last_not_of(kBlank);
  return text.substr(first, last - first + 1);
}

// "[video]" and "[video] # note" both head the section video; "[video.extra]" or "[[video]]" do not.
bool IsHeaderOf(std::string_view trimmed, std::string_view header) {
  if (trimmed.substr(0, header.size()) != header) return false;
  std::string_view rest = Trim(trimmed.substr(header.size()));
  return rest.empty() || rest.front() == '#';
}

}  // namespace

TextLines ReadTextLines(const std::string& path) {
  TextLines file(path, {});
  file.form = ReadSettingsFile(path, file.lines);
  // The ports read either line end; these files are edited and written back with LF alone.
  for (std::string& line : file.lines) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
  }
  return file;
}

bool SaveTextLines(const TextLines& file) {
  return WriteSettingsFile(file.path, file.path + ".new", file.lines, file.form);
}

void SetIniValue(TextLines& file, std::string_view section, std::string_view key, std::string_view value) {
  const std::string header = "[" + std::string(section) + "]";
  std::string setting = std::string(key) + " = " + std::string(value);
  auto& lines = file.lines;

  bool found = false;
  std::size_t insert_after = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string_view trimmed = Trim(lines[i]);
    if (!trimmed.empty() && trimmed.front() == '[') {
      if (found) break;  // the next table ends ours
      if (IsHeaderOf(trimmed, header)) {
        found = true;
        insert_after = i;
      }
      continue;
    }
    if (!found) continue;
    // New keys join the settings, not the comments and blank lines that trail the section.
    if (!trimmed.empty() && trimmed.front() != '#') insert_after = i;
    auto eq = trimmed.find('=');
    if (eq != std::string_view::npos && Trim(trimmed.substr(0, eq)) == key) {
      lines[i] = std::move(setting);
      return;
    }
  }

  if (found) {
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insert_after) + 1, std::move(setting));
    return;
  }
  if (!lines.empty() && !Trim(lines.back()).empty()) lines.emplace_back();
  lines.push_back(header);
  lines.push_back(std::move(setting));
}

}  // namespace qst::hub
