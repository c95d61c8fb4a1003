#pragma once
// The Xbox 360 install jobs: the user's disc image, or their package file or extracted folder, checked by its
// title id and copied into the game's data folder. Everything is copied into `destination` + ".part" first; the
// data folder is replaced only once the copy is complete and holds default.xex, and it stays as it was on every
// failure or cancel.
#include <cstdint>
#include <string>

#include "core/hub_config.h"

namespace qst {
class Task;
}

namespace qst::hub {

// What an Xbox 360 job copies out of the game's row when it is started.
struct XboxInstallJob {
  std::string path;         // the file or folder the user chose
  std::string destination;  // the game's data folder, GameDataDir
  std::uint32_t title_id = 0;
  std::string name;         // the game's title
};

XboxInstallJob MakeXboxInstallJob(const GameInfo& game, const std::string& path);

// The job bodies, on the game's task. Each returns the sentence for the user, "" on success.
std::string RunDiscInstall(Task& task, const XboxInstallJob& job);
std::string RunPackageInstall(Task& task, const XboxInstallJob& job);

}  // namespace qst::hub
