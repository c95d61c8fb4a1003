#pragma once
// The running program's own identity, read once at start so that it stays right after the file is replaced.
#include <string>
#include <vector>

namespace qst::plat {

// Call once from main before any thread starts.
void CacheProgramIdentity(int argc, char** argv);

// Absolute path of the running program file, as it was when the program started.
const std::string& ProgramPath();

// The program's arguments after the program name, as it was started.
const std::vector<std::string>& CommandLineArguments();

}  // namespace qst::plat
