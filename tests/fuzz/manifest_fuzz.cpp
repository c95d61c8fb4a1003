// The install manifest on any text: a list that fails says which line, every path it accepts stays inside the
// game folder (judged by std::filesystem, not by the reader's own rule), a list written back reads the same, and
// the lookup ignoring letter case finds the first entry of a path. The path check itself is fed the whole input.
#include <filesystem>

#include "fuzz/fuzz_target.h"
#include "support/game_folder.h"
#include "support/temp_dir.h"
#include "update/manifest.h"

namespace qst::fuzz {
namespace {

// Lookups are quadratic in the entries; a longer list adds nothing the first ones do not show.
constexpr std::size_t kMaxLookedUpEntries = 64;

// A relative path that, joined to any folder, names something inside it, the same way on Windows.
bool StaysInside(const std::string& path) {
  namespace fs = std::filesystem;
  if (path.empty() || path.size() > 1024) return false;
  for (char c : path) {
    if (static_cast<unsigned char>(c) < 0x20 || c == '\\' || c == ':') return false;
  }
  // Normalising the joined path changes nothing: no ".", "..", empty part or trailing '/'.
  const std::string folder = "/game";
  return (fs::path(folder) / fs::path(path)).lexically_normal().generic_string() == folder + "/" + path;
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

bool SameManifest(const UpdateManifest& a, const UpdateManifest& b) {
  if (a.version != b.version || a.entries.size() != b.entries.size()) return false;
  for (std::size_t i = 0; i < a.entries.size(); ++i) {
    const ManifestEntry& x = a.entries[i];
    const ManifestEntry& y = b.entries[i];
    if (x.path != y.path || x.size != y.size || x.sha256 != y.sha256) return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> Seeds() {
  test::TempDir dir;
  const std::string root = dir / "game";
  test::WriteTree(root, {{"Port.exe", "program"},
                         {"data/levels/one.bin", test::RandomBytes(300, 1)},
                         {"Data/Levels/ONE.bin", "other case"},
                         {"name with spaces.txt", ""},
                         {"caf\xC3\xA9/\xE2\x80\x94.txt", "utf-8"}});
  const std::vector<std::string> paths = {"Port.exe", "data/levels/one.bin", "Data/Levels/ONE.bin",
                                          "name with spaces.txt", "caf\xC3\xA9/\xE2\x80\x94.txt"};
  const std::string list = test::FileListFor(root, paths, "1.4.2");
  std::string crlf = "\xEF\xBB\xBF";
  for (char c : list) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return {list, crlf, list + std::string(64, 'a') + " 5 ../outside\n", list.substr(0, list.size() - 1)};
}

void CheckInput(std::string_view input) {
  if (IsSafeRelativePath(input)) QST_FUZZ_CHECK(StaysInside(std::string(input)));

  std::string error;
  const std::optional<UpdateManifest> manifest = ParseManifest(input, &error);
  if (!manifest) {
    QST_FUZZ_CHECK(error.rfind("line ", 0) == 0);
    QST_FUZZ_CHECK(error.size() > 5 && error[5] >= '1' && error[5] <= '9' && error.find(": ") != std::string::npos);
    return;
  }

  std::string written;
  // CR LF: a version that ends in CR keeps it when read back.
  if (!manifest->version.empty()) written += "version " + manifest->version + "\r\n";
  for (const ManifestEntry& entry : manifest->entries) {
    QST_FUZZ_CHECK(IsSafeRelativePath(entry.path));
    QST_FUZZ_CHECK(StaysInside(entry.path));
    QST_FUZZ_CHECK(entry.sha256.size() == 64);
    QST_FUZZ_CHECK(entry.sha256.find_first_not_of("0123456789abcdef") == std::string::npos);
    written += entry.sha256 + " " + std::to_string(entry.size) + " " + entry.path + "\r\n";
  }
  const std::optional<UpdateManifest> again = ParseManifest(written, nullptr);
  QST_FUZZ_CHECK(again && SameManifest(*manifest, *again));

  const std::vector<ManifestEntry>& entries = manifest->entries;
  for (std::size_t i = 0; i < entries.size() && i < kMaxLookedUpEntries; ++i) {
    std::string upper = entries[i].path;
    for (char& c : upper) c = Upper(c);
    const ManifestEntry* found = FindManifestEntry(*manifest, upper);
    QST_FUZZ_CHECK(found != nullptr && SameIgnoringCase(found->path, entries[i].path));
    for (const ManifestEntry* earlier = entries.data(); earlier < found; ++earlier) {
      QST_FUZZ_CHECK(!SameIgnoringCase(earlier->path, entries[i].path));
    }
  }
}

}  // namespace qst::fuzz
