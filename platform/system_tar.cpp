#include "platform/system_tar.h"

#include <utility>

namespace qst::plat {

std::string SystemTarPath() { return "/usr/bin/bsdtar"; }

ProcessSpec SystemTarSpec(std::vector<std::string> arguments) {
  ProcessSpec spec;
  spec.program = SystemTarPath();
  spec.arguments = std::move(arguments);
  spec.extra_env = {{"LC_ALL", "C.UTF-8"}};
  return spec;
}

}  // namespace qst::plat
