#include "install/xdvdfs_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/xdvdfs_image_builder.h"

namespace qst {
namespace {

using test::TempDir;
using test::XdvdfsImageSpec;
using test::XdvdfsRawEntry;

XdvdfsRawEntry Raw(const std::string& name, std::uint16_t left = 0, std::uint16_t right = 0) {
  XdvdfsRawEntry e;
  e.name = name;
  e.sector = 99;
  e.size = 7;
  e.left = left;
  e.right = right;
  return e;
}

std::vector<std::string> NamesOf(const std::vector<XdvdfsEntry>& entries) {
  std::vector<std::string> names;
  for (const XdvdfsEntry& e : entries) names.push_back(e.name);
  return names;
}

// One table at sector 40 of an image that ends `spare` bytes after it.
std::vector<XdvdfsEntry> ReadTable(const std::string& table, std::uint32_t size, std::uint64_t spare = 0) {
  TempDir dir;
  XdvdfsImageSpec spec;
  spec.root_sector = 40;
  spec.root_size = size;
  spec.pieces.push_back({40, table, 0, 0});
  spec.size = 40 * 2048ull + table.size() + spare;
  test::WriteXdvdfsImage(dir / "image.iso", spec);
  XdvdfsImage image;
  EXPECT_TRUE(OpenXdvdfs(image, dir / "image.iso"));
  return ReadXdvdfsDirectory(image, image.root_sector, image.root_size);
}

TEST(ReadXdvdfsDirectoryTest, WalksTheTreeOnceRightBeforeLeft) {
  struct Case {
    const char* label;
    std::vector<std::pair<std::uint32_t, XdvdfsRawEntry>> entries;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"right subtree first", {{0, Raw("m", 8, 16)}, {32, Raw("a")}, {64, Raw("z")}}, {"m", "z", "a"}},
      {"children that name each other", {{0, Raw("root", 8)}, {32, Raw("x", 0, 16)}, {64, Raw("y", 8)}},
       {"root", "x", "y"}},
      {"an entry that names itself", {{0, Raw("root", 0, 8)}, {32, Raw("self", 8, 8)}}, {"root", "self"}},
      {"padding is skipped with its children", {{0, Raw("root", 8)}, {32, Raw("pad", 0xFFFF, 0xFFFF)}}, {"root"}},
      {"0xFFFF on one side is no child", {{0, Raw("root", 0xFFFF, 8)}, {32, Raw("r")}}, {"root", "r"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(NamesOf(ReadTable(test::XdvdfsTableBytes(c.entries, 2048), 2048)), c.names);
  }
}

TEST(ReadXdvdfsDirectoryTest, DamagedEntriesAreLeftOut) {
  // An entry whose name runs past the table's end is left out, and so are its children.
  std::string table = test::XdvdfsTableBytes({{0, Raw("root", 0, 8)}, {32, Raw("long name", 0, 16)}, {64, Raw("child")}}, 2048);
  EXPECT_EQ(NamesOf(ReadTable(table, 32 + 14 + 8)), std::vector<std::string>{"root"});
  // Fewer than 14 bytes left from an entry's offset.
  EXPECT_EQ(NamesOf(ReadTable(table, 32 + 13)), std::vector<std::string>{"root"});
  EXPECT_EQ(NamesOf(ReadTable(table, 32 + 14 + 9)), (std::vector<std::string>{"root", "long name"}));
}

// The farthest entry a child offset can reach is read even in a table far larger than that.
TEST(ReadXdvdfsDirectoryTest, TheLastReachableEntryIsRead) {
  const std::string far_name(255, 'f');
  const std::uint32_t size = 0x50000;
  const std::string table = test::XdvdfsTableBytes({{0, Raw("root", 0, 0xFFFE)}, {0xFFFE * 4, Raw(far_name)}}, size);
  const std::vector<XdvdfsEntry> entries = ReadTable(table, size);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].name, far_name);
  EXPECT_EQ(entries[1].sector, 99u);
  EXPECT_EQ(entries[1].size, 7u);
}

TEST(ReadXdvdfsDirectoryTest, TablesThatCannotBeReadGiveNothing) {
  const std::string table = test::XdvdfsTableBytes({{0, Raw("root")}}, 2048);
  EXPECT_EQ(ReadTable(table, 0).size(), 0u);
  EXPECT_EQ(ReadTable(table, 2049).size(), 0u);  // one byte past the image's end
  EXPECT_EQ(ReadTable(table, 2049, 1).size(), 1u);
  EXPECT_EQ(ReadTable(table, kMaxXdvdfsTableBytes + 1, kMaxXdvdfsTableBytes).size(), 0u);
  EXPECT_EQ(ReadTable(table, kMaxXdvdfsTableBytes, kMaxXdvdfsTableBytes).size(), 1u);
  // A sector so large that its offset is beyond any image.
  TempDir dir;
  test::WriteXdvdfsImage(dir / "image.iso", [&] {
    XdvdfsImageSpec spec;
    spec.pieces.push_back({40, table, 0, 0});
    return spec;
  }());
  XdvdfsImage image;
  ASSERT_TRUE(OpenXdvdfs(image, dir / "image.iso"));
  EXPECT_EQ(ReadXdvdfsDirectory(image, 0xFFFFFFFF, 2048).size(), 0u);
}

}  // namespace
}  // namespace qst
