#include "install/psx_disc_cue.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/file_helpers.h"
#include "core/install_layout.h"
#include "core/settings_file.h"
#include "core/text_lines.h"
#include "install/psx_disc_text.h"
#include "platform/regular_file.h"
#include "update/manifest.h"
#include "platform/paths.h"

namespace qst::hub {
namespace {

// The whole sheet, or nothing when it cannot be read or is too large to be a cue sheet.
bool ReadSheet(const std::string& cue_path, std::string& text) {
  std::FILE* in = plat::OpenRegularFileForReading(cue_path);
  if (!in) return false;
  char buffer[8192];
  bool ok = true;
  for (;;) {
    std::size_t got = std::fread(buffer, 1, sizeof buffer, in);
    text.append(buffer, got);
    if (text.size() > kMaxCueSheetBytes) {
      ok = false;
      break;
    }
    if (got < sizeof buffer) {
      ok = !std::ferror(in);
      break;
    }
  }
  std::fclose(in);
  return ok;
}

// The file name of one trimmed "FILE ..." line, "" when the line names none.
std::string NameOfFileLine(const std::string& line) {
  std::string rest = TrimSpace(std::string_view(line).substr(5));
  if (!rest.empty() && rest.front() == '"') {
    auto close = rest.find('"', 1);
    if (close == std::string::npos) return {};
    return rest.substr(1, close - 1);
  }
  return rest.substr(0, rest.find(' '));
}

bool IsCuePath(const std::string& path) { return LowerExtension(path) == ".cue"; }

// A folder with more entries than this is not searched for a name in another case.
constexpr int kMaxEntriesCompared = 1 << 16;

// The one entry of `folder` that is `part` in any letter case and of the wanted kind (a folder, or else a
// regular file; never a link); "" when none is, or several are.
std::string EntryInAnyCase(const std::string& folder, const std::string& part, bool want_folder) {
  namespace fs = std::filesystem;
  const std::string wanted = ToLower(part);
  std::string found;
  std::error_code ec;
  fs::directory_iterator it(PathFromUtf8(folder.empty() ? "." : folder), ec);
  for (int seen = 0; !ec && it != fs::directory_iterator() && seen < kMaxEntriesCompared; it.increment(ec), ++seen) {
    const std::string name = PathToUtf8(it->path().filename());
    if (ToLower(name) != wanted) continue;
    std::error_code status_error;
    const fs::file_status status = it->symlink_status(status_error);
    if (status_error || (want_folder ? !fs::is_directory(status) : !fs::is_regular_file(status))) continue;
    if (!found.empty()) return {};
    found = name;
  }
  return ec ? std::string() : found;
}

}  // namespace

std::vector<std::string> ParseCueFiles(const std::string& cue_path) {
  std::string text;
  if (!ReadSheet(cue_path, text)) return {};

  std::string_view sheet = text;
  TakeByteOrderMark(sheet);
  std::vector<std::string> names;
  for (const std::string& line : TrimmedLines(sheet)) {
    // The keyword must be followed by exactly a space; "FILE\t..." does not count.
    if (line.size() < 5 || ToLower(std::string_view(line).substr(0, 5)) != "file ") continue;
    std::string name = NameOfFileLine(line);
    if (name.empty()) continue;
    if (names.size() == kMaxCueFiles) return {};
    names.push_back(std::move(name));
  }
  return names;
}

bool IsRegularFileInFolder(const std::string& folder, const std::string& name) {
  if (!IsSafePathInFolder(folder.empty() ? "." : folder, name)) return false;
  std::error_code ec;
  auto status = std::filesystem::symlink_status(PathFromUtf8(plat::JoinPath(folder, name)), ec);
  return !ec && std::filesystem::is_regular_file(status);
}

std::string ResolveTrackName(const std::string& folder, const std::string& name) {
  if (IsRegularFileInFolder(folder, name) || !IsSafePathInFolder(folder.empty() ? "." : folder, name)) return name;
  std::string resolved;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = name.find('/', start);
    const bool last = slash == std::string::npos;
    const std::string part = name.substr(start, last ? std::string::npos : slash - start);
    const std::string entry = EntryInAnyCase(plat::JoinPath(folder, resolved), part, !last);
    if (entry.empty()) return name;
    resolved = resolved.empty() ? entry : resolved + "/" + entry;
    if (last) return resolved;
    start = slash + 1;
  }
}

std::string ResolveDataTrack(const std::string& path) {
  if (!IsCuePath(path)) return path;
  std::vector<std::string> names = ParseCueFiles(path);
  if (names.empty()) return {};
  const std::string folder = FolderOf(path);
  // A sheet may only point at files beside it: "../", an absolute path or a link would reach anywhere.
  if (!IsSafePathInFolder(folder.empty() ? "." : folder, names.front())) return {};
  return plat::JoinPath(folder, ResolveTrackName(folder, names.front()));
}

std::uint64_t DiscImageSize(const std::string& path) {
  if (!IsCuePath(path)) {
    std::int64_t size = FileSize(path);
    return size < 0 ? 0 : static_cast<std::uint64_t>(size);
  }
  const std::string folder = FolderOf(path);
  std::uint64_t total = 0;
  for (const std::string& name : ParseCueFiles(path)) {
    if (!IsSafePathInFolder(folder.empty() ? "." : folder, name)) continue;
    std::int64_t size = FileSize(plat::JoinPath(folder, ResolveTrackName(folder, name)));
    if (size <= 0) continue;
    const auto add = static_cast<std::uint64_t>(size);
    total = add > UINT64_MAX - total ? UINT64_MAX : total + add;
  }
  return total;
}

std::string LoneImageCueName(const std::string& image_name) {
  std::string name = FileNameOf(image_name);
  auto dot = name.find_last_of('.');
  if (dot != std::string::npos) name.erase(dot);
  return name + ".cue";
}

std::string LoneImageCueSheet(const std::string& image_name, bool raw_sectors) {
  const char* mode = raw_sectors ? "MODE2/2352" : "MODE1/2048";
  return "FILE \"" + image_name + "\" BINARY\r\n  TRACK 01 " + mode + "\r\n    INDEX 01 00:00:00\r\n";
}

bool WriteLoneImageCue(const std::string& cue_path, const std::string& image_name, bool raw_sectors) {
  // The text writer ends every line with LF, so each line carries its own CR.
  TextLines file{cue_path, {}};
  SplitLines(LoneImageCueSheet(image_name, raw_sectors), file.lines);
  return SaveTextLines(file);
}

}  // namespace qst::hub
