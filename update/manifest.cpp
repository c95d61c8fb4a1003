/*
 * Reads update file lists and judges whether their paths may be used inside a folder.
 * ReadManifestFile loads a file of limited size and passes its text to ParseManifest, which
 * accepts an entry only when its digest, size and path all hold up, so every entry it returns has
 * passed IsSafeRelativePath. That check sees the path's text alone; IsSafePathInFolder repeats it
 * and then looks at the disk for links, so its answer holds only for the moment of the call.
 * FindSha256SumsLine works apart from these, on a checksum listing.
 */
#include "update/manifest.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/file_helpers.h"
#include "platform/regular_file.h"
#include "update/ascii_case.h"

namespace qst {
namespace {

constexpr std::size_t kMaxSafePathBytes = 1024;
constexpr std::size_t kDigestLength = 64;
constexpr std::size_t kMaxSizeDigits = 15;
// A hostile line can be any length; the log gets enough of it to recognise, not all of it.
constexpr std::size_t kMaxQuotedPathBytes = 2048;

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool IsDigest(std::string_view text) {
  if (text.size() != kDigestLength) return false;
  for (char c : text) {
    if (!IsHexDigit(c)) return false;
  }
  return true;
}

std::string QuotedPath(std::string_view path) {
  if (path.size() <= kMaxQuotedPathBytes) return std::string(path);
  return std::string(path.substr(0, kMaxQuotedPathBytes)) + "...";
}

// Parses one entry line into `entry`, or returns the reason it is not one.
std::string ParseEntryLine(std::string_view line, ManifestEntry& entry) {
  // Only the first two spaces split the line, so a path may hold spaces itself: "<sha256> 12
  // data/my file.txt" yields "data/my file.txt".
  std::size_t first = line.find(' ');
  std::size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
  if (second == std::string_view::npos) return "not \"<sha256> <size> <path>\"";

  std::string_view digest = line.substr(0, first);
  if (!IsDigest(digest)) return "not a sha256";

  std::string_view size = line.substr(first + 1, second - first - 1);
  if (size.empty() || size.size() > kMaxSizeDigits) return "not a size";
  std::uint64_t value = 0;
  for (char c : size) {
    if (c < '0' || c > '9') return "not a size";
    value = value * 10 + static_cast<std::uint64_t>(c - '0');  // 15 digits cannot overflow
  }

  std::string_view path = line.substr(second + 1);
  if (!IsSafeRelativePath(path)) return "unsafe path " + QuotedPath(path);

  // The entry is written only after all three fields passed. Lower case makes digests that differ
  // only in letter case equal as strings.
  entry.sha256 = LowerAscii(digest);
  entry.size = value;
  entry.path = std::string(path);
  return "";
}

}  // namespace

// One bad line rejects the whole list, while empty text gives an empty manifest. Entries for the
// same path are all kept, in order.
std::optional<UpdateManifest> ParseManifest(std::string_view text, std::string* error) {
  UpdateManifest manifest;
  if (text.empty()) return manifest;
  std::size_t start = 0;
  std::uint64_t number = 0;
  // Lines end at LF; the part after the last LF is a line too.
  for (;;) {
    std::size_t end = text.find('\n', start);
    bool last = end == std::string_view::npos;
    std::string_view line = text.substr(start, last ? std::string_view::npos : end - start);
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (number == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);

    if (line.empty() || line.front() == '#') {
      // comment or blank
    } else if (line.substr(0, 8) == "version ") {
      manifest.version = std::string(line.substr(8));
    } else {
      ManifestEntry entry;
      std::string reason = ParseEntryLine(line, entry);
      if (!reason.empty()) {
        if (error) *error = "line " + std::to_string(number) + ": " + reason;
        return std::nullopt;
      }
      manifest.entries.push_back(std::move(entry));
    }
    if (last) break;
    start = end + 1;
  }
  return manifest;
}

std::optional<UpdateManifest> ReadManifestFile(const std::string& path, std::string* error) {
  // A FIFO or device in the game folder must not hang the caller, which may be the interface thread.
  std::FILE* file = plat::OpenRegularFileForReading(path);
  if (!file) {
    if (error) *error = "cannot read";
    return std::nullopt;
  }
  std::string text;
  char chunk[65536];
  bool too_large = false;
  for (;;) {
    std::size_t n = std::fread(chunk, 1, sizeof chunk, file);
    if (n == 0) break;
    // Tested before appending, so `text` never grows past the limit; a file of exactly that size
    // is accepted.
    if (text.size() + n > kMaxManifestFileBytes) {
      too_large = true;
      break;
    }
    text.append(chunk, n);
  }
  // fread returns 0 at the end of the file and on an error alike; ferror tells them apart and has
  // to be asked before the file is closed.
  bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (too_large || failed) {
    if (error) *error = too_large ? "too large" : "cannot read";
    return std::nullopt;
  }
  return ParseManifest(text, error);
}

bool IsSafeRelativePath(std::string_view path) {
  if (path.empty() || path.size() > kMaxSafePathBytes) return false;
  if (path.front() == '/') return false;
  for (char ch : path) {
    // Where char is signed, UTF-8 bytes from 0x80 up would be negative and be refused as control
    // characters.
    unsigned char c = static_cast<unsigned char>(ch);
    // Windows takes a backslash as a separator and a colon as part of a drive or stream name.
    if (c < 0x20 || c == '\\' || c == ':') return false;
  }
  std::size_t start = 0;
  for (;;) {
    std::size_t slash = path.find('/', start);
    std::string_view part = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    // An empty part comes from "a//b" or "a/". Any ".." part is refused, even in "a/../b", which
    // would end up inside the folder.
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

bool IsSafePathInFolder(const std::string& folder, std::string_view relative, std::string* link) {
  if (!IsSafeRelativePath(relative)) return false;
  try {
    namespace fs = std::filesystem;
    // The walk tests parts below the folder, but not the folder itself: for "data/maps/x" it looks
    // at data, data/maps and data/maps/x.
    fs::path walked = PathFromUtf8(folder);
    std::size_t start = 0;
    for (;;) {
      std::size_t slash = relative.find('/', start);
      std::string_view part =
          relative.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
      walked /= PathFromUtf8(part);
      std::error_code ec;
      fs::file_status st = fs::symlink_status(walked, ec);
      if (fs::is_symlink(st)) {
        if (link) *link = std::string(relative.substr(0, slash));
        return false;
      }
      // Below a part that does not exist yet nothing can be a link.
      if (st.type() == fs::file_type::not_found) return true;
      // A missing part may come with an error code as well, so it has to be recognised before this
      // test.
      if (ec) return false;  // cannot tell
      if (slash == std::string_view::npos) return true;
      start = slash + 1;
    }
  } catch (...) {
    return false;
  }
}

const ManifestEntry* FindManifestEntry(const UpdateManifest& manifest, std::string_view path) {
  for (const ManifestEntry& entry : manifest.entries) {
    if (entry.path.size() != path.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < path.size() && same; ++i) {
      same = LowerAsciiChar(entry.path[i]) == LowerAsciiChar(path[i]);
    }
    if (same) return &entry;
  }
  return nullptr;
}

std::string FindSha256SumsLine(std::string_view text, std::string_view name) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    bool last = end == std::string_view::npos;
    std::string_view line = text.substr(start, last ? std::string_view::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The two extra bytes are the space and at least one more, so `rest` is never empty when
    // front() is called.
    if (line.size() >= kDigestLength + 2 && IsDigest(line.substr(0, kDigestLength)) && line[kDigestLength] == ' ') {
      std::string_view rest = line.substr(kDigestLength + 1);
      // "  name" and " *name" are the text-mode and binary-mode forms of the common checksum tools.
      if (rest.front() == ' ' || rest.front() == '*') rest.remove_prefix(1);
      // The name must match byte for byte, letter case included, and the first matching line
      // decides.
      if (rest == name) return LowerAscii(line.substr(0, kDigestLength));
    }
    if (last) break;
    start = end + 1;
  }
  return "";
}

}  // namespace qst
