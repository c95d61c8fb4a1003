#pragma once
// Telling whether a path written into one of Steam's files names a given file, the way the system that Steam
// runs on compares file names: relative parts resolved, either separator, letter case ignored.
#include <string>
#include <string_view>

namespace qst {

// The path made absolute against the current folder, '\' read as '/', '.' and '..' resolved lexically, and
// A-Z folded to a-z.
std::string NormalizePathForCompare(std::string_view path);

// False for an empty text; otherwise whether both normalise to the same text.
bool SamePath(std::string_view utf8_text, std::string_view path);

// A text of at least two bytes that begins and ends with a double quote loses both; any other stays as it is.
std::string_view Unquote(std::string_view text);

}  // namespace qst
