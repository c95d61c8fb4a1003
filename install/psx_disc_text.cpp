/*
 * Splits and normalises text byte by byte, without regard to locale. Only ASCII letters change
 * case, so the other bytes of a UTF-8 name stay intact. Each function returns its own string,
 * which remains valid after the viewed text is gone.
 */
#include "install/psx_disc_text.h"

namespace qst::hub {

std::string ToLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string TrimSpace(std::string_view text) {
  constexpr std::string_view kBlank = " \t\r\n";
  auto first = text.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return {};
  auto last = text.find_last_not_of(kBlank);
  return std::string(text.substr(first, last - first + 1));
}

std::vector<std::string> TrimmedLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    // Blank lines stay as empty strings, and trimming also drops the CR of a CR LF ending.
    lines.push_back(TrimSpace(text.substr(start, end - start)));
    start = end + 1;
  }
  return lines;
}

std::string FileNameOf(std::string_view path) {
  auto slash = path.find_last_of('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string FolderOf(std::string_view path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string_view::npos) return {};
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

std::string LowerExtension(std::string_view path) {
  // Taking the file name first keeps a folder's dot out: "v1.0/track" has no extension.
  std::string name = FileNameOf(path);
  auto dot = name.find_last_of('.');
  if (dot == std::string::npos) return {};
  return ToLower(std::string_view(name).substr(dot));
}

}  // namespace qst::hub
