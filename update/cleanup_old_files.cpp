#include "update/cleanup_old_files.h"

#include <optional>
#include <string>

#include "update/game_folder_ops.h"
#include "update/install_leftovers.h"
#include "update/manifest.h"
#include "platform/paths.h"

namespace qst {

void CleanupOldFiles(const UpdaterConfig& config) {
  const std::string& folder = config.game_folder;
  if (folder.empty()) return;
  RecoverInterruptedInstall(folder, config.manifest_name);

  // The installed files first: a file that is listed in both lists was installed, and its old copy comes back
  // when the file is missing. A file only the retired list names was retired, so its old copy just goes.
  for (const std::string* name : {&config.manifest_name, &config.retired_name}) {
    if (!IsSafeRelativePath(*name)) continue;
    std::optional<UpdateManifest> list = ReadManifestFile(plat::JoinPath(folder, *name), nullptr);
    const MissingFile missing = name == &config.manifest_name ? MissingFile::kPutBack : MissingFile::kRemove;
    if (list) RemoveOldLeftovers(folder, *list, missing);
  }

  for (const std::string* name : {&config.manifest_name, &config.program_file}) {
    // A missing program or manifest is put back from its old copy rather than lost with it.
    if (!name->empty() && IsSafePathInFolder(folder, *name + ".old")) PutBackOrRemoveOldCopy(plat::JoinPath(folder, *name));
  }
}

}  // namespace qst
