#include "platform/private_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace qst::plat {
namespace {

namespace fs = std::filesystem;

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0);
  return info.st_mode & 07777;
}

TEST(PrivateFolderTest, MakesOrNarrowsAFolderOfOurOwn) {
  test::TempDir dir;
  const std::string folder = dir / "mine";
  ::umask(022);
  ASSERT_TRUE(MakePrivateFolder(folder));
  EXPECT_EQ(ModeOf(folder), 0700u);
  ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);
  EXPECT_TRUE(MakePrivateFolder(folder));
  EXPECT_EQ(ModeOf(folder), 0700u);
}

TEST(PrivateFolderTest, RefusesWhatIsNotAFolderOfOurOwn) {
  test::TempDir dir;
  EXPECT_FALSE(MakePrivateFolder(""));
  EXPECT_FALSE(MakePrivateFolder(dir / "no/such/parent"));

  test::WriteFile(dir / "file", "x");
  EXPECT_FALSE(MakePrivateFolder(dir / "file"));

  // A link is refused even when it leads to a folder of our own, which keeps its access as it was.
  fs::create_directory(dir / "target");
  ASSERT_EQ(::chmod((dir / "target").c_str(), 0755), 0);
  fs::create_directory_symlink(dir / "target", dir / "link");
  EXPECT_FALSE(MakePrivateFolder(dir / "link"));
  EXPECT_EQ(ModeOf(dir / "target"), 0755u);

  if (::geteuid() != 0) GTEST_SKIP() << "a folder of another user can only be made as root";
  fs::create_directory(dir / "theirs");
  ASSERT_EQ(::chown((dir / "theirs").c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod((dir / "theirs").c_str(), 0777), 0);
  EXPECT_FALSE(MakePrivateFolder(dir / "theirs"));
  EXPECT_EQ(ModeOf(dir / "theirs"), 0777u);
}

TEST(PrivateFolderTest, TheTemporaryFolderHasNoTrailingSlash) {
  std::string folder = SystemTempFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_TRUE(folder == "/" || folder.back() != '/');
  EXPECT_TRUE(fs::is_directory(folder));
}

}  // namespace
}  // namespace qst::plat
