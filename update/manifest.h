#pragma once
// The file list of a release ("<sha256> <size> <path>" lines plus one "version " line), used for the
// install manifest and the retired list alike, the one path-safety rule, and the checksum-list lookup.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qst {

struct ManifestEntry {
  std::string path;    // relative to the game folder, '/'-separated; always passes IsSafeRelativePath
  std::uint64_t size = 0;
  std::string sha256;  // 64 lowercase hex digits
};

struct UpdateManifest {
  std::string version;                 // empty when the list has no version line
  std::vector<ManifestEntry> entries;  // in file order; a repeated path gives two entries
};

// Largest list file ReadManifestFile accepts.
inline constexpr std::uint64_t kMaxManifestFileBytes = 64ull << 20;

// Parses a whole list. On any error returns nothing and, when `error` is not null, "line N: <reason>".
std::optional<UpdateManifest> ParseManifest(std::string_view text, std::string* error);

// Reads and parses a list file; "cannot read" when it cannot be opened (or is not a regular file).
std::optional<UpdateManifest> ReadManifestFile(const std::string& path, std::string* error);

// True for a relative path that stays inside its folder: 1 to 1024 bytes, no leading '/', no control byte,
// backslash or ':', and no empty, "." or ".." component.
bool IsSafeRelativePath(std::string_view path);

// IsSafeRelativePath, and no part of `relative` that already exists under `folder` is a symbolic link, so
// joining the two can never lead out of `folder`. When a part is a link, `link` (when given) receives that part's
// path relative to `folder`.
bool IsSafePathInFolder(const std::string& folder, std::string_view relative, std::string* link = nullptr);

// The first entry whose path equals `path` ignoring ASCII letter case, or null.
const ManifestEntry* FindManifestEntry(const UpdateManifest& manifest, std::string_view path);

// The digest a checksum list ("<64 hex> <name>", "<64 hex>  <name>" or "<64 hex> *<name>") gives for `name`,
// lower-cased; empty when no line names it.
std::string FindSha256SumsLine(std::string_view text, std::string_view name);

}  // namespace qst
