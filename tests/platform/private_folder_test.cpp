/*
 * Checks that folders for private files end up with access for their owner alone, and that the
 * user's temporary folder is picked from the right place. MakePrivateFolder creates a folder or
 * narrows an existing one to 0700, but refuses links, plain files and folders of another user
 * without touching their access. UserTempFolder only computes a path from the environment, and
 * MakeUserTempFolder creates it by the same rules. The environment is set per case, and the umask
 * is fixed so that the modes are predictable.
 */
#include "platform/private_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/temp_dir.h"
#include "update/scoped_env.h"

namespace qst::plat {
namespace {

namespace fs = std::filesystem;

// Uses lstat, so a link would report its own mode and not its target's. The mask 07777 keeps the
// sticky and set-id bits along with the nine access bits.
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
  // Under the umask 022 a folder made with default access would be 0755, so 0700 has to be asked
  // for.
  EXPECT_EQ(ModeOf(folder), 0700u);
  // The folder now is open to everyone and has the sticky bit; the second call must remove both.
  ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);
  EXPECT_TRUE(MakePrivateFolder(folder));
  EXPECT_EQ(ModeOf(folder), 0700u);
}

TEST(PrivateFolderTest, RefusesWhatIsNotAFolderOfOurOwn) {
  test::TempDir dir;
  EXPECT_FALSE(MakePrivateFolder(""));
  // Missing parents are not created, unlike in MakeUserTempFolder.
  EXPECT_FALSE(MakePrivateFolder(dir / "no/such/parent"));

  test::WriteFile(dir / "file", "x");
  EXPECT_FALSE(MakePrivateFolder(dir / "file"));

  // A link is refused even when it leads to a folder of our own, which keeps its access as it was.
  fs::create_directory(dir / "target");
  // 0755 differs from the 0700 that MakePrivateFolder sets, so a followed link would show.
  ASSERT_EQ(::chmod((dir / "target").c_str(), 0755), 0);
  fs::create_directory_symlink(dir / "target", dir / "link");
  EXPECT_FALSE(MakePrivateFolder(dir / "link"));
  EXPECT_EQ(ModeOf(dir / "target"), 0755u);

  // Changing the owner needs root, so this part comes last and the checks above run for everyone.
  if (::geteuid() != 0) GTEST_SKIP() << "a folder of another user can only be made as root";
  fs::create_directory(dir / "theirs");
  ASSERT_EQ(::chown((dir / "theirs").c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod((dir / "theirs").c_str(), 0777), 0);
  EXPECT_FALSE(MakePrivateFolder(dir / "theirs"));
  EXPECT_EQ(ModeOf(dir / "theirs"), 0777u);
}

// The user's temporary folder: the runtime folder when it is private and ours, else the cache folder.
TEST(UserTempFolderTest, PrefersAPrivateRuntimeFolderThenTheCache) {
  test::TempDir dir;
  const std::string home = dir / "home";
  const std::string runtime = dir / "run";
  const std::string open_runtime = dir / "open-run";
  fs::create_directories(home);
  fs::create_directories(runtime);
  fs::create_directories(open_runtime);
  ASSERT_EQ(::chmod(runtime.c_str(), 0700), 0);
  ASSERT_EQ(::chmod(open_runtime.c_str(), 0755), 0);
  fs::create_directory_symlink(runtime, dir / "run-link");
  test::ScopedEnv home_env("HOME", home.c_str());
  struct Case {
    std::optional<std::string> runtime;  // absent: unset
    std::optional<std::string> cache;
    std::string expected;
  };
  const std::string cache = dir / "cache";
  const std::nullopt_t unset = std::nullopt;
  // The runtime folder counts only if it is an absolute path to an existing real folder with
  // private access, so 0755, a link, a missing folder and the relative "run" each fall through to
  // the cache. A relative cache path is ignored as well, which leaves .cache under HOME. A slash
  // at the end of the runtime path is not doubled.
  const Case cases[] = {
      {runtime, cache, runtime + "/qst-launcher"},
      {runtime + "/", unset, runtime + "/qst-launcher"},
      {open_runtime, cache, cache + "/qst-launcher"},
      {dir / "run-link", cache, cache + "/qst-launcher"},
      {dir / "missing", cache, cache + "/qst-launcher"},
      {"run", cache, cache + "/qst-launcher"},
      {unset, cache, cache + "/qst-launcher"},
      {unset, "relative/cache", home + "/.cache/qst-launcher"},
      {unset, unset, home + "/.cache/qst-launcher"},
  };
  for (const Case& c : cases) {
    // A null value stands for an unset variable.
    test::ScopedEnv runtime_env("XDG_RUNTIME_DIR", c.runtime ? c.runtime->c_str() : nullptr);
    test::ScopedEnv cache_env("XDG_CACHE_HOME", c.cache ? c.cache->c_str() : nullptr);
    EXPECT_EQ(UserTempFolder(), c.expected) << c.runtime.value_or("(unset)") << " " << c.cache.value_or("(unset)");
  }
}

TEST(UserTempFolderTest, IsMadePrivateWithAMissingCacheFolderAboveIt) {
  test::TempDir dir;
  // Neither "new" nor "cache" exists yet, so two levels have to be made above the private folder.
  const std::string cache = dir / "new/cache";
  test::ScopedEnv runtime_env("XDG_RUNTIME_DIR", nullptr);
  test::ScopedEnv cache_env("XDG_CACHE_HOME", cache.c_str());
  ::umask(022);
  ASSERT_TRUE(MakeUserTempFolder());
  EXPECT_EQ(ModeOf(cache + "/qst-launcher"), 0700u);

  // A link in its place is refused, and where it leads keeps its access.
  fs::remove(cache + "/qst-launcher");
  fs::create_directory(dir / "target");
  ASSERT_EQ(::chmod((dir / "target").c_str(), 0755), 0);
  fs::create_directory_symlink(dir / "target", cache + "/qst-launcher");
  EXPECT_FALSE(MakeUserTempFolder());
  EXPECT_EQ(ModeOf(dir / "target"), 0755u);
}

TEST(PrivateFolderTest, TheTemporaryFolderHasNoTrailingSlash) {
  std::string folder = SystemTempFolder();
  ASSERT_FALSE(folder.empty());
  // The root folder is the one path that may end in a slash, as it is nothing else.
  EXPECT_TRUE(folder == "/" || folder.back() != '/');
  EXPECT_TRUE(fs::is_directory(folder));
}

}  // namespace
}  // namespace qst::plat
