/*
 * Fills a temporary folder with a nested file, then checks after the scope ends that nothing of it
 * is left.
 */
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace qst::test {

TEST(TempDirTest, FolderIsRemovedWithItsContents) {
  std::string kept;
  {
    TempDir dir;
    kept = dir.path();
    WriteFile(dir / "a/b/c.txt", "hello");
    EXPECT_EQ(ReadFile(dir / "a/b/c.txt"), "hello");
    EXPECT_EQ(ListFiles(dir.path()), std::vector<std::string>{"a/b/c.txt"});
  }
  EXPECT_FALSE(Exists(kept));
}

}  // namespace qst::test
