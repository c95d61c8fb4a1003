// The key-by-key edit of the port's settings.toml and input.ini on any file (the input is a section, a key, a
// value, then the file, split by NUL bytes): read the way an INI or flat TOML reader reads them, the key set reads
// back in its section, and every other key of every section keeps its value, in memory and through a save.
#include <cstdlib>
#include <map>
#include <set>
#include <utility>

#include "core/hub_config.h"
#include "core/psx_port_settings.h"
#include "core/settings_file.h"
#include "core/text_lines.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/setting_names.h"
#include "support/memory_settings.h"
#include "support/temp_dir.h"

namespace qst::fuzz {
namespace {

using Settings = std::map<std::pair<std::string, std::string>, std::string>;  // (section, key) -> value

std::string Trim(std::string_view text) { return std::string(TrimBlanks(text, " \t\r\n")); }

// A plain reader of "[section]" headers (a '#' comment may follow) and "key = value" lines, the first of a key
// counting. The lines of a repeated or malformed header belong to no section: a strict reader refuses them, and
// the edit must leave them alone.
Settings Read(const std::vector<std::string>& lines) {
  Settings settings;
  std::set<std::string> seen = {""};
  std::string section;
  bool counted = true;
  for (const std::string& line : lines) {
    const std::string text = Trim(line);
    if (text.empty() || text[0] == '#') continue;
    if (text[0] == '[') {
      const std::size_t close = text.find(']');
      section = close == std::string::npos ? "" : text.substr(1, close - 1);
      const std::string rest = close == std::string::npos ? "x" : Trim(text.substr(close + 1));
      counted = (rest.empty() || rest[0] == '#') && seen.insert(section).second;
      continue;
    }
    const std::size_t eq = text.find('=');
    if (!counted || eq == std::string::npos) continue;
    settings.emplace(std::make_pair(section, Trim(text.substr(0, eq))), Trim(text.substr(eq + 1)));
  }
  return settings;
}

}  // namespace

std::vector<std::string> Seeds() {
  hub::GetHubConfig() = hub::MakeHubConfig();
  test::TempDir dir;
  test::MemorySettings settings;
  test::WriteFile(dir / "usa/input.ini", "; the port's bindings\r\n[keyboard]\r\nup = W\r\nvibration = 7\r\n\r\n"
                                         "[controller]\r\nvibration = 50\r\ninvert_y = 0\r\n");
  if (!hub::WriteGameSettings(hub::Games().front(), settings, dir / "usa")) std::abort();
  const std::string port = test::ReadFile(dir / "usa/settings.toml");
  const std::string input = test::ReadFile(dir / "usa/input.ini");
  return {
      JoinFields({"video", "window_width", "1920", port}),
      JoinFields({"launcher", "new_key", "\"quoted # value\"", port}),
      JoinFields({"controller", "vibration", "100", input}),
      JoinFields({"audio", "volume", "80",
                  "volume = 1\n[audio] # mine\n# volume = 2\n\n[audio]\nvolume = 3\n[[audio]]\n"}),
  };
}

void CheckInput(std::string_view input) {
  const std::vector<std::string_view> fields = SplitFields(input, 4);
  const std::string section(fields[0]);
  const std::string key(fields[1]);
  const std::string value(fields[2]);
  // The launcher's own sections, keys and values: names, and values on one line without blanks around them.
  const bool one_line = value.find_first_of("\r\n") == std::string::npos && Trim(value) == value;
  if (!IsSettingName(section) || !IsSettingName(key) || !one_line) return;
  const std::string path = ScratchDir() + "/settings.toml";
  test::WriteFile(path, std::string(fields[3]));

  hub::TextLines file = hub::ReadTextLines(path);
  const Settings before = Read(file.lines);
  hub::SetIniValue(file, section, key, value);
  const Settings after = Read(file.lines);

  const auto set = std::make_pair(section, key);
  QST_FUZZ_CHECK(after.count(set) && after.at(set) == value);
  for (const auto& [name, old_value] : before) {
    if (name != set) QST_FUZZ_CHECK(after.count(name) && after.at(name) == old_value);
  }
  for (const auto& [name, new_value] : after) QST_FUZZ_CHECK(name == set || before.count(name));

  QST_FUZZ_CHECK(hub::SaveTextLines(file));
  QST_FUZZ_CHECK(Read(hub::ReadTextLines(path).lines) == after);
}

}  // namespace qst::fuzz
