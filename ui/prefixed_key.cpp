/*
 * Builds each prefixed settings key on first request and returns references into a map, whose
 * entries stay put as others are added.
 */
#include "ui/prefixed_key.h"

#include <functional>
#include <map>

#include "core/hub_config.h"

namespace qst::hub {

const std::string& PrefixedKey(std::string_view name) {
  static std::map<std::string, std::string, std::less<>> keys;
  auto it = keys.find(name);
  if (it == keys.end())
    it = keys.emplace(std::string(name), GetHubConfig().settings_key_prefix + std::string(name)).first;
  return it->second;
}

}  // namespace qst::hub
