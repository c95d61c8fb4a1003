#include "core/psx_mod_state.h"

#include <cstdio>
#include <filesystem>
#include <string_view>

#include "core/file_helpers.h"
#include "core/toml_text.h"

namespace qst::hub {
namespace {

bool HasValueKey(const GameOption& option) { return !std::string_view(option.value_key).empty(); }

bool DefaultsOn(const GameOption& option) { return std::string_view(option.default_value) == "true"; }

}  // namespace

std::string ModSettingKey(const GameOption& option) {
  std::string key = "mod." + std::string(option.feature_id);
  if (HasValueKey(option)) key += "." + std::string(option.value_key);
  return key;
}

bool WidescreenOptionOn(const GameInfo& game, SettingsStore& store) {
  for (const GameOption& option : game.options) {
    if (option.widescreen) return store.GetBool(ModSettingKey(option), DefaultsOn(option));
  }
  return false;
}

ModFeature& FindOrAddFeature(std::vector<ModFeature>& features, const GameOption& option) {
  for (ModFeature& feature : features) {
    if (feature.package_id == option.package_id && feature.id == option.feature_id) return feature;
  }
  features.push_back(ModFeature{option.package_id, option.feature_id, true, {}});
  return features.back();
}

bool WriteModsState(const GameInfo& game, SettingsStore& store, const std::string& run_dir) {
  if (game.options.empty()) return true;

  // Options of one feature share its block: valued options add their values, an on/off option switches it.
  std::vector<ModFeature> features;
  for (const GameOption& option : game.options) {
    ModFeature& feature = FindOrAddFeature(features, option);
    if (HasValueKey(option)) {
      feature.values.emplace_back(option.value_key, store.Get(ModSettingKey(option), option.default_value));
    } else {
      feature.enabled = store.GetBool(ModSettingKey(option), DefaultsOn(option));
    }
  }

  std::string text = "format_version = 2\n# Written by the " + GetHubConfig().product_title + " launcher at Play.\n";
  for (const ModFeature& feature : features) {
    text += "\n[[feature]]\npackage_id = " + QuoteTomlString(feature.package_id) +
            "\nid = " + QuoteTomlString(feature.id) + "\nenabled = " + (feature.enabled ? "true" : "false") + "\n";
    if (feature.values.empty()) continue;
    text += "\n[feature.values]\n";
    for (const auto& [key, value] : feature.values) {
      text += TomlKeyText(key) + " = " + QuoteTomlString(value) + "\n";
    }
  }

  // Rebuilt whole from the settings at every Play, so it is written in place.
  std::error_code ignored;
  std::filesystem::create_directories(PathFromUtf8(run_dir + "/mods"), ignored);
  std::FILE* out = OpenUtf8File(run_dir + "/mods/state.toml", "wb");
  if (!out) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  if (std::fclose(out) != 0) ok = false;
  return ok;
}

}  // namespace qst::hub
