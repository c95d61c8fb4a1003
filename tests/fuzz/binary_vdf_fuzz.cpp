// Steam's binary key-value files on any bytes: a file that parses writes back as exactly the same bytes, one that
// does not leaves no tree, a parsed tree stays inside the nesting and node caps, and the key a new shortcut would
// get in any map is a decimal number above every numbered key already there.
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "integration/binary_vdf.h"
#include "integration/steam_shortcut.h"
#include "support/steam_files.h"

namespace qst::fuzz {
namespace {

bool AllDigits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// a > b for decimal texts of any length.
bool Above(std::string a, std::string b) {
  a.erase(0, std::min(a.find_first_not_of('0'), a.size()));
  b.erase(0, std::min(b.find_first_not_of('0'), b.size()));
  return a.size() != b.size() ? a.size() > b.size() : a > b;
}

// Checks every map below `list`; returns the nodes counted.
std::uint64_t CheckMaps(const std::vector<VdfNode>& list, int depth) {
  QST_FUZZ_CHECK(depth <= kMaxVdfDepth);
  const std::string key = NextShortcutKey(list);
  QST_FUZZ_CHECK(AllDigits(key) && (key == "0" || key[0] != '0'));
  std::uint64_t nodes = list.size();
  for (const VdfNode& node : list) {
    if (AllDigits(node.key)) QST_FUZZ_CHECK(Above(key, node.key));
    if (node.type == kVdfMap) {
      nodes += CheckMaps(node.children, depth + 1);
    } else {
      QST_FUZZ_CHECK(node.children.empty());
    }
    if (node.type == kVdfRaw4) QST_FUZZ_CHECK(node.raw.size() == 4);
    if (node.type == kVdfRaw8) QST_FUZZ_CHECK(node.raw.size() == 8);
  }
  return nodes;
}

}  // namespace

std::vector<std::string> Seeds() {
  test::ShortcutFixture game{
      "0", -1234567, "Some Game", "\"C:\\Games\\some game.exe\"", "\"C:\\Games\\\"", {"Racing", "favorite"}};
  test::ShortcutFixture other{"7", 42, "Other", "/usr/bin/other", "/usr/bin", {}, true};
  test::ShortcutFixture zeros{"0099", 0, "", "", "", {}, false};
  test::BinaryVdfBuilder launcher;
  launcher.Map("shortcuts");
  test::AppendLauncherShortcut(launcher, "12", 0x80001234u, "Tobble Skidorama", "\"/opt/games/TobbleSkidorama\"",
                               "\"/opt/games\"", "");
  launcher.End().End();
  return {
      test::ShortcutsVdfBytes({game, other, zeros}),
      test::ShortcutsVdfBytes({}),
      launcher.Bytes(),
      test::BinaryVdfBuilder()
          .Map("a")
          .Map("b")
          .Raw4("r4", "abcd")
          .Raw8("r8", std::string(8, '\0'))
          .End()
          .End()
          .End()
          .Bytes(),
  };
}

void CheckInput(std::string_view input) {
  std::vector<VdfNode> tree;
  tree.push_back(MakeVdfString("left over", "from before"));
  if (!ParseBinaryVdf(input, tree)) {
    QST_FUZZ_CHECK(tree.empty());
    return;
  }
  std::string written;
  WriteBinaryVdf(tree, written);
  QST_FUZZ_CHECK(written == input);
  QST_FUZZ_CHECK(CheckMaps(tree, 0) <= kMaxVdfNodes);
}

}  // namespace qst::fuzz
