#pragma once
// The system's tar tool, which unpacks release zips and makes and restores save backups.
#include <string>
#include <vector>

#include "platform/process.h"

namespace qst::plat {

// Path of the tool.
std::string SystemTarPath();

// Points SystemTarPath at another program, so that tests can stage a tool that is missing or fails; an empty
// path restores the system's own. Set before any job that runs the tool starts.
void SetSystemTarPathForTests(std::string path);

// A process description that runs the tool with `arguments`, in a locale that reads and writes UTF-8 names
// whatever the user's own locale is.
ProcessSpec SystemTarSpec(std::vector<std::string> arguments);

}  // namespace qst::plat
