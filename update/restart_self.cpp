#include "update/restart_self.h"

#include <string>

#include "platform/process.h"
#include "platform/self.h"

namespace qst {

bool RestartSelf() {
  // The path and arguments were read when this program started: the file at that path is now the new
  // version, while this process still runs the old one under its moved-aside name.
  plat::ProcessSpec spec;
  spec.program = plat::ProgramPath();
  spec.arguments = plat::CommandLineArguments();
  if (spec.program.empty()) return false;
  plat::Process process;
  std::string error;
  return process.Start(spec, &error);
}

}  // namespace qst
