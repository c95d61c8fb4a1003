#include "integration/achievements.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "core/decimal_number.h"
#include "core/install_layout.h"
#include "core/settings_file.h"
#include "core/toml_text.h"
#include "update/download.h"
#include "update/manifest.h"
#include "update/picture_decoder.h"

namespace qst::hub {
namespace {

// Every line is trimmed of these at both ends before it is read.
constexpr std::string_view kBlanks = " \t\r";
constexpr std::string_view kRecordHeader = "[[achievements]]";
constexpr std::string_view kUnlockedPrefix = "[unlocked.";
constexpr const char* kDefinitionsFile = "achievements.toml";

int ClampToInt(std::int64_t value) { return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX)); }

// Calls `line` with each line of `text`, trimmed.
template <typename LineFn>
void ForEachTrimmedLine(std::string_view text, LineFn line) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    line(TrimBlanks(text.substr(start, end - start), kBlanks));
    start = end + 1;
  }
}

void SetKey(AchievementDefinition& record, std::string_view key, std::string value) {
  if (key == "id") {
    record.id = ReadDecimalNumber(value);
  } else if (key == "label") {
    record.label = std::move(value);
  } else if (key == "description") {
    record.description = std::move(value);
  } else if (key == "unachieved_description") {
    record.unachieved_description = std::move(value);
  } else if (key == "gamerscore") {
    record.gamerscore = ClampToInt(ReadDecimalNumber(value));
  } else if (key == "icon_path") {
    record.icon_path = std::move(value);
  }
}

// The icon's texture, or a zero one when the path leads out of the folder or the file is no picture we read.
Texture LoadIcon(const std::string& folder, const std::string& icon_path, CreateTextureFn create_texture) {
  if (icon_path.empty() || create_texture == nullptr || !IsSafePathInFolder(folder, icon_path)) return {};
  const std::string bytes = ReadWholeFile(folder + "/" + icon_path, kMaxAchievementIconBytes);
  int width = 0;
  int height = 0;
  std::vector<unsigned char> pixels;
  if (!DecodeImageRgba(bytes, width, height, pixels, kMaxAchievementIconPixels)) return {};
  return create_texture(width, height, pixels.data());
}

void FreeTextures(GameAchievements& achievements) {
  for (Texture& texture : achievements.textures) {
    if (texture.id != 0) TextureDeleteHook(texture);
  }
  achievements.textures.clear();
}

}  // namespace

GameAchievements::~GameAchievements() { FreeTextures(*this); }

std::string AchievementsFolder(const GameInfo& game) { return GameDataDir(game) + "/achievements"; }

std::string UnlockedAchievementsPath(const GameInfo& game) {
  const std::string saves = SavesDir(game);
  if (saves.empty()) return "";
  char name[16];
  std::snprintf(name, sizeof name, "%08X.toml", static_cast<unsigned>(game.xbox_title_id));
  return saves + "/achievements/" + name;
}

std::string UnquoteTomlString(std::string_view value) {
  if (value.size() < 2 || (value.front() != '"' && value.front() != '\'')) return std::string(value);
  return ReadTomlQuoted(value);
}

std::vector<AchievementDefinition> ParseAchievementDefinitions(std::string_view text) {
  std::vector<AchievementDefinition> records;
  bool full = false;  // past kMaxAchievements: the rest of the file is not read
  ForEachTrimmedLine(text, [&](std::string_view line) {
    if (full) return;
    if (line == kRecordHeader) {
      if (records.size() == kMaxAchievements) {
        full = true;
        return;
      }
      records.emplace_back();
      return;
    }
    const std::size_t equals = line.find('=');
    if (records.empty() || equals == std::string_view::npos) return;
    const std::string_view key = TrimBlanks(line.substr(0, equals), kBlanks);
    SetKey(records.back(), key, UnquoteTomlString(TrimBlanks(line.substr(equals + 1), kBlanks)));
  });
  return records;
}

std::set<std::int64_t> ParseUnlockedIds(std::string_view text) {
  std::set<std::int64_t> ids;
  ForEachTrimmedLine(text, [&](std::string_view line) {
    if (line.substr(0, kUnlockedPrefix.size()) != kUnlockedPrefix) return;
    // As "%u" reads it: what follows the number is not looked at.
    std::size_t end = 0;
    const std::int64_t id = ReadDecimalNumber(line.substr(kUnlockedPrefix.size()), &end);
    if (end != 0) ids.insert(id);
  });
  return ids;
}

void LoadAchievements(const GameInfo& game, GameAchievements& achievements, CreateTextureFn create_texture) {
  LoadAchievementsFrom(AchievementsFolder(game), UnlockedAchievementsPath(game), achievements, create_texture);
}

void LoadAchievementsFrom(const std::string& folder, const std::string& unlocked_path,
                          GameAchievements& achievements, CreateTextureFn create_texture) {
  // 1-2. Nothing of the last load stays; a load that finds nothing is not repeated until the owner asks.
  FreeTextures(achievements);
  achievements.has_file = false;
  achievements.items.clear();
  achievements.unlocked_count = 0;
  achievements.unlocked_gamerscore = 0;
  achievements.total_gamerscore = 0;
  achievements.loaded = true;

  // 3. Without definitions there is nothing to show.
  bool read = false;
  const std::string definitions = ReadWholeFile(folder + "/" + kDefinitionsFile, kMaxAchievementsFileBytes, &read);
  if (!read) return;
  achievements.has_file = true;

  // 4. A missing list shows every achievement locked.
  std::set<std::int64_t> unlocked;
  if (!unlocked_path.empty()) unlocked = ParseUnlockedIds(ReadWholeFile(unlocked_path, kMaxUnlockedFileBytes));

  // 5-6. One item and one texture per record, in file order; the totals are summed wide and then stopped at the
  //      int range, however many large gamerscores the file holds.
  std::int64_t unlocked_score = 0;
  std::int64_t total_score = 0;
  for (AchievementDefinition& record : ParseAchievementDefinitions(definitions)) {
    Achievement item;
    item.unlocked = unlocked.count(record.id) != 0;
    const Texture texture = LoadIcon(folder, record.icon_path, create_texture);
    item.icon = texture.id;
    item.label = std::move(record.label);
    item.description = std::move(record.description);
    item.unachieved_description = std::move(record.unachieved_description);
    item.gamerscore = record.gamerscore;
    achievements.textures.push_back(texture);
    total_score += record.gamerscore;
    if (item.unlocked) {
      ++achievements.unlocked_count;
      unlocked_score += record.gamerscore;
    }
    achievements.items.push_back(std::move(item));
  }
  achievements.unlocked_gamerscore = ClampToInt(unlocked_score);
  achievements.total_gamerscore = ClampToInt(total_score);
}

}  // namespace qst::hub
