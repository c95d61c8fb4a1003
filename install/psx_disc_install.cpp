#include "install/psx_disc_install.h"

#include <filesystem>
#include <set>
#include <system_error>
#include <vector>

#include "core/file_helpers.h"
#include "core/install_layout.h"
#include "core/task.h"
#include "install/data_folder.h"
#include "install/disc_txt.h"
#include "install/psx_disc_cue.h"
#include "install/psx_disc_iso.h"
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

// Whether a name can stand where the install records it: disc.txt trims blanks off its lines, and a FILE line
// ends its name at the next double quote. No control character fits in either.
bool CanBeRecorded(const std::string& name, bool on_file_line) {
  if (name.empty() || name.front() == ' ' || name.back() == ' ') return false;
  for (char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F || (on_file_line && c == '"')) return false;
  }
  return true;
}

std::string NameThatCannotBeRecorded(const std::string& name) {
  return "The file name \"" + name +
         "\" cannot be recorded for the installed disc. Rename the file without double quotes or control "
         "characters, and without a space at its start or end, then choose it again.";
}

// The first track whose name (compared ignoring case, as the target system does) is one the job writes besides the
// tracks: disc.txt, its ".new", a partial copy of a track or of the sheet (".part"), or the written sheet's ".new".
// Such a track would be overwritten or removed by the job itself. Null when there is none.
const std::string* TrackNamedLikeOurs(const std::vector<std::string>& tracks, const std::string& cue_name,
                                      bool copies_sheet) {
  std::set<std::string> ours = {"disc.txt", "disc.txt.new", ToLower(cue_name) + (copies_sheet ? ".part" : ".new")};
  for (const std::string& track : tracks) ours.insert(ToLower(track) + ".part");
  for (const std::string& track : tracks) {
    if (ours.count(ToLower(track))) return &track;
  }
  return nullptr;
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

  // 5. What to copy: every track the sheet names, each a regular file beside it, or the lone image. A track's name
  // is resolved once to the file that is there; the copy keeps the sheet's own spelling, so that the copied sheet
  // names exactly the files beside it.
  const std::string source_folder = FolderOf(sheet);
  std::vector<std::string> files;
  std::vector<std::string> sources;
  std::string cue_name;
  if (is_sheet) {
    files = ParseCueFiles(sheet);
    for (const std::string& file : files) {
      sources.push_back(ResolveTrackName(source_folder, file));
      if (!IsRegularFileInFolder(source_folder, sources.back())) {
        return "The disc image is missing its track \"" + file + "\".";
      }
    }
    cue_name = FileNameOf(sheet);
  } else {
    files = {FileNameOf(sheet)};
    sources = files;
    cue_name = LoneImageCueName(files.front());
    // The image's name goes on the FILE line of the sheet written for it.
    if (!CanBeRecorded(files.front(), /*on_file_line=*/true)) return NameThatCannotBeRecorded(files.front());
  }
  // The sheet's name is the second line of disc.txt.
  if (!CanBeRecorded(cue_name, /*on_file_line=*/false)) {
    return NameThatCannotBeRecorded(is_sheet ? cue_name : files.front());
  }
  if (const std::string* taken = TrackNamedLikeOurs(files, cue_name, is_sheet)) {
    return "The disc image's track \"" + *taken +
           "\" is named like a file the install writes for itself. Rename it, and its FILE line in the .cue sheet, "
           "then choose the disc again.";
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
    std::string error = CopyFileWithProgress(task, plat::JoinPath(source_folder, sources[i]), target);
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
    const bool raw = HasRawSectors(staging + "/" + files.front());
    if (!WriteLoneImageCue(staging + "/" + cue_name, files.front(), raw)) {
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
