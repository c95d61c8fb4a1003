/*
 * Reduces paths to one textual form, so that two spellings of a path can be compared as plain
 * strings.
 */
#include "integration/path_compare.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/file_helpers.h"
#include "core/install_layout.h"
#include "update/ascii_case.h"

namespace qst {

std::string NormalizePathForCompare(std::string_view path) {
  std::string text(path);
  std::replace(text.begin(), text.end(), '\\', '/');
  std::filesystem::path full = PathFromUtf8(text);
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(full, ec);
  // When no absolute form can be made, the path as given is still normalised and compared.
  if (!ec) full = absolute;
  return LowerAscii(hub::PathToUtf8(full.lexically_normal()));
}

bool SamePath(std::string_view utf8_text, std::string_view path) {
  if (utf8_text.empty()) return false;
  return NormalizePathForCompare(utf8_text) == NormalizePathForCompare(path);
}

std::string_view Unquote(std::string_view text) {
  // The size test keeps a lone quote, which is both first and last byte, from matching.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
  return text;
}

}  // namespace qst
