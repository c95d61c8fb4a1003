// The launcher's text settings file on any bytes (the input is a key, a value, then the file, split by NUL bytes):
// a save that changes nothing writes the same bytes, a value set reads back, every other key keeps its value, and
// a cleared store leaves no setting in the file.
#include <cstdlib>

#include "core/text_file_settings.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/settings_properties.h"
#include "support/temp_dir.h"

namespace qst::fuzz {
namespace {

// A key that a "key = value" line can hold: anything else stays in memory only.
bool FileCanHold(const std::string& key) {
  return !key.empty() && key[0] != '#' && key.find_first_of(" \t\r\n=") == std::string::npos;
}

// A value that reads back as it is: not empty, no blank at either end, no " #" (where a comment starts).
bool ReadsBackWhole(const std::string& value) {
  const char* blanks = " \t\r\n";
  return !value.empty() && value.find_first_of(blanks) != 0 &&
         value.find_last_of(blanks) != value.size() - 1 && value.find(" #") == std::string::npos;
}

}  // namespace

std::vector<std::string> Seeds() {
  test::TempDir dir;
  TextFileSettings store(dir / "launcher.txt");
  store.Set("fullscreen", "on");
  store.Set("volume", "80");
  store.Set("channel", "beta");
  if (!store.Save()) std::abort();
  const std::string written = test::ReadFile(dir / "launcher.txt");
  return {
      JoinFields({"volume", "55", written}),
      JoinFields({"fullscreen", "off", "# fullscreen = on\nvolume = 80 # loud\n#channel=beta\nvolume = 90"}),
      JoinFields({"ui_sounds", "off", "\xEF\xBB\xBF" "fullscreen = off\r\n# mine\r\n"}),
      JoinFields({"a#b", "x\ny", "  indented =  value with spaces  \n= no key\nbad key = 1\n#"}),
  };
}

void CheckInput(std::string_view input) {
  const std::vector<std::string_view> fields = SplitFields(input, 3);
  const std::string key(fields[0]);
  std::string value(fields[1]);
  const std::string file(fields[2]);
  const std::string path = ScratchDir() + "/launcher.txt";
  test::WriteFile(path, file);

  TextFileSettings store(path);
  const auto before = store.values;
  QST_FUZZ_CHECK(store.Save());
  QST_FUZZ_CHECK(test::ReadFile(path) == SavedForm(file));

  if (FileCanHold(key)) {
    store.Set(key, value);
    QST_FUZZ_CHECK(store.Save());
    TextFileSettings again(path);
    // Line breaks in a value are written as spaces.
    for (char& c : value) {
      if (c == '\r' || c == '\n') c = ' ';
    }
    if (ReadsBackWhole(value)) QST_FUZZ_CHECK(again.Get(key, "") == value);
    CheckOtherKeysKept(before, again.values, key);
  }

  store.ClearAll();
  QST_FUZZ_CHECK(store.Save());
  QST_FUZZ_CHECK(TextFileSettings(path).values.empty());
}

}  // namespace qst::fuzz
