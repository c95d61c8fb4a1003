#pragma once
// The clean-up at start of what an earlier update of a program left in its folder.
#include "update/updater_config.h"

namespace qst {

// Puts back an install that stopped part-way, then removes the ".old" copies of the installed manifest's and
// retired list's files, of the manifest and of the program file. On the interface thread, before anything
// else of the updater runs for this program.
void CleanupOldFiles(const UpdaterConfig& config);

}  // namespace qst
