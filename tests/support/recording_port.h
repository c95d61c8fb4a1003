#pragma once
// A stand-in for a port in Play tests: a shell script that notes how it was started and what it found, then ends.
#include <string>

#include "core/hub_config.h"

namespace qst::test {

// The script. In the folder `record` it writes its arguments one a line (args.txt), its working folder (cwd.txt),
// the files it finds there (files.txt), and copies of the PlayStation port's settings files as it found them at
// its start (found/settings.toml, found/mods/state.toml, found/input.ini, each only when it was there).
std::string RecordingPortScript(const std::string& record);

// The PlayStation game's USA build as that script, with the USA disc installed beside it, as an install leaves
// them. False when a file could not be written.
bool InstallRecordingPsxGame(const hub::GameInfo& game, const std::string& record);

}  // namespace qst::test
