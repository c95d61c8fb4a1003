#include "core/settings_file.h"

#include <cstdio>
#include <filesystem>
#include <string_view>
#include <utility>

#include "core/file_helpers.h"
#include "platform/regular_file.h"

namespace qst {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t kReadChunkBytes = 8192;

bool PathExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(PathFromUtf8(path), ec);
}

// The whole file up to the size limit; `whole` tells whether nothing was left out.
std::string ReadBytes(std::FILE* in, bool* whole) {
  std::string text;
  char buffer[kReadChunkBytes];
  for (;;) {
    std::size_t got = std::fread(buffer, 1, sizeof buffer, in);
    text.append(buffer, got);
    if (text.size() > kMaxSettingsFileBytes) {
      *whole = false;
      return text;
    }
    if (got < sizeof buffer) break;
  }
  *whole = !std::ferror(in);
  return text;
}

}  // namespace

std::string OversizeFileSentence(const std::string& path, const SettingsFileForm& form) {
  if (!form.too_large) return {};
  return "The settings file " + path + " is larger than 1 MiB, so the launcher does not change it.";
}

void SaveRefusalNotice::Refused(const std::string& path, const SettingsFileForm& form) {
  if (told_ || !form.too_large) return;
  sentence_ = OversizeFileSentence(path, form) + " Your changes to it are not saved.";
}

std::string SaveRefusalNotice::Take() {
  if (sentence_.empty()) return {};
  told_ = true;
  return std::exchange(sentence_, std::string());
}

void SplitLines(std::string_view text, std::vector<std::string>& lines) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
}

bool TakeByteOrderMark(std::string_view& text) {
  if (text.substr(0, kByteOrderMark.size()) != kByteOrderMark) return false;
  text.remove_prefix(kByteOrderMark.size());
  return true;
}

std::string_view TrimBlanks(std::string_view text, std::string_view blanks) {
  auto first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  auto last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

std::string_view NewLineEnd(const SettingsFileForm& form) { return form.crlf ? "\r" : ""; }

std::string_view LineEndOf(std::string_view line) { return !line.empty() && line.back() == '\r' ? "\r" : ""; }

SettingsFileForm ReadSettingsFile(const std::string& path, std::vector<std::string>& lines) {
  lines.clear();
  SettingsFileForm form;
  try {
    // Only a regular file is read: a FIFO or a device under the name must not block the interface thread.
    std::FILE* in = plat::OpenRegularFileForReading(path);
    if (!in) {
      // A file that is there but cannot be read must not be replaced by one holding only our keys.
      form.savable = !PathExists(path);
      return form;
    }
    bool whole = true;
    std::string text = ReadBytes(in, &whole);
    std::fclose(in);

    std::string_view rest = text;
    if (!whole) {
      // The line the read stopped in is not known whole: keep only the complete lines before it.
      form.savable = false;
      form.too_large = text.size() > kMaxSettingsFileBytes;
      auto last_break = rest.find_last_of('\n', kMaxSettingsFileBytes - 1);
      rest = last_break == std::string_view::npos ? std::string_view() : rest.substr(0, last_break + 1);
    }
    form.bom = TakeByteOrderMark(rest);
    SplitLines(rest, lines);
    // The first line decides how the lines the store adds end.
    form.crlf = !lines.empty() && LineEndOf(lines.front()) == "\r";
  } catch (...) {
    // Out of memory on a hostile file: what was read stays readable, the file itself stays untouched.
    form.savable = false;
  }
  return form;
}

bool WriteSettingsFile(const std::string& path, const std::string& temp, const std::vector<std::string>& lines,
                       const SettingsFileForm& form) {
  if (!form.savable) return false;
  try {
    std::string text;
    if (form.bom) text += kByteOrderMark;
    for (const std::string& line : lines) {
      text += line;
      text += '\n';
    }

    // A stale temporary file, or a link planted under its name, is taken away rather than written through.
    RemoveFile(temp);
    std::FILE* out = OpenUtf8File(temp, "wb");
    if (!out) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    // A full disk often shows only when the buffered rest is flushed at close.
    if (std::fclose(out) != 0) ok = false;
    if (ok && MoveReplace(temp, path)) return true;
    RemoveFile(temp);
    return false;
  } catch (...) {
    RemoveFile(temp);
    return false;
  }
}

}  // namespace qst
