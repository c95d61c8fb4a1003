#pragma once
// The PlayStation install job: copies the user's disc image into the game's data folder, checks the copy and
// records the disc in disc.txt.
#include <string>

#include "core/hub_config.h"

namespace qst {
class Task;
}

namespace qst::hub {

// The job body, on the game's task: `path` is the file the user chose (a .cue, or a lone .bin, .iso or .img),
// `destination` the game's data folder. Everything is copied into `destination` + ".part" first; the data
// folder is replaced only once the copy is complete and its serial has been read back, and it stays as it was
// on every failure. Returns the sentence for the user, "" on success.
std::string RunPsxDiscInstall(Task& task, const GameInfo& game, const std::string& path,
                              const std::string& destination);

}  // namespace qst::hub
