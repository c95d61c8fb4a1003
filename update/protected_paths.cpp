/*
 * Turns a mixed list of paths into entries relative to one folder and tests paths against them.
 * RelativeToGameFolder splits absolute from relative input, and both end in AddProtectedPath,
 * whose spelling IsProtectedPath relies on. All of it works on path text, so links are not
 * resolved.
 */
#include "update/protected_paths.h"

#include <filesystem>
#include <system_error>

#include "core/file_helpers.h"
#include "core/install_layout.h"
#include "update/ascii_case.h"

namespace qst {
namespace {

namespace fs = std::filesystem;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Absolute in the sense of either system: a drive letter with ':' and a separator, a network path, or a path
// this system itself calls absolute.
bool IsAbsolutePath(std::string_view path) {
  if (path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
      path[1] == ':' && IsSeparator(path[2])) {
    return true;
  }
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) return true;
  return PathFromUtf8(path).is_absolute();
}

fs::path AbsoluteNormal(std::string_view path, std::error_code& error) {
  fs::path absolute = fs::absolute(PathFromUtf8(path), error);
  if (error) return {};
  // The normal form keeps a trailing '/' as an empty last element; stripping it makes "/g/x/" and
  // "/g/x" the same path.
  std::string text = hub::PathToUtf8(absolute.lexically_normal());
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return PathFromUtf8(text);
}

}  // namespace

void AddProtectedPath(std::vector<std::string>& list, std::string_view path) {
  std::string text = LowerAscii(path);
  // Separators turn first, so the loops below also catch a leading ".\" and a trailing '\'.
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
  while (text.size() > 1 && text.compare(0, 2, "./") == 0) text.erase(0, 2);
  while (!text.empty() && text.back() == '/') text.pop_back();
  if (!text.empty()) list.push_back(std::move(text));
}

bool IsProtectedPath(const std::vector<std::string>& list, std::string_view path) {
  const std::string lower = LowerAscii(path);
  for (const std::string& entry : list) {
    if (lower == entry) return true;
    // The length test keeps the index in range: "logs" has 4 bytes, so byte 4 of "logs/a.txt" must
    // be '/'.
    if (entry.size() < lower.size() && lower.compare(0, entry.size(), entry) == 0 && lower[entry.size()] == '/') {
      return true;
    }
  }
  return false;
}

std::vector<std::string> RelativeToGameFolder(const std::vector<std::string>& paths, const std::string& folder) {
  std::vector<std::string> list;
  std::error_code folder_error;
  const fs::path base = AbsoluteNormal(folder, folder_error);
  for (const std::string& path : paths) {
    if (!IsAbsolutePath(path)) {
      AddProtectedPath(list, path);
      continue;
    }
    // Without a base, absolute entries cannot be placed; relative ones still count.
    if (folder_error) continue;
    std::error_code error;
    fs::path absolute = AbsoluteNormal(path, error);
    if (error) continue;
    const std::string relative = hub::PathToUtf8(absolute.lexically_relative(base));
    // For folder "/g/x", "/g/x/saves" gives "saves", while "/g/y" gives "../y" and is dropped.
    if (relative.empty() || relative == "." || relative.compare(0, 2, "..") == 0) continue;
    AddProtectedPath(list, relative);
  }
  return list;
}

}  // namespace qst
