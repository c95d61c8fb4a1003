#pragma once
// A settings file as the stores hold it: its lines without line ends, plus the form it was stored in (byte-order
// mark, CR LF line ends), so that a save writes every untouched line back exactly as it was.
#include <cstddef>
#include <string>
#include <vector>

namespace qst {

// Settings files are a few kilobytes; anything past this is not read, and such a file is never replaced.
inline constexpr std::size_t kMaxSettingsFileBytes = 1u << 20;

struct SettingsFileForm {
  bool bom = false;      // the file began with the UTF-8 byte-order mark
  bool crlf = false;     // its lines end in CR LF
  bool savable = true;   // false when the file exists but was not read whole: replacing it would lose lines
};

// Splits the file at each LF and drops one CR before it; a last line without LF still counts, a file ending in LF
// gives no empty last line, and a leading byte-order mark is taken off the first line. A missing file gives no
// lines and a savable form. A file that cannot be opened, fails mid-read or is larger than kMaxSettingsFileBytes
// gives the lines that were read whole and a form that is not savable.
SettingsFileForm ReadSettingsFile(const std::string& path, std::vector<std::string>& lines);

// Writes `lines` in `form` (the mark first when it had one, each line followed by its line end) to `temp`, then
// moves `temp` over `path` in one replace. False when `form` is not savable, `temp` cannot be written or the move
// fails; a failed save removes what it wrote to `temp` and leaves the old file as it was.
bool WriteSettingsFile(const std::string& path, const std::string& temp, const std::vector<std::string>& lines,
                       const SettingsFileForm& form);

}  // namespace qst
