#pragma once
// The PlayStation port's built-in features (the game's port options) and the mods/state.toml that switches them.
#include <string>
#include <utility>
#include <vector>

#include "core/hub_config.h"
#include "core/settings_store.h"

namespace qst::hub {

// One [[feature]] block of mods/state.toml.
struct ModFeature {
  std::string package_id;
  std::string id;  // the feature id
  bool enabled = true;
  std::vector<std::pair<std::string, std::string>> values;  // (value key, value text), in the options' order
};

// The settings key of a port option: "mod.<feature id>", plus ".<value key>" when the option has one.
std::string ModSettingKey(const GameOption& option);

// Whether the game's widescreen option (the first option flagged so) is on; false when the game has none.
bool WidescreenOptionOn(const GameInfo& game, SettingsStore& store);

// The block of the option's package and feature, appended (enabled, no values) when there is none yet.
ModFeature& FindOrAddFeature(std::vector<ModFeature>& features, const GameOption& option);

// Rewrites <run_dir>/mods/state.toml whole from the store, through a new file beside it that replaces it in one
// move; true without writing when the game has no options. A link (the file's or its folder's) or anything but a
// regular file under the name is left alone: false, with the sentence for the user in `problem`.
bool WriteModsState(const GameInfo& game, SettingsStore& store, const std::string& run_dir,
                    std::string* problem = nullptr);

}  // namespace qst::hub
