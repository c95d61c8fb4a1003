#include "install/psx_disc_install.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "core/file_helpers.h"
#include "core/install_layout.h"
#include "core/task.h"
#include "install/data_folder.h"
#include "install/disc_txt.h"
#include "install/psx_disc_cue.h"
#include "install/psx_disc_serial.h"
#include "install/psx_disc_text.h"
#include "platform/paths.h"

namespace qst::hub {
namespace {

namespace fs = std::filesystem;

bool IsImageExtension(const std::string& extension) {
  return extension == ".cue" || extension == ".bin" || extension == ".iso" || extension == ".img";
}

// The sheet beside a lone image that names it (the last one listed when several do), or the image itself.
// False with the system's text when the folder cannot be listed.
bool FindSheetNaming(const std::string& image, std::string& sheet, std::string& error) {
  sheet = image;
  const std::string folder = FolderOf(image);
  const std::string wanted = ToLower(FileNameOf(image));
  std::error_code ec;
  fs::directory_iterator it(PathFromUtf8(folder.empty() ? "." : folder), ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = PathToUtf8(it->path().filename());
    if (LowerExtension(name) != ".cue") continue;
    const std::string candidate = plat::JoinPath(folder, name);
    for (const std::string& track : ParseCueFiles(candidate)) {
      if (ToLower(track) == wanted) {
        sheet = candidate;
        break;
      }
    }
  }
  if (ec) {
    error = ec.message();
    return false;
  }
  return true;
}

}  // namespace

std::string RunPsxDiscInstall(Task& task, const GameInfo& game, const std::string& path,
                              const std::string& destination) {
  const std::string name = game.title;

  // 1. Only the kinds of file a disc image comes as.
  if (!IsImageExtension(LowerExtension(path))) {
    return "Choose the .cue file of your " + name + " disc image (or its .bin).";
  }

  // 2. A lone track with its sheet beside it installs through that sheet.
  std::string sheet = path;
  if (LowerExtension(path) != ".cue") {
    std::string error;
    if (!FindSheetNaming(path, sheet, error)) return error;
  }
  const bool is_sheet = LowerExtension(sheet) == ".cue";

  // 3. and 4. The disc must be one of this game's.
  const std::string serial = ReadDiscSerial(sheet);
  if (serial.empty()) {
    return "That is not a PlayStation disc image, or its tracks are missing. Choose the .cue file of your " + name +
           " disc image, with its .bin beside it.";
  }
  if (!FindDiscBySerial(game, serial)) {
    return "That is " + DescribePsxSerial(serial) + ", not " + name + ". Choose your " + name + " disc image.";
  }

  // 5. What to copy: every track the sheet names, each a regular file beside it, or the lone image.
  const std::string source_folder = FolderOf(sheet);
  std::vector<std::string> files;
  std::string cue_name;
  if (is_sheet) {
    files = ParseCueFiles(sheet);
    for (const std::string& file : files) {
      // A track called disc.txt would be overwritten by the record of the install.
      if (!IsRegularFileInFolder(source_folder, file) || ToLower(file) == "disc.txt") {
        return "The disc image is missing its track \"" + file + "\".";
      }
    }
    cue_name = FileNameOf(sheet);
  } else {
    files = {FileNameOf(sheet)};
    cue_name = LoneImageCueName(files.front());
  }

  // 6. A fresh staging folder beside the data folder.
  const std::string staging = destination + ".part";
  RemoveTree(staging);
  {
    std::error_code ec;
    fs::create_directories(PathFromUtf8(staging), ec);
    if (ec) return "The game folder could not be made: " + ec.message();
  }

  // 7. The tracks, with progress and cancel.
  for (std::size_t i = 0; i < files.size(); ++i) {
    task.SetStatus("Copying your disc image (" + std::to_string(i + 1) + " of " + std::to_string(files.size()) + ")");
    const std::string target = staging + "/" + files[i];
    std::error_code ignored;
    fs::create_directories(PathFromUtf8(FolderOf(target)), ignored);
    std::string error = CopyFileWithProgress(task, plat::JoinPath(source_folder, files[i]), target);
    if (!error.empty() || task.cancel.load()) {
      RemoveTree(staging);
      return error.empty() ? "Cancelled." : error;
    }
  }

  // 8. The sheet: the user's own, or one written for the lone image.
  if (is_sheet) {
    std::string error = CopyFileWithProgress(task, sheet, staging + "/" + cue_name);
    if (!error.empty() || task.cancel.load()) {
      RemoveTree(staging);
      return error.empty() ? "Cancelled." : error;
    }
  } else {
    const std::int64_t size = FileSize(staging + "/" + files.front());
    if (size < 0 || !WriteLoneImageCue(staging + "/" + cue_name, files.front(), static_cast<std::uint64_t>(size))) {
      RemoveTree(staging);
      return "The game folder could not be written.";
    }
  }

  // 9. The record of the installed disc.
  if (!WriteDiscTxt(staging, serial, cue_name)) {
    RemoveTree(staging);
    return "The game folder could not be written.";
  }

  // 10. The copy must read back as the same disc before it replaces anything.
  if (ReadDiscSerial(staging + "/" + cue_name) != serial) {
    RemoveTree(staging);
    return "The disc image was copied, but the copy could not be read. The image may be damaged.";
  }
  if (task.cancel.load()) {
    RemoveTree(staging);
    return "Cancelled.";
  }
  std::string error = ReplaceDataFolder(staging, destination);
  if (!error.empty()) {
    RemoveTree(staging);
    return "The files were copied, but the game folder could not be finished: " + error;
  }
  return {};
}

}  // namespace qst::hub
