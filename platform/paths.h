#pragma once
// Joining '/'-separated UTF-8 paths, the one way every part of the launcher does it.
#include <string>
#include <string_view>

namespace qst::plat {

// `folder` + "/" + `name` (no second '/' when the folder ends in one), or `name` alone when the folder is "".
std::string JoinPath(std::string_view folder, std::string_view name);

}  // namespace qst::plat
