/*
 * Builds file trees for tests and judges them with shell tools. A list made from a tree holds one
 * line per file with digest, size and path, and the matching check parses those lines again,
 * comparing sizes with stat and digests with sha256sum. Every path put into a command is quoted
 * first, so spaces in names survive.
 */
#include "support/game_folder.h"

#include <sstream>

#include "support/temp_dir.h"

namespace qst::test {

void WriteTree(const std::string& root, const FileTable& files) {
  for (const auto& [path, bytes] : files) WriteFile(root + "/" + path, bytes);
}

std::string FolderFingerprint(const std::string& root) {
  const std::string q = ShellQuoted(root);
  // Changing into the root first keeps its name out of the output, so copies in two places compare
  // equal. Sorting in the C locale removes the effect of directory order and language settings.
  // With -r, xargs does not start sha256sum when there are no files.
  return RunShellOutput("cd " + q +
                        " && { find . -mindepth 1 -type d -printf 'dir %p\\n';"
                        " find . -type l -printf 'link %p -> %l\\n';"
                        " find . -type f -printf 'mode %m %p\\n';"
                        " find . -type f -print0 | xargs -0r sha256sum; } | LC_ALL=C sort");
}

std::string FileListFor(const std::string& root, const std::vector<std::string>& paths, const std::string& version) {
  std::string list = "# made by the test\nversion " + version + "\n";
  for (const std::string& path : paths) {
    const std::string file = ShellQuoted(root + "/" + path);
    std::string digest = RunShellOutput("sha256sum " + file + " | cut -c1-64");
    std::string size = RunShellOutput("stat -c %s " + file);
    while (!digest.empty() && digest.back() == '\n') digest.pop_back();
    while (!size.empty() && size.back() == '\n') size.pop_back();
    list += digest + " " + size + " " + path + "\n";
  }
  return list;
}

bool TreeMatchesList(const std::string& root, const std::string& list) {
  // sha256sum -c reads "<digest>  <name>"; the size field is checked with stat beside it.
  std::istringstream lines(list);
  std::string line;
  std::string sums;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#' || line.rfind("version ", 0) == 0) continue;
    // Only the first two spaces separate fields: "ab12 5 data/a b.txt" gives the digest "ab12",
    // the size "5" and the path "data/a b.txt".
    std::size_t first = line.find(' ');
    std::size_t second = line.find(' ', first + 1);
    const std::string path = line.substr(second + 1);
    const std::string size = line.substr(first + 1, second - first - 1);
    std::string actual = RunShellOutput("stat -c %s " + ShellQuoted(root + "/" + path) + " 2>/dev/null");
    while (!actual.empty() && actual.back() == '\n') actual.pop_back();
    // A missing file yields no stat output, which differs from its listed size, so it fails here
    // too.
    if (actual != size) return false;
    sums += line.substr(0, first) + "  " + path + "\n";
  }
  // The sums file is written beside the root, not inside it, so checking a tree does not add a
  // file to it.
  WriteFile(root + ".sums", sums);
  int status = RunShell("cd " + ShellQuoted(root) + " && sha256sum --quiet -c " + ShellQuoted(root + ".sums") + " >/dev/null 2>&1");
  RunShell("rm -f " + ShellQuoted(root + ".sums"));
  return status == 0;
}

ScopedTmpfs::ScopedTmpfs(const std::string& path, std::size_t bytes) : path_(path) {
  RunShell("mkdir -p " + ShellQuoted(path));
  // A failed mount is remembered, not reported as an error, and the destructor then skips umount.
  mounted_ = RunShell("mount -t tmpfs -o size=" + std::to_string(bytes) + " tmpfs " + ShellQuoted(path) +
                      " 2>/dev/null") == 0;
}

ScopedTmpfs::~ScopedTmpfs() {
  if (mounted_) RunShell("umount " + ShellQuoted(path_));
}

std::vector<std::string> SideFiles(const std::string& root) {
  std::string out = RunShellOutput("cd " + ShellQuoted(root) +
                                   " && find . \\( -name '*.new' -o -name '*.old' -o -name '*.undo' \\) | LC_ALL=C sort");
  std::vector<std::string> paths;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) paths.push_back(line);
  return paths;
}

}  // namespace qst::test
