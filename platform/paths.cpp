/*
 * Adds a '/' only where the folder lacks one: "/" and "a" give "/a".
 */
#include "platform/paths.h"

namespace qst::plat {

std::string JoinPath(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  std::string joined(folder);
  if (joined.back() != '/') joined += '/';
  joined.append(name);
  return joined;
}

}  // namespace qst::plat
