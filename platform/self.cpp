/*
 * Holds the program's path and arguments in function-local statics, filled by CacheProgramIdentity
 * and handed out by reference, without a lock.
 */
#include "platform/self.h"

#include <unistd.h>

#include <climits>

namespace qst::plat {
namespace {

std::string& CachedPath() {
  static std::string path;
  return path;
}

std::vector<std::string>& CachedArguments() {
  static std::vector<std::string> arguments;
  return arguments;
}

}  // namespace

void CacheProgramIdentity(int argc, char** argv) {
  char buffer[PATH_MAX + 1];
  // readlink writes no terminating NUL, so the path is built from the returned length.
  ssize_t n = ::readlink("/proc/self/exe", buffer, PATH_MAX);
  if (n > 0) {
    CachedPath().assign(buffer, static_cast<size_t>(n));
  } else if (argc > 0 && argv && argv[0]) {
    CachedPath() = argv[0];
  }
  CachedArguments().clear();
  for (int i = 1; i < argc; ++i) {
    if (argv[i]) CachedArguments().emplace_back(argv[i]);
  }
}

const std::string& ProgramPath() {
  // With argc 0 there is no argv[0] to fall back on.
  if (CachedPath().empty()) CacheProgramIdentity(0, nullptr);
  return CachedPath();
}

const std::vector<std::string>& CommandLineArguments() { return CachedArguments(); }

}  // namespace qst::plat
