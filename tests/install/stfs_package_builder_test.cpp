// The package fixture lays its blocks out by walking the storage the way the format describes it, never by a
// formula; the format's worked example (data block 200 of a two-copy package at physical block 206) and the
// places its rules give for the first blocks after each kind of table must come out of that walk.
#include "support/stfs_package_builder.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace qst::test {
namespace {

TEST(StfsPackageBuilderTest, BlocksLieWhereTheFormatPutsThem) {
  struct Case {
    bool one_table;
    std::uint32_t block;
    std::uint64_t physical;
  };
  const Case cases[] = {
      {false, 200, 206},      // the worked example: 200 + 2 × (1 + 1) + 2 × (0 + 1)
      {false, 1, 3},          // after the two copies of the first level-0 table
      {true, 1, 2},
      {false, 170, 176},      // after the first level-1 table and the second level-0 table
      {true, 170, 173},
      {true, 28900, 29074},   // after the level-2 table, the second level-1 table and a level-0 table
      {false, 28900, 29248},
      {false, 57800, 58490},  // after the third level-1 table and a level-0 table
  };
  for (bool one_table : {false, true}) {
    TempDir dir;
    StfsFixture f;
    f.one_table = one_table;
    StfsFixtureEntry file;
    file.name = "spread";
    file.blocks = {1, 170, 200, 28900, 57800};
    file.data = std::string(file.blocks.size() * 4096, 'x');
    f.entries = {file};
    const StfsPackageFile package = WriteStfsPackage(dir / "package", f);
    ASSERT_EQ(package.first_data_offset, 0xA000u);
    for (const Case& c : cases) {
      if (c.one_table != one_table) continue;
      SCOPED_TRACE(c.block);
      EXPECT_EQ(package.data_offsets[c.block], 0xA000u + c.physical * 4096);
    }
  }
}

}  // namespace
}  // namespace qst::test
