#pragma once
// Where everything lives: the folders beside the launcher's own program, and the first display settings of an
// Xbox 360 port. Whether a game is installed reads what the installers leave there: install/install_state.h.
// Every path is UTF-8 text with '/' separators.
#include <filesystem>
#include <string>
#include <string_view>

#include "core/hub_config.h"

namespace qst {
class SettingsStore;
}

namespace qst::hub {

// The folder of the running program: ProgramFolder of its path.
std::string ExeDirectory();
// The folder a program path names: its parent, never the root dropped. A path known only relatively (the
// program's name as it was started, when the system cannot tell its file) is taken from the current folder, and
// an empty one is the current folder itself.
std::string ProgramFolder(const std::string& program_path);
// ExeDirectory(), worked out once; callable from any thread.
std::string BaseDir();

std::string CacheDir();                          // <base>/cache
std::string GameDir(const GameInfo& game);       // <base>/games/<id>
std::string GameDataDir(const GameInfo& game);   // <game folder>/game
std::string GameSettingsPath(const GameInfo& game);  // <game folder>/<id>.toml
std::string SaveBackupsDir(const GameInfo& game);    // <base>/save-backups/<id>
// <base>/saves/<id> for a PlayStation game, else <Documents>/<id>; "" when the Documents folder is unknown.
std::string SavesDir(const GameInfo& game);

struct VideoModeChoice {
  int base_height = 0;
  int multiplier = 1;
};

// The game's base video height and multiplier for a window `target_height` high: the first exact product,
// else the smallest product above the target, else the largest (the largest base times 8).
VideoModeChoice PickVideoModeHeight(const GameInfo& game, int target_height);

// The height of display 0's desktop mode; 1080 when it cannot be read.
int DesktopHeight();

// Writes the window and video-mode sizes of an Xbox 360 port's settings and saves the store. With
// `only_if_unset`, a store that has a video mode already is left alone, and a stored window size wins over
// the one given. A height of 0 means the desktop's.
void ApplyDisplayDefaults(SettingsStore& store, const GameInfo& game, int width, int height, bool only_if_unset);

// Stores an int as its decimal text; does not save.
void SetIntSetting(SettingsStore& store, std::string_view key, int value);

// A file-system path as UTF-8 with '/' separators.
std::string PathToUtf8(const std::filesystem::path& path);

}  // namespace qst::hub
