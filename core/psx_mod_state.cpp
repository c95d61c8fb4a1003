#include "core/psx_mod_state.h"

#include <filesystem>
#include <string_view>

#include "core/file_helpers.h"
#include "core/text_lines.h"
#include "core/toml_text.h"

namespace qst::hub {
namespace {

bool HasValueKey(const GameOption& option) { return !std::string_view(option.value_key).empty(); }

bool DefaultsOn(const GameOption& option) { return std::string_view(option.default_value) == "true"; }

// True when `path` is missing or is `kind` itself, not a link to one.
bool MissingOr(const std::string& path, std::filesystem::file_type kind) {
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::symlink_status(PathFromUtf8(path), ec);
  if (status.type() == std::filesystem::file_type::not_found) return true;
  return !ec && status.type() == kind;
}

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

bool WriteModsState(const GameInfo& game, SettingsStore& store, const std::string& run_dir, std::string* problem) {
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

  // Rebuilt whole from the settings at every Play. A link or a FIFO planted under the name (or a link in place of
  // the folder) would make Play write outside the port's folder, or wait for ever: such a thing is the user's.
  const std::string folder = run_dir + "/mods";
  const std::string path = folder + "/state.toml";
  if (!MissingOr(folder, std::filesystem::file_type::directory)) {
    if (problem) *problem = folder + " is a link or not a folder, so the game's options were not written there.";
    return false;
  }
  if (!MissingOr(path, std::filesystem::file_type::regular)) {
    if (problem) *problem = path + " is a link or not a regular file, so the game's options were not written there.";
    return false;
  }
  std::error_code ignored;
  std::filesystem::create_directories(PathFromUtf8(folder), ignored);
  TextLines file(path, {});
  SplitLines(text, file.lines);
  return SaveTextLines(file);
}

}  // namespace qst::hub
