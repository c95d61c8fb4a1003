#include "install/xbox_install.h"

#include <filesystem>
#include <system_error>

#include "core/file_helpers.h"
#include "core/install_layout.h"
#include "core/task.h"
#include "install/data_folder.h"
#include "install/game_jobs.h"
#include "install/game_source_install.h"
#include "install/xbox360_disc.h"
#include "install/xbox_source.h"

namespace qst::hub {
namespace {

namespace fs = std::filesystem;

// The copy is a game only when its executable is there: a regular file, as the copies make it.
bool HoldsDefaultXex(const std::string& folder) {
  std::error_code ec;
  return fs::is_regular_file(fs::symlink_status(PathFromUtf8(folder + "/default.xex"), ec));
}

// The last steps both jobs share: a complete copy with its default.xex takes the data folder's place; anything
// else is removed and the data folder stays as it was. `missing` is the sentence for a copy without default.xex.
std::string FinishCopy(Task& task, const std::string& staging, const std::string& destination,
                       const char* missing) {
  if (!HoldsDefaultXex(staging)) {
    RemoveTree(staging);
    return missing;
  }
  if (task.cancel.load()) {
    RemoveTree(staging);
    return "Cancelled.";
  }
  const std::string error = ReplaceDataFolder(staging, destination);
  if (!error.empty()) {
    RemoveTree(staging);
    return "The files were copied, but the game folder could not be finished: " + error;
  }
  return {};
}

}  // namespace

XboxInstallJob MakeXboxInstallJob(const GameInfo& game, const std::string& path) {
  return XboxInstallJob{path, GameDataDir(game), game.xbox_title_id, game.title};
}

std::string RunDiscInstall(Task& task, const XboxInstallJob& job) {
  const std::string& name = job.name;

  // 1. to 3. The disc must be this game's.
  const std::uint32_t title_id = Xbox360DiscTitleId(job.path);
  if (title_id == 0) {
    return "That file is not an Xbox 360 disc image. Choose the .iso file you made from your " + name + " disc.";
  }
  if (title_id != job.title_id) {
    return "That file is " + DescribeTitleId(title_id, false) + ", not " + name + ". Choose the " + name +
           " disc image.";
  }

  // 4. and 5. Every file of the disc into a fresh staging folder.
  const std::string staging = job.destination + ".part";
  RemoveTree(staging);
  task.SetStatus("Copying the game's files from your disc image. This takes a few minutes.");
  const std::string error = ExtractXbox360Disc(task, job.path, staging);
  if (!error.empty()) {
    RemoveTree(staging);
    return error;
  }

  // 6. and 7.
  return FinishCopy(task, staging, job.destination,
                    "The disc image was read, but default.xex was not on it. The image may be damaged.");
}

std::string RunPackageInstall(Task& task, const XboxInstallJob& job) {
  const std::string& name = job.name;

  // 1. to 3. This game's package or extracted folder, at the path or below it.
  const GameSource source = FindXboxSource(job.path, job.title_id);
  if (source.title_id == 0) {
    return "No Xbox 360 game package was found there. Choose the " + name +
           " package file (in its 000D0000 folder), the folder holding it, or a folder it was extracted to.";
  }
  if (source.title_id != job.title_id) {
    return "That is " + DescribeTitleId(source.title_id, true) + ", not " + name + ". Choose your " + name +
           " package.";
  }

  // 4. and 5. Its files into a fresh staging folder.
  const std::string staging = job.destination + ".part";
  RemoveTree(staging);
  task.SetStatus("Copying the game's files from your package. This takes a minute or two.");
  const std::string error = InstallGameSource(task, source, staging);
  if (!error.empty()) {
    RemoveTree(staging);
    return error;
  }

  // 6. and 7.
  return FinishCopy(task, staging, job.destination,
                    "The package was read, but default.xex was not in it. The package may be damaged.");
}

}  // namespace qst::hub
