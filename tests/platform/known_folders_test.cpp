/*
 * Checks where the user's folders are found and which mounted file systems count as fixed drives.
 * The folder tests run with HOME and XDG_CONFIG_HOME pointing into a temporary folder, where they
 * write a user-dirs.dirs file or leave it out. The mount tests parse a fixed table first, then ask
 * the real machine, and last replace its drives through an environment variable. Environment
 * changes affect the whole process, so they have to be undone after each test.
 */
#include "platform/known_folders.h"

#include <stdlib.h>

#include <algorithm>
#include <optional>

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "update/scoped_env.h"

namespace qst::plat {
namespace {

using qst::test::TempDir;

// Points HOME and XDG_CONFIG_HOME at a private folder for one test and puts them back afterwards.
class KnownFoldersTest : public ::testing::Test {
 protected:
  // The old values must be saved before they are overwritten, or TearDown would restore the test's
  // own.
  void SetUp() override {
    Save("HOME", &home_);
    Save("XDG_CONFIG_HOME", &config_);
    ::setenv("HOME", home_dir_.path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home_dir_ / "conf").c_str(), 1);
  }
  void TearDown() override {
    Restore("HOME", home_);
    Restore("XDG_CONFIG_HOME", config_);
  }

  // An unset variable leaves the optional empty, which keeps it apart from one set to an empty
  // string.
  static void Save(const char* name, std::optional<std::string>* into) {
    const char* value = ::getenv(name);
    if (value) *into = value;
  }
  // A variable that was unset before is removed again, not set to an empty string.
  static void Restore(const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  // Writing a file into the folder brings the folder itself into being.
  void MakeFolder(const std::string& path) { qst::test::WriteFile(path + "/.keep", ""); }

  TempDir home_dir_;
  std::optional<std::string> home_;
  std::optional<std::string> config_;
};

TEST_F(KnownFoldersTest, ReadsTheUserDirsFile) {
  TempDir elsewhere;
  const std::string home = home_dir_.path();
  MakeFolder(home + "/Schreibtisch");
  MakeFolder(elsewhere / "Big Downloads");
  MakeFolder(home + "/Docs \"quoted\"");
  MakeFolder(home + "/Videos");
  // The second Desktop line decides: its leading blanks are accepted and the slash at its end is
  // dropped, while the first names a folder that does not exist here. $HOME is replaced, an
  // absolute path may lie outside it, and \" stands for a plain quote. The relative Videos path is
  // passed over, so Videos comes from the home folder.
  qst::test::WriteFile(home_dir_ / "conf/user-dirs.dirs",
                       "# This file is written by xdg-user-dirs-update\n"
                       "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                       "  XDG_DESKTOP_DIR=\"$HOME/Schreibtisch/\"\n"
                       "XDG_DOWNLOAD_DIR=\"" + elsewhere.path() + "/Big Downloads\"\n"
                       "XDG_DOCUMENTS_DIR=\"$HOME/Docs \\\"quoted\\\"\"\n"
                       "XDG_VIDEOS_DIR=\"relative/is/ignored\"\n"
                       "XDG_MUSIC_DIR=\"$HOME/Music\"\n");
  EXPECT_EQ(KnownFolderPath(KnownFolder::Desktop), home + "/Schreibtisch");
  EXPECT_EQ(KnownFolderPath(KnownFolder::Downloads), elsewhere / "Big Downloads");
  EXPECT_EQ(KnownFolderPath(KnownFolder::Documents), home + "/Docs \"quoted\"");
  EXPECT_EQ(KnownFolderPath(KnownFolder::Videos), home + "/Videos");
}

TEST_F(KnownFoldersTest, FallsBackToTheHomeFolderNames) {
  const std::string home = home_dir_.path();
  MakeFolder(home + "/Desktop");
  MakeFolder(home + "/Downloads");
  // No user-dirs file at all; Documents and Videos do not exist.
  EXPECT_EQ(HomeFolder(), home);
  EXPECT_EQ(KnownFolderPath(KnownFolder::Desktop), home + "/Desktop");
  EXPECT_EQ(KnownFolderPath(KnownFolder::Downloads), home + "/Downloads");
  // A folder that does not exist gives an empty string, not a path that leads nowhere.
  EXPECT_EQ(KnownFolderPath(KnownFolder::Documents), "");
  EXPECT_EQ(KnownFolderPath(KnownFolder::Videos), "");
}

TEST_F(KnownFoldersTest, UsesTheDefaultConfigFolderWhenNoneIsSet) {
  ::unsetenv("XDG_CONFIG_HOME");
  ::setenv("HOME", (home_dir_.path() + "/").c_str(), 1);
  MakeFolder(home_dir_ / "Bureau");
  qst::test::WriteFile(home_dir_ / ".config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n");
  // HOME was set with a slash at its end, and the result comes without it.
  EXPECT_EQ(HomeFolder(), home_dir_.path());
  EXPECT_EQ(KnownFolderPath(KnownFolder::Desktop), home_dir_ / "Bureau");
}

TEST(MountTableTest, KeepsLocalDiskFileSystemsOnly) {
  const std::string table =
      "proc /proc proc rw,relatime 0 0\n"
      "sysfs /sys sysfs rw 0 0\n"
      "devtmpfs /dev devtmpfs rw 0 0\n"
      "/dev/nvme0n1p2 / ext4 rw,relatime 0 0\n"
      "tmpfs /run tmpfs rw 0 0\n"
      "/dev/sda1 /run/media/usb vfat rw 0 0\n"
      "/dev/nvme0n1p3 /home btrfs rw 0 0\n"
      "/dev/nvme0n1p3 /home btrfs rw 0 0\n"
      "/dev/sdb1 /mnt/Game\\040Library ntfs3 rw 0 0\n"
      "/dev/loop3 /snap/core/1 squashfs ro 0 0\n"
      "/dev/sr0 /media/cdrom iso9660 ro 0 0\n"
      "tmpfs /tmp tmpfs rw 0 0\n"
      "server:/export /mnt/nfs nfs4 rw 0 0\n"
      "overlay /var/lib/docker/overlay2/x/merged overlay rw 0 0\n"
      "tank/data /tank zfs rw 0 0\n"
      "truncated line\n"
      "\n";
  // \040 is the octal code of a space, hence "/mnt/Game Library". /home is listed twice but
  // reported once. The zfs line counts although its source is not under /dev, while the vfat stick
  // under /run/media, the squashfs, the disc and the network share do not. In "truncated line" the
  // second field is no absolute path, so the line is skipped.
  EXPECT_EQ(ParseMountTable(table),
            (std::vector<std::string>{"/", "/home", "/mnt/Game Library", "/tank"}));
  EXPECT_TRUE(ParseMountTable("").empty());
  // Where another file system begins, whatever it is: every absolute mount point, each once.
  EXPECT_EQ(ParseMountPoints(table),
            (std::vector<std::string>{"/proc", "/sys", "/dev", "/", "/run", "/run/media/usb", "/home",
                                      "/mnt/Game Library", "/snap/core/1", "/media/cdrom", "/tmp", "/mnt/nfs",
                                      "/var/lib/docker/overlay2/x/merged", "/tank"}));
}

TEST(MountTableTest, TheMachineHasAtLeastOneRoot) {
  // A null value unsets the variable, so the machine's real drives are read even if the run had
  // set it.
  const qst::test::ScopedEnv real_drives(kFixedDrivesVariable, nullptr);
  std::vector<std::string> roots = FixedDriveRoots();
  ASSERT_FALSE(roots.empty());
  for (const auto& root : roots) EXPECT_EQ(root.front(), '/') << root;
  const std::vector<std::string> points = MountPoints();
  // The drives are a subset of the mount points and must be spelled the same way in both lists.
  for (const auto& root : roots) EXPECT_NE(std::find(points.begin(), points.end(), root), points.end()) << root;
}

TEST(MountTableTest, ATestsStandInsReplaceTheDrives) {
  struct Case {
    const char* value;
    std::vector<std::string> drives;
  };
  // The value is split at colons and empty pieces are dropped: "/tmp/a::/tmp/b c:" has four pieces
  // and gives two drives. A variable that is set but empty means no drives, not the real ones.
  const Case cases[] = {
      {"", {}},
      {"/tmp/a", {"/tmp/a"}},
      {"/tmp/a::/tmp/b c:", {"/tmp/a", "/tmp/b c"}},
  };
  for (const Case& c : cases) {
    const qst::test::ScopedEnv drives(kFixedDrivesVariable, c.value);
    EXPECT_EQ(FixedDriveRoots(), c.drives) << c.value;
  }
}

}  // namespace
}  // namespace qst::plat
