#pragma once
// A port's achievements as the game page and the settings page show them: the definitions, one icon picture
// each, from the game's data folder, and the ones the player has unlocked from a small file in the game's saves
// folder. Both files are written by the Xbox 360 ports in a small line-based subset of TOML; the launcher only
// reads them. Interface thread only: the icons become textures, and nothing here holds a lock.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/hub_config.h"
#include "core/textures.h"

namespace qst::hub {

// What a load reads at most. The files come with the port and the player's saves: a damaged or hostile one
// must not take the interface's memory, nor its GPU's, with it.
inline constexpr std::size_t kMaxAchievementsFileBytes = 4u << 20;
inline constexpr std::size_t kMaxUnlockedFileBytes = 1u << 20;
inline constexpr std::size_t kMaxAchievements = 1000;           // records past this are not read
inline constexpr std::size_t kMaxAchievementIconBytes = 8u << 20;
inline constexpr std::uint64_t kMaxAchievementIconPixels = 1024 * 1024;  // shown 44 units wide

// One achievement as shown.
struct Achievement {
  std::uint64_t icon = 0;  // texture name of its icon, 0 for none
  std::string label;
  std::string description;
  std::string unachieved_description;  // shown while it is locked; may be empty
  int gamerscore = 0;
  bool unlocked = false;
};

// One record of the definitions file, as read. A missing key reads as empty, a number that cannot be read as 0.
struct AchievementDefinition {
  std::int64_t id = 0;
  std::string label;
  std::string description;
  std::string unachieved_description;
  int gamerscore = 0;
  std::string icon_path;  // relative to the definitions' folder
};

// The achievements of one game. Owns its icon textures, which go through TextureDeleteHook at the next load and
// when the record goes.
struct GameAchievements {
  GameAchievements() = default;
  ~GameAchievements();
  GameAchievements(const GameAchievements&) = delete;
  GameAchievements& operator=(const GameAchievements&) = delete;

  bool loaded = false;    // a load was made; the owner clears it to have the files read again
  bool has_file = false;  // the definitions file could be read
  std::vector<Achievement> items;  // in the order of the definitions file
  std::vector<Texture> textures;   // one per item, a zero texture for an item without a usable icon
  int unlocked_count = 0;
  int unlocked_gamerscore = 0;
  int total_gamerscore = 0;  // totals stop at the int range's limits
};

// The definitions' folder, <game data>/achievements, which holds "achievements.toml" and the icons.
std::string AchievementsFolder(const GameInfo& game);
// The unlocked list, <saves>/achievements/<title id as %08X>.toml; "" when the saves folder is unknown.
std::string UnlockedAchievementsPath(const GameInfo& game);

// Frees the old textures and fills the record from the game's two files; `create_texture` may be null (no icons).
void LoadAchievements(const GameInfo& game, GameAchievements& achievements, CreateTextureFn create_texture);
// The same from a definitions folder and an unlocked list anywhere; safe on any content of either.
void LoadAchievementsFrom(const std::string& folder, const std::string& unlocked_path,
                          GameAchievements& achievements, CreateTextureFn create_texture);

// The records of a definitions file: each "[[achievements]]" line starts one, and "key = value" lines fill it;
// everything before the first record and every line without '=' is passed over. At most kMaxAchievements.
std::vector<AchievementDefinition> ParseAchievementDefinitions(std::string_view text);
// The ids of the "[unlocked.<id>]" lines of an unlocked list.
std::set<std::int64_t> ParseUnlockedIds(std::string_view text);
// A value as written: a quoted TOML string gives the text it holds, anything else stays as it is (so a number
// written with or without quotes reads alike).
std::string UnquoteTomlString(std::string_view value);

}  // namespace qst::hub
