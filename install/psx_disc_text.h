#pragma once
// The small text rules that disc images are read by: ASCII lower case, trimming, file extensions.
#include <string>
#include <string_view>
#include <vector>

namespace qst::hub {

// Each byte from 'A' to 'Z' lowered; every other byte unchanged.
std::string ToLower(std::string_view text);

// The text without leading and trailing spaces, tabs, CR and LF.
std::string TrimSpace(std::string_view text);

// The text's lines, each up to its LF (a last line without one counts too) and trimmed as TrimSpace does.
std::vector<std::string> TrimmedLines(std::string_view text);

// The extension of the path's file name, from its last '.' and dot included, in lower case; "" when none.
std::string LowerExtension(std::string_view path);

// The part of a '/'-separated path after its last '/' (the whole path when it has none).
std::string FileNameOf(std::string_view path);

// The part of a '/'-separated path before its last '/'; "" for a bare file name, "/" for a file at the root.
std::string FolderOf(std::string_view path);

}  // namespace qst::hub
