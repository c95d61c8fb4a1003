#pragma once
// A settings file as the stores hold it: its lines as read, plus the form it was stored in (byte-order mark, CR LF
// line ends), so that a save writes every untouched line back exactly as it was.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qst {

// Settings files are a few kilobytes; anything past this is not read, and such a file is never replaced.
inline constexpr std::size_t kMaxSettingsFileBytes = 1u << 20;

struct SettingsFileForm {
  bool bom = false;      // the file began with the UTF-8 byte-order mark
  bool crlf = false;     // its first line ends in CR LF: the lines a store adds end so too
  bool savable = true;   // false when the file exists but was not read whole: replacing it would lose lines
  bool too_large = false;  // it holds more than kMaxSettingsFileBytes: only its first lines were read
};

// Splits the file at each LF. A CR before the LF stays at the end of its line (the stores' line grammars trim it
// away), so a file with mixed line ends is written back as it was. A last line without LF still counts, a file
// ending in LF gives no empty last line, and a leading byte-order mark is taken off the first line. A missing
// file gives no lines and a savable form. Anything under the name that is not a regular file is not opened (a
// FIFO never blocks the reader). A file that cannot be opened, fails mid-read or is larger than
// kMaxSettingsFileBytes gives the lines that were read whole and a form that is not savable.
SettingsFileForm ReadSettingsFile(const std::string& path, std::vector<std::string>& lines);

// Writes `lines` (the mark first when the file had one, each line followed by LF) to `temp`, then moves `temp`
// over `path` in one replace. False when `form` is not savable, `temp` cannot be written or the move
// fails; a failed save removes what it wrote to `temp` and leaves the old file as it was.
bool WriteSettingsFile(const std::string& path, const std::string& temp, const std::vector<std::string>& lines,
                       const SettingsFileForm& form);

// Why a file too large to read whole is left as it is, naming it, for the user: "The settings file <path> is larger
// than 1 MiB, so the launcher does not change it."; "" for any other form.
std::string OversizeFileSentence(const std::string& path, const SettingsFileForm& form);

// Tells the user once that a store's file is never replaced because it is too large. The store calls Refused at
// every save it refused; Take gives the sentence, naming the file, the first time after a refusal for that reason,
// and "" at every other call.
class SaveRefusalNotice {
 public:
  void Refused(const std::string& path, const SettingsFileForm& form);
  std::string Take();

 private:
  std::string sentence_;
  bool told_ = false;
};

// Appends the text's lines to `lines`, each up to its LF: a last line without LF counts, a text that ends in LF
// gives no empty last line, and a CR before an LF stays at the end of its line.
void SplitLines(std::string_view text, std::vector<std::string>& lines);

// Takes a leading UTF-8 byte-order mark off `text`, as editors on some systems write one; true when there was one.
// Every reader of a text file a user may have saved by hand takes it off this way.
bool TakeByteOrderMark(std::string_view& text);

// `text` without any of the `blanks` at either end. Each store's line grammar names its own blank characters.
std::string_view TrimBlanks(std::string_view text, std::string_view blanks);

// What a line the store writes ends with before its LF: CR in a CR LF file, nothing otherwise. A line that
// replaces another takes the replaced line's own end.
std::string_view NewLineEnd(const SettingsFileForm& form);
std::string_view LineEndOf(std::string_view line);

}  // namespace qst
