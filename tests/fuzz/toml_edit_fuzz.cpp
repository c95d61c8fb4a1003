// The edit of the port's settings.toml on any file (the input is a section, a key, a value, then the file, split
// by NUL bytes; sections and keys are names as the launcher's are, values bare when TOML takes them so and quoted
// otherwise, as the launcher writes them). Where the edit refuses, the lines are exactly as they were; where it
// sets the key, every other line keeps its bytes (one statement replaced by one line, or one line inserted, or the
// table appended), setting it again changes nothing, and, judged by an independent full TOML reader (python3's
// tomllib), a valid file stays valid once saved, the key reads back as the value and every other value of the
// file is as it was.
#include <map>
#include <string>
#include <vector>

#include "core/settings_file.h"
#include "core/text_lines.h"
#include "core/toml_edit.h"
#include "core/toml_text.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/setting_names.h"
#include "fuzz/tomllib_session.h"
#include "support/temp_dir.h"
#include "support/tomllib_reader.h"

namespace qst::fuzz {
namespace {

// TOML lets a reader take a line end inside a multi-line string as it likes, and the edit writes every line with
// LF: a string leaf is compared with its CR LF pairs as LF.
test::TomlLeaf Normalised(test::TomlLeaf leaf) {
  if (leaf.type != "str") return leaf;
  std::string text;
  for (std::size_t i = 0; i < leaf.text.size(); ++i) {
    if (leaf.text[i] != '\r' || i + 1 >= leaf.text.size() || leaf.text[i + 1] != '\n') text += leaf.text[i];
  }
  leaf.text = text;
  return leaf;
}

// The leaves of a document but those of `set` (its own, or its array's elements), normalised.
std::map<std::string, test::TomlLeaf> OtherLeaves(const test::TomlDocument& document, const std::string& set) {
  std::map<std::string, test::TomlLeaf> rest;
  for (const auto& [path, leaf] : document.leaves) {
    const bool below = path.size() > set.size() && path.compare(0, set.size(), set) == 0 &&
                       (path[set.size()] == '[' || path[set.size()] == '.');
    if (path != set && !below) rest.emplace(path, Normalised(leaf));
  }
  return rest;
}

// The lines after the edit are the lines before with one run of lines replaced: a statement by its new line, or
// nothing by a new line, or, at the end, nothing by the table with the line (after an empty line).
void CheckOtherLinesKept(const std::vector<std::string>& before, const std::vector<std::string>& after,
                         const std::string& section, const std::string& setting_end) {
  std::size_t head = 0;
  while (head < before.size() && head < after.size() && before[head] == after[head]) ++head;
  std::size_t tail = 0;
  while (tail < before.size() - head && tail < after.size() - head &&
         before[before.size() - 1 - tail] == after[after.size() - 1 - tail]) {
    ++tail;
  }
  const std::size_t added = after.size() - head - tail;
  const std::size_t removed = before.size() - head - tail;
  if (added == 0) return;  // a statement's first line stays as it was and the lines of its value go
  const std::string& setting = after[head + added - 1];
  QST_FUZZ_CHECK(setting.size() >= setting_end.size() &&
                 setting.compare(setting.size() - setting_end.size(), setting_end.size(), setting_end) == 0);
  if (added == 1) return;
  QST_FUZZ_CHECK(removed == 0 && tail == 0 && added <= 3);
  QST_FUZZ_CHECK(after[head + added - 2] == "[" + section + "]");
  if (added == 3) QST_FUZZ_CHECK(after[head].empty());
}

}  // namespace

std::vector<std::string> Seeds() {
  const std::string port =
      "# the port's settings\n[video]\nwindow_width = 1280\nvsync = true # on\nfilter = \"crt\"\n\n"
      "# audio below\n[audio]\nvolume = 80\n\n[input]\nkeys = [\n  \"up\",\n  \"down\",\n]\n";
  return {
      JoinFields({"video", "window_width", "1920", port}),
      JoinFields({"video", "filter", "say \"hi\"\n", port}),
      JoinFields({"input", "keys", "1_000", port}),
      JoinFields({"launcher", "new_key", "0x1F", port}),
      JoinFields({"video", "vsync", "false",
                  "video.a = 1\nvideo . vsync = 2\n[other]\nx = { a = \"}\", 'b]' = 2 }\n"
                  "note = \"\"\"\n[video]\nvsync = 0\n\"\"\"\n"}),
      JoinFields({"video", "vsync", "inf", "\xEF\xBB\xBF[ video ] # c\r\n'vsync' = 'x'\r\n[[feature]]\nid = 1\n"}),
      JoinFields({"video", "vsync", "1", "video = { vsync = 1 }\n"}),
      JoinFields({"video", "vsync", "1", "[video]\nlist = [\n1,\n"}),
  };
}

void CheckInput(std::string_view input) {
  const std::vector<std::string_view> fields = SplitFields(input, 4);
  const std::string section(fields[0]);
  const std::string key(fields[1]);
  if (!IsSettingName(section) || !IsSettingName(key)) return;
  const std::string value =
      hub::IsTomlBareScalar(fields[2]) ? std::string(fields[2]) : hub::QuoteTomlString(fields[2]);
  const std::string path = ScratchDir() + "/settings.toml";
  test::WriteFile(path, std::string(fields[3]));

  hub::TextLines file = hub::ReadTextLines(path);
  const std::vector<std::string> before = file.lines;
  if (!hub::SetTomlValue(file, section, key, value)) {
    QST_FUZZ_CHECK(file.lines == before);
    return;
  }
  CheckOtherLinesKept(before, file.lines, hub::TomlKeyText(section), " = " + value);
  const std::vector<std::string> after = file.lines;
  QST_FUZZ_CHECK(hub::SetTomlValue(file, section, key, value));
  QST_FUZZ_CHECK(file.lines == after);

  // What an independent reader makes of the file before and after the save, and of the value alone.
  QST_FUZZ_CHECK(hub::SaveTextLines(file));
  const std::string before_path = ScratchDir() + "/before.toml";
  const std::string value_path = ScratchDir() + "/value.toml";
  test::WriteFile(before_path, std::string(fields[3]));
  test::WriteFile(value_path, "v = " + value + "\n");
  static TomllibSession tomllib;
  const std::vector<test::TomlDocument> documents = tomllib.Read({before_path, path, value_path});
  const test::TomlDocument& expected = documents[2];
  // The value as the launcher writes it is TOML whatever the file holds.
  QST_FUZZ_CHECK(expected.valid && expected.leaves.size() == 1 && expected.leaves.count("v"));
  if (!documents[0].valid) return;
  const test::TomlDocument& saved = documents[1];
  QST_FUZZ_CHECK(saved.valid);
  const std::string set = section + "." + key;
  QST_FUZZ_CHECK(saved.leaves.count(set) && saved.leaves.at(set) == expected.leaves.at("v"));
  QST_FUZZ_CHECK(OtherLeaves(documents[0], set) == OtherLeaves(saved, set));
}

}  // namespace qst::fuzz
