/*
 * Answers from the disk on every call and keeps nothing in memory, so a finished install or a
 * deleted file shows at the next question.
 */
#include "install/install_state.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "core/file_helpers.h"
#include "core/install_layout.h"
#include "install/disc_txt.h"
#include "install/psx_disc_serial.h"
#include "update/manifest.h"

namespace qst::hub {
namespace {

// Any kind of entry counts; a status error counts as missing.
bool PathExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(PathFromUtf8(path), ec) && !ec;
}

}  // namespace

std::string GameExePath(const GameInfo& game) {
  if (game.source_kind == kPlayStationSource && !game.discs.empty()) {
    const DiscInfo* disc = ReadDiscTxt(game).disc;
    // With no disc recorded, the first disc's folder stands in, so a port without game data still
    // has a program path to test.
    return PsxExePath(game, disc ? *disc : game.discs.front());
  }
  return GameDir(game) + "/" + game.exe;
}

int InstallState(const GameInfo& game) {
  if (!PathExists(GameExePath(game))) return kNotInstalled;
  // The program was found above, so only the data is left to decide: a recorded disc here,
  // default.xex for the other kinds.
  if (game.source_kind == kPlayStationSource) return ReadDiscTxt(game).disc ? kReadyToPlay : kNeedsGameData;
  return PathExists(GameDataDir(game) + "/default.xex") ? kReadyToPlay : kNeedsGameData;
}

std::string InstalledVersion(const GameInfo& game) {
  std::optional<UpdateManifest> manifest = ReadManifestFile(GameDir(game) + "/update-files.txt", nullptr);
  return manifest ? manifest->version : std::string();
}

}  // namespace qst::hub
