/*
 * Answers questions about single paths and makes small changes to them, reporting failure through
 * return values and error codes. The existence, removal and folder checks read the status of the
 * path itself, so a link there counts as a link, while the manifest comparison looks through it.
 * Paths are UTF-8 strings converted at each call.
 */
#include "update/game_folder_ops.h"

#include "core/file_helpers.h"
#include "core/install_layout.h"
#include "update/sha256.h"

namespace qst {
namespace {

namespace fs = std::filesystem;

fs::file_status StatusHere(const std::string& path) {
  std::error_code ignored;
  // A path that is not found yields a status, not an exception, and both callers below then answer
  // false.
  return fs::symlink_status(PathFromUtf8(path), ignored);
}

// Lexically normal generic text without trailing separators (but "/" stays "/").
std::string NormalText(const std::string& path) {
  std::string text = hub::PathToUtf8(PathFromUtf8(path).lexically_normal());
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

bool IsRegularFileHere(const std::string& path) { return fs::is_regular_file(StatusHere(path)); }

bool ExistsHere(const std::string& path) { return fs::exists(StatusHere(path)); }

bool RemoveNonFolder(const std::string& path, std::error_code& error) {
  error.clear();
  fs::path p = PathFromUtf8(path);
  fs::file_status status = fs::symlink_status(p, error);
  if (error) return false;
  if (fs::is_directory(status)) {
    error = std::make_error_code(std::errc::is_a_directory);
    return false;
  }
  // fs::remove returns false without an error for a missing path, so absence gets its own code
  // here.
  if (!fs::exists(status)) {
    error = std::make_error_code(std::errc::no_such_file_or_directory);
    return false;
  }
  return fs::remove(p, error) && !error;
}

bool RenamePath(const std::string& from, const std::string& to, std::error_code& error) {
  error.clear();
  fs::rename(PathFromUtf8(from), PathFromUtf8(to), error);
  return !error;
}

bool FileMatchesEntry(const std::string& path, const ManifestEntry& entry) {
  std::error_code error;
  fs::path p = PathFromUtf8(path);
  if (!fs::is_regular_file(fs::status(p, error)) || error) return false;
  std::uintmax_t size = fs::file_size(p, error);
  // The cheap size comparison spares hashing a file that cannot match.
  if (error || size != entry.size) return false;
  return Sha256OfFile(path) == entry.sha256;
}

void RemoveEmptyDirs(const std::string& root, const std::string& dir) {
  const std::string top = NormalText(root);
  std::string current = NormalText(dir);
  // The trailing slash keeps siblings out: with root "/g/a", "/g/ab" does not start with "/g/a/".
  const std::string inside = top == "/" ? "/" : top + "/";
  while (current != top && current.size() > inside.size() && current.compare(0, inside.size(), inside) == 0) {
    std::error_code error;
    fs::path p = PathFromUtf8(current);
    if (!fs::is_directory(fs::symlink_status(p, error)) || error) return;
    if (!fs::is_empty(p, error) || error) return;
    if (!fs::remove(p, error) || error) return;
    std::size_t slash = current.find_last_of('/');
    if (slash == std::string::npos) return;
    // With root "/g", "/g/a/b" shortens to "/g/a", then to "/g", which ends the loop.
    current.resize(slash);
    while (current.size() > 1 && current.back() == '/') current.pop_back();
  }
}

}  // namespace qst
