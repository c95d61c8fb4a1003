// A game's TOML settings file on any bytes (the input is a key, a value, then the file, split by NUL bytes): a save
// that changes nothing writes the same bytes, a value set reads back as written (quoted strings included), every
// other key keeps its value, and a cleared store leaves no setting in the file.
#include <cstdlib>

#include "core/file_helpers.h"
#include "core/hub_config.h"
#include "core/psx_port_settings.h"
#include "core/toml_settings.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/settings_properties.h"
#include "support/memory_settings.h"
#include "support/temp_dir.h"

namespace qst::fuzz {
namespace {

using hub::TomlSettings;

// The value as a TOML file can hold it: each byte of a broken UTF-8 sequence becomes U+FFFD.
std::string AsValidUtf8(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size();) {
    std::size_t next = i;
    char32_t code = 0;
    if (ReadUtf8(value, next, code)) {
      out.append(value.substr(i, next - i));
      i = next;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

void InitOnce() {
  static const bool done = [] {
    hub::GetHubConfig() = hub::MakeHubConfig();
    return true;
  }();
  (void)done;
}

}  // namespace

std::vector<std::string> Seeds() {
  InitOnce();
  test::TempDir dir;
  // The port's own file as the launcher writes it, and a game's store file with values that need quoting.
  test::MemorySettings settings;
  settings.values = {{"vsync", "on # not a comment\\"}, {"screen_filter", "C:\\tv\"crt"}};
  test::WriteFile(dir / "usa/Tobble_Skidorama_Recompiled.exe", "");
  if (!hub::WriteGameSettings(hub::Games().front(), settings, dir / "usa")) std::abort();
  const std::string port = test::ReadFile(dir / "usa/settings.toml");
  const std::string mods = test::ReadFile(dir / "usa/mods/state.toml");
  TomlSettings store(dir / "game.toml");
  store.Set("fps", "30");
  store.Set("mod.frame-rate.rate", "\"\n[video]");
  store.Set("my key", "caf\xC3\xA9");
  store.Set("a=b", "05");
  if (!store.Save()) std::abort();
  const std::string game = test::ReadFile(dir / "game.toml");
  return {
      JoinFields({"fps", "60", game}),
      JoinFields({"my key", "line one\nline two", game}),
      JoinFields({"window_width", "1.5", port}),
      JoinFields({"enabled", "false", mods}),
      JoinFields({"new", "\x80\"\\", "\xEF\xBB\xBF" "a = 1\r\nb = 'x'\r\n[t] # c\r\n\"q=k\" = \"v\" # c"}),
  };
}

void CheckInput(std::string_view input) {
  InitOnce();
  const std::vector<std::string_view> fields = SplitFields(input, 3);
  const std::string key(fields[0]);
  const std::string value(fields[1]);
  const std::string file(fields[2]);
  const std::string path = ScratchDir() + "/game.toml";
  test::WriteFile(path, file);

  TomlSettings store(path);
  const auto before = store.values;
  QST_FUZZ_CHECK(store.Save());
  QST_FUZZ_CHECK(test::ReadFile(path) == SavedForm(file));
  QST_FUZZ_CHECK(store.values == before);

  // Keys are the launcher's own UTF-8 text; values may be anything a user or a port wrote.
  if (!key.empty() && AsValidUtf8(key) == key) {
    store.Set(key, value);
    QST_FUZZ_CHECK(store.Save());
    TomlSettings again(path);
    QST_FUZZ_CHECK(again.Get(key, "") == AsValidUtf8(value));
    CheckOtherKeysKept(before, again.values, key);
  }

  store.ClearAll();
  QST_FUZZ_CHECK(store.Save());
  QST_FUZZ_CHECK(TomlSettings(path).values.empty());
}

}  // namespace qst::fuzz
