/*
 * Checks that an unpacked file is written under a temporary name and reaches its target only at
 * Commit, so that the target holds its old bytes or all of the new ones. The order is Create, any
 * number of Writes, then Commit; an object destroyed without a Commit removes what it wrote. A
 * separate table fixes which archive entry names pass as a plain file name.
 */
#include "install/extracted_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/extracted_tree.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

namespace qst {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

TEST(ExtractedFileTest, CommitReplacesTheTargetAndNothingElse) {
  TempDir dir;
  test::WriteFile(dir / "target", "old");
  test::WriteFile(dir / "target.tmp", "someone else's");
  test::WriteFile(dir / "victim", "untouched");
  // Two likely temporary names are now taken. Opening this one without care would write through
  // the link into "victim".
  fs::create_symlink(dir / "victim", dir / "target.1.tmp");

  ExtractedFile file;
  ASSERT_TRUE(file.Create(dir / "target"));
  EXPECT_TRUE(file.Write("new ", 4));
  EXPECT_TRUE(file.Write("bytes", 5));
  EXPECT_EQ(test::ReadFile(dir / "target"), "old");  // nothing reaches the target before the commit
  ASSERT_TRUE(file.Commit());

  EXPECT_EQ(test::ReadFile(dir / "target"), "new bytes");
  EXPECT_EQ(test::ReadFile(dir / "target.tmp"), "someone else's");
  EXPECT_EQ(test::ReadFile(dir / "victim"), "untouched");
  EXPECT_TRUE(fs::is_symlink(dir / "target.1.tmp"));
  EXPECT_EQ(test::ListTemporaries(dir.path()), (std::vector<std::string>{"target.1.tmp", "target.tmp"}));
}

TEST(ExtractedFileTest, AnUncommittedCopyLeavesNothing) {
  TempDir dir;
  {
    // The inner scope destroys the object before the folder is listed.
    ExtractedFile file;
    ASSERT_TRUE(file.Create(dir / "target"));
    EXPECT_TRUE(file.Write("half", 4));
  }
  EXPECT_EQ(test::ListFiles(dir.path()), std::vector<std::string>{});
}

TEST(ExtractedFileTest, LongNamesGetATemporaryTheFileSystemTakes) {
  TempDir dir;
  // 255 bytes is the usual limit for a name on Linux, so the target's name plus ".tmp", 259 bytes,
  // would be refused.
  const std::string name(255, 'n');
  ExtractedFile file;
  ASSERT_TRUE(file.Create(dir / name));
  EXPECT_TRUE(file.Write("x", 1));
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(test::ReadFile(dir / name), "x");
}

TEST(ExtractedFileTest, RefusedBytesFailTheCommit) {
  TempDir dir;
  test::WriteFile(dir / "target", "old");
  const std::string result = test::RunWithFileSizeLimit(1000, [&]() -> std::string {
    ExtractedFile file;
    if (!file.Create(dir / "target")) return "no create";
    // The first 600 bytes fit under the limit of 1000; the second 600 would bring the file to
    // 1200.
    const std::string bytes(600, 'b');
    const bool first = file.Write(bytes.data(), bytes.size());
    file.Write(bytes.data(), bytes.size());  // buffered: the refusal may show only at the flush
    return std::string(first ? "1" : "0") + (file.Commit() ? "committed" : "refused");
  });
  EXPECT_EQ(result, "1refused");
  EXPECT_EQ(test::ReadFile(dir / "target"), "old");
  EXPECT_EQ(test::ListTemporaries(dir.path()), std::vector<std::string>{});
}

TEST(ExtractedFileTest, EntryNames) {
  struct Case {
    std::string name;
    bool safe;
  };
  // The length given with "z\0" keeps the NUL in the name; without it the string would end at "z".
  // Backslash and colon are refused on Linux too, while UTF-8 bytes above ASCII are accepted.
  const Case cases[] = {
      {"default.xex", true}, {"with space", true}, {"\xC3\xA9t\xC3\xA9", true}, {".hidden", true},
      {"", false},           {".", false},         {"..", false},            {"a/b", false},
      {"a\\b", false},       {"c:", false},        {"tab\t", false},         {std::string("z\0", 2), false},
      {std::string(1025, 'l'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsSafeEntryName(c.name), c.safe);
  }
}

}  // namespace
}  // namespace qst
