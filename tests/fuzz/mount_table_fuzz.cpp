// The mount-table reader on any text (the input is two tables split by a NUL byte): every root it keeps is an
// absolute path outside the system's virtual folders and comes once, and the roots of two tables one after the
// other are those of the first, then the new ones of the second: no line changes how another is read.
#include "fuzz/fuzz_target.h"
#include "platform/known_folders.h"
#include "support/temp_dir.h"

namespace qst::fuzz {
namespace {

bool IsUnder(const std::string& path, const std::string& folder) {
  return path == folder || path.rfind(folder + "/", 0) == 0;
}

void CheckRoots(const std::vector<std::string>& roots) {
  for (std::size_t i = 0; i < roots.size(); ++i) {
    QST_FUZZ_CHECK(!roots[i].empty() && roots[i][0] == '/');
    for (const char* system : {"/proc", "/sys", "/dev", "/run"}) QST_FUZZ_CHECK(!IsUnder(roots[i], system));
    for (std::size_t j = 0; j < i; ++j) QST_FUZZ_CHECK(roots[i] != roots[j]);
  }
}

}  // namespace

std::vector<std::string> Seeds() {
  const std::string machine = test::ReadFile("/proc/self/mounts");
  const std::string sample =
      "/dev/nvme0n1p2 / ext4 rw,relatime 0 0\n"
      "proc /proc proc rw,nosuid,nodev,noexec,relatime 0 0\n"
      "/dev/sda1 /media/user/My\\040Disk vfat rw,relatime 0 0\n"
      "/dev/loop3 /snap/core/1 squashfs ro 0 0\n"
      "server:/export /mnt/nfs nfs4 rw 0 0\n"
      "/dev/fuse /mnt/ntfs fuseblk rw 0 0\n"
      "tmpfs /run/user/1000 tmpfs rw 0 0\n"
      "/dev/sdb1 /media/user/My\\040Disk ext4 rw 0 0\n";
  return {JoinFields({machine, sample}), JoinFields({sample, "/dev/sdc1 /data\\134\\012x btrfs rw 0 0"})};
}

void CheckInput(std::string_view input) {
  const std::vector<std::string_view> tables = SplitFields(input, 2);
  const std::string first(tables[0]);
  const std::string second(tables[1]);
  const std::vector<std::string> first_roots = plat::ParseMountTable(first);
  const std::vector<std::string> second_roots = plat::ParseMountTable(second);
  const std::vector<std::string> both = plat::ParseMountTable(first + "\n" + second);
  CheckRoots(first_roots);
  CheckRoots(second_roots);
  CheckRoots(both);

  std::vector<std::string> expected = first_roots;
  for (const std::string& root : second_roots) {
    bool seen = false;
    for (const std::string& earlier : expected) seen = seen || earlier == root;
    if (!seen) expected.push_back(root);
  }
  QST_FUZZ_CHECK(both == expected);
}

}  // namespace qst::fuzz
