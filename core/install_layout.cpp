/*
 * Works out folder and file paths beside the running program and chooses a port's first window and
 * video sizes. The program's path goes through ProgramFolder once, BaseDir keeps the result, and
 * the other folders are joined onto it as text; nothing here creates them. For the display,
 * ApplyDisplayDefaults takes a target height, lets PickVideoModeHeight match it against the game's
 * list, and saves the outcome in the settings store.
 */
#include "core/install_layout.h"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <system_error>
#include <vector>

#include "core/file_helpers.h"
#include "core/hub_config.h"
#include "core/settings_store.h"
#include "platform/known_folders.h"
#include "platform/self.h"

namespace qst::hub {
namespace {

namespace fs = std::filesystem;

constexpr int kMaxMultiplier = 8;
// Keeps base x multiplier inside an int whatever the list holds.
constexpr long long kMaxBaseHeight = INT_MAX / kMaxMultiplier;
constexpr int kFallbackDesktopHeight = 1080;

// "720,1080": each number is the leading digits of its piece; a ',' that ends the text ends the list.
std::vector<int> ReadHeights(const char* list) {
  std::string_view text = list ? list : "720";
  std::vector<int> heights;
  std::size_t pos = 0;
  while (pos < text.size()) {
    long long value = 0;
    for (std::size_t i = pos; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      // Capped at every digit, so even an endless run of digits cannot overflow. A piece with no
      // leading digit counts as 0.
      value = std::min(value * 10 + (text[i] - '0'), kMaxBaseHeight);
    }
    heights.push_back(static_cast<int>(value));
    std::size_t comma = text.find(',', pos);
    if (comma == std::string_view::npos) break;
    pos = comma + 1;
  }
  // An empty list is not something the record should hold; read it like the missing one.
  if (heights.empty()) heights.push_back(720);
  return heights;
}

}  // namespace

int DesktopHeight() {
  SDL_DisplayMode mode{};
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0 || mode.h <= 0) return kFallbackDesktopHeight;
  return mode.h;
}

std::string PathToUtf8(const fs::path& path) {
  std::u8string u8 = path.u8string();
  std::string text(reinterpret_cast<const char*>(u8.data()), u8.size());
  // Bytes of a multi-byte UTF-8 character are all 0x80 or higher, so this replacement cannot split
  // one.
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

std::string ExeDirectory() { return ProgramFolder(plat::ProgramPath()); }

std::string ProgramFolder(const std::string& program_path) {
  const fs::path program = PathFromUtf8(program_path);
  if (program.is_absolute()) return PathToUtf8(program.parent_path());
  std::error_code ec;
  const fs::path current = fs::current_path(ec);
  if (ec) return program.has_parent_path() ? PathToUtf8(program.parent_path()) : std::string(".");
  // From /opt/hub, "./bin/app" gives /opt/hub/bin. An empty path leaves a trailing separator after
  // the join, so its parent is the current folder itself.
  return PathToUtf8((current / program).lexically_normal().parent_path());
}

std::string BaseDir() {
  // Fixed at the first call, so a later change of the current folder does not move the paths.
  static const std::string base = ExeDirectory();
  return base;
}

std::string CacheDir() { return BaseDir() + "/cache"; }

std::string GameDir(const GameInfo& game) { return BaseDir() + "/games/" + game.id; }

std::string GameDataDir(const GameInfo& game) { return GameDir(game) + "/game"; }

std::string GameSettingsPath(const GameInfo& game) { return GameDir(game) + "/" + game.id + ".toml"; }

std::string SaveBackupsDir(const GameInfo& game) { return BaseDir() + "/save-backups/" + game.id; }

std::string SavesDir(const GameInfo& game) {
  if (game.source_kind == kPlayStationSource) return BaseDir() + "/saves/" + game.id;
  std::string documents = plat::KnownFolderPath(plat::KnownFolder::Documents);
  if (documents.empty()) return "";
  return PathToUtf8(PathFromUtf8(documents) / PathFromUtf8(game.id));
}

VideoModeChoice PickVideoModeHeight(const GameInfo& game, int target_height) {
  std::vector<int> heights = ReadHeights(game.video_heights);
  // Ascending order decides ties: with "720,1080" and a target of 2160, 720 x 3 is returned before
  // 1080 x 2 is tried.
  std::sort(heights.begin(), heights.end());
  VideoModeChoice fallback{heights.back(), 1};

  VideoModeChoice best;
  // With base 720 and a target of 1080, 720 is taken first, 1440 replaces it, and 2160 is rejected
  // as further above, which leaves 720 x 2.
  int best_product = 0;
  bool found = false;
  for (int h : heights) {
    for (int m = 1; m <= kMaxMultiplier; ++m) {
      int product = h * m;
      if (product == target_height) return {h, m};
      // Grow towards the target; once past it, close in from above. Ties keep the earlier candidate.
      bool better = best_product < target_height ? product > best_product
                                                 : product >= target_height && product < best_product;
      if (better) {
        best = {h, m};
        best_product = product;
        found = true;
      }
    }
  }
  // Nothing is found when every height is 0 or the target is negative.
  return found ? best : fallback;
}

void ApplyDisplayDefaults(SettingsStore& store, const GameInfo& game, int width, int height, bool only_if_unset) {
  if (only_if_unset) {
    if (!store.Get("video_mode_height", "").empty()) return;
    if (!store.Get("window_height", "").empty()) {
      width = store.GetInt("window_width", 0);
      height = store.GetInt("window_height", 0);
    }
  }
  // The desktop's height only steers the mode choice; window_height is still stored as 0.
  int target = height != 0 ? height : DesktopHeight();
  VideoModeChoice mode = PickVideoModeHeight(game, target);
  SetIntSetting(store, "window_width", width);
  SetIntSetting(store, "window_height", height);
  // Multiplying first matters in integer arithmetic: 720 * 16 / 9 is 1280, while 16 / 9 alone
  // would be 1.
  SetIntSetting(store, "video_mode_width", mode.base_height * 16 / 9);
  SetIntSetting(store, "video_mode_height", mode.base_height);
  SetIntSetting(store, "resolution_scale", mode.multiplier);
  // SetIntSetting does not save, so the five values are written out together here.
  store.Save();
}

void SetIntSetting(SettingsStore& store, std::string_view key, int value) { store.Set(key, std::to_string(value)); }

}  // namespace qst::hub
