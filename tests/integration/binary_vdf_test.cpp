/*
 * Checks that binary VDF lists survive parsing and writing byte for byte, that damaged or
 * oversized input is refused, and that children can be found and changed by key. The tests parse
 * bytes into a tree of VdfNode, look at it through FindVdfChild and turn it back into bytes with
 * Reserialised. Comparing whole byte strings also catches changes in order, spelling or type that
 * single checks would miss.
 */
#include "integration/binary_vdf.h"

#include <gtest/gtest.h>

#include "support/steam_files.h"

namespace qst {
namespace {

using test::BinaryVdfBuilder;
using test::ShortcutFixture;
using test::ShortcutsVdfBytes;

// The explicit length is needed because the text holds zero bytes. The first 08 closes the
// shortcuts map and the second closes the list around it: 1 + 9 + 1 + 2 = 13 bytes.
const std::string kEmptyList("\x00shortcuts\x00\x08\x08", 13);

// Three entries as Steam and other tools leave them: keys with gaps, raw fields, tags, a negative app id.
std::string RealShapedList() {
  return ShortcutsVdfBytes({
      {"0", -1867329042, "Emulator", "\"/opt/emu/emu\"", "\"/opt/emu/\"", {"favorite", "Retro"}, false},
      {"1", -3, "Caf\xC3\xA9 Game", "\"/home/u/Games/caf\xC3\xA9/run.sh\"", "\"/home/u/Games/caf\xC3\xA9/\"", {},
       true},
      {"7", 0x7FFFFFFF, "", "/usr/bin/tool", "", {"a", "b", "c"}, true},
  });
}

std::string Reserialised(const std::vector<VdfNode>& tree) {
  std::string bytes;
  WriteBinaryVdf(tree, bytes);
  return bytes;
}

TEST(BinaryVdf, TheSmallestListIsOneEmptyMapAndWritesBackTheSame) {
  std::vector<VdfNode> tree;
  ASSERT_TRUE(ParseBinaryVdf(kEmptyList, tree));
  ASSERT_EQ(tree.size(), 1u);
  EXPECT_EQ(tree[0].type, kVdfMap);
  EXPECT_EQ(tree[0].key, "shortcuts");
  EXPECT_TRUE(tree[0].children.empty());
  EXPECT_EQ(Reserialised(tree), kEmptyList);
}

TEST(BinaryVdf, RealShapedListsRoundTripByteForByteWithTheirValues) {
  const std::string bytes = RealShapedList();
  std::vector<VdfNode> tree;
  ASSERT_TRUE(ParseBinaryVdf(bytes, tree));
  EXPECT_EQ(Reserialised(tree), bytes);

  // Looked up in capitals on purpose, as the stored key is in lower case.
  const VdfNode* shortcuts = FindVdfChild(tree, "SHORTCUTS");
  ASSERT_NE(shortcuts, nullptr);
  ASSERT_EQ(shortcuts->children.size(), 3u);
  const VdfNode& first = shortcuts->children[0];
  EXPECT_EQ(FindVdfChild(first.children, "appid")->number, -1867329042);
  EXPECT_EQ(FindVdfChild(first.children, "exe")->text, "\"/opt/emu/emu\"");
  EXPECT_EQ(FindVdfChild(first.children, "tags")->children[1].text, "Retro");
  const VdfNode& second = shortcuts->children[1];
  const VdfNode* raw4 = FindVdfChild(second.children, "checksum");
  const VdfNode* raw8 = FindVdfChild(second.children, "PlayTime64");
  ASSERT_TRUE(raw4 && raw8);
  EXPECT_EQ(raw4->type, kVdfRaw4);
  // The raw values contain 00 and 08, which elsewhere end a string or a map. They come back whole
  // only if raw fields are read by their fixed length.
  EXPECT_EQ(raw4->raw, (std::vector<std::uint8_t>{0x00, 0x08, 0xFF, 0x01}));
  EXPECT_EQ(raw8->type, kVdfRaw8);
  EXPECT_EQ(raw8->raw, (std::vector<std::uint8_t>{0x08, 0x00, 0x00, 0x01, 0x02, 0xFE, 0x00, 0x07}));
  EXPECT_EQ(FindVdfChild(shortcuts->children[2].children, "appid")->number, 0x7FFFFFFF);
}

TEST(BinaryVdf, BrokenFilesAreUnreadable) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  // Types 4 to 6 are refused as unknown, while the short cases use known types and stop one byte
  // early: 3 of 4 bytes, or 7 of 8.
  const Case cases[] = {
      {"empty", ""},
      {"no final 08", kEmptyList.substr(0, kEmptyList.size() - 1)},
      {"a byte after the list", kEmptyList + "x"},
      {"a second list after the first", kEmptyList + kEmptyList},
      {"type 4", std::string("\x04k\x00\x01\x02\x03\x04\x08", 8)},
      {"type 5", std::string("\x05k\x00\x01\x08", 5)},
      {"type 6", std::string("\x06k\x00\x01\x02\x08", 6)},
      {"a key without its 00", std::string("\x01key", 4)},
      {"a string without its 00", std::string("\x01k\x00text", 7)},
      {"a short integer", std::string("\x02k\x00\x01\x02\x03", 6)},
      {"a short type 3", std::string("\x03k\x00\x01\x02\x03", 6)},
      {"a short type 7", std::string("\x07k\x00\x01\x02\x03\x04\x05\x06\x07", 10)},
      {"an open map", std::string("\x00shortcuts\x00", 11)},
  };
  for (const Case& c : cases) {
    // Starts with a leftover node, to prove that a failed parse empties the tree instead of
    // leaving old or partial content.
    std::vector<VdfNode> tree{MakeVdfString("stale", "")};
    EXPECT_FALSE(ParseBinaryVdf(c.bytes, tree)) << c.what;
    EXPECT_TRUE(tree.empty()) << c.what;
  }
}

TEST(BinaryVdf, EveryTruncationOfARealListIsUnreadable) {
  const std::string bytes = RealShapedList();
  std::vector<VdfNode> tree;
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    EXPECT_FALSE(ParseBinaryVdf(std::string_view(bytes).substr(0, size), tree)) << size;
  }
}

TEST(BinaryVdf, NestingAndNodeCountAreCapped) {
  // Each map opens with three bytes and needs one 08 to close; the extra 08 ends the top level.
  // Depth 2 gives 6 + 3 = 9 bytes.
  auto nested = [](int depth) {
    std::string bytes;
    for (int i = 0; i < depth; ++i) bytes += std::string("\x00m\x00", 3);
    bytes += std::string(static_cast<std::size_t>(depth) + 1, '\x08');
    return bytes;
  };
  std::vector<VdfNode> tree;
  EXPECT_TRUE(ParseBinaryVdf(nested(kMaxVdfDepth), tree));
  EXPECT_FALSE(ParseBinaryVdf(nested(kMaxVdfDepth + 1), tree));
  // A hostile file far deeper than the cap ends the parse, not the stack.
  EXPECT_FALSE(ParseBinaryVdf(nested(200000), tree));

  // The smallest string node: its type, then an empty key and an empty text, each just a
  // terminator.
  const std::string empty_string_node("\x01\x00\x00", 3);
  auto flat = [&](std::uint64_t count) {
    std::string bytes;
    bytes.reserve(count * 3 + 1);
    for (std::uint64_t i = 0; i < count; ++i) bytes += empty_string_node;
    return bytes + "\x08";
  };
  EXPECT_TRUE(ParseBinaryVdf(flat(kMaxVdfNodes), tree));
  EXPECT_EQ(tree.size(), kMaxVdfNodes);
  EXPECT_FALSE(ParseBinaryVdf(flat(kMaxVdfNodes + 1), tree));
}

TEST(BinaryVdf, ChildrenAreFoundAndSetIgnoringAsciiCaseOnly) {
  std::vector<VdfNode> list{MakeVdfInt("AppID", 5), MakeVdfString("Icon", "old"), MakeVdfString("\xC3\x89xe", "")};
  EXPECT_EQ(FindVdfChild(list, "appid"), &list[0]);
  // A key has to match in full; a prefix is not enough.
  EXPECT_EQ(FindVdfChild(list, "APPI"), nullptr);
  EXPECT_EQ(FindVdfChild(list, "\xC3\xA9xe"), nullptr);  // only A-Z fold

  // Setting an existing key keeps its place and spelling, and turns an integer into a string. An
  // unknown key is added at the end, even with an empty value.
  SetVdfString(list, "icon", "/grid/1_icon.png");
  SetVdfString(list, "appid", "now text");
  SetVdfString(list, "sortas", "");
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].key, "AppID");
  EXPECT_EQ(list[0].type, kVdfString);
  EXPECT_EQ(list[0].text, "now text");
  EXPECT_EQ(list[1].text, "/grid/1_icon.png");
  EXPECT_EQ(list[3].key, "sortas");

  BinaryVdfBuilder expected;
  expected.String("AppID", "now text").String("Icon", "/grid/1_icon.png").String("\xC3\x89xe", "").String("sortas", "");
  EXPECT_EQ(Reserialised(list), expected.End().Bytes());
}

}  // namespace
}  // namespace qst
