/*
 * Builds the ProcessSpec for each tar run, reading the tool's path afresh from one shared string
 * that has no lock.
 */
#include "platform/system_tar.h"

#include <utility>

namespace qst::plat {
namespace {

constexpr const char* kSystemTar = "/usr/bin/bsdtar";

std::string& TarPathOverride() {
  static std::string path;
  return path;
}

}  // namespace

std::string SystemTarPath() { return TarPathOverride().empty() ? kSystemTar : TarPathOverride(); }

void SetSystemTarPathForTests(std::string path) { TarPathOverride() = std::move(path); }

ProcessSpec SystemTarSpec(std::vector<std::string> arguments) {
  ProcessSpec spec;
  spec.program = SystemTarPath();
  spec.arguments = std::move(arguments);
  // LC_ALL outranks LANG and the other LC_ variables the child inherits.
  spec.extra_env = {{"LC_ALL", "C.UTF-8"}};
  return spec;
}

}  // namespace qst::plat
