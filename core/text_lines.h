#pragma once
// A text file held as lines, and the key-by-key edit of an INI-style section that keeps every other line of the
// file as it was. TOML files are edited with SetTomlValue (core/toml_edit.h), which knows the whole language.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/settings_file.h"

namespace qst::hub {

struct TextLines {
  TextLines() = default;
  TextLines(std::string file_path, std::vector<std::string> file_lines)
      : path(std::move(file_path)), lines(std::move(file_lines)) {}

  std::string path;                // UTF-8 path of the file
  std::vector<std::string> lines;  // the file's lines without their line ends
  SettingsFileForm form;           // its byte-order mark, and whether it was read whole
};

// Reads the file line by line (a CR before a line's LF is dropped; a last line without LF still counts; a leading
// byte-order mark is kept aside in `form`). A missing or unreadable file gives no lines.
TextLines ReadTextLines(const std::string& path);

// Writes every line followed by LF (after the byte-order mark when the file had one) to path + ".new" and moves
// that over the path. False when the file cannot be written or moved, or when it exists but could not be read
// whole; nothing is left behind then and the old file stays as it was.
bool SaveTextLines(const TextLines& file);

// Sets `key` inside the section headed "[section]": an existing "key = ..." line of that section is replaced whole;
// a new key goes right after the section's last setting line (before its trailing comments and empty lines); a
// missing section is appended at the end. Keys before any header and later copies of the header are never touched.
// A header line may carry a trailing '#' comment.
void SetIniValue(TextLines& file, std::string_view section, std::string_view key, std::string_view value);

}  // namespace qst::hub
