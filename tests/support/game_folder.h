#pragma once
// Game folders and releases for install and update tests: trees of files written from a table, their file
// lists made with sha256sum and stat, and a whole-folder fingerprint made with find and sha256sum, so that
// "nothing changed" is judged by tools independent of the code under test.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace qst::test {

using FileTable = std::vector<std::pair<std::string, std::string>>;  // relative path, bytes

// Writes every file of the table under `root`, creating folders.
void WriteTree(const std::string& root, const FileTable& files);

// Every folder, link and file under `root` with the file's mode and sha256sum, sorted: equal fingerprints
// mean byte-identical trees (empty folders and modes included).
std::string FolderFingerprint(const std::string& root);

// A file list ("version <v>" and "<sha256> <size> <path>" lines) of the named files under `root`, with the
// digests from sha256sum and the sizes from stat.
std::string FileListFor(const std::string& root, const std::vector<std::string>& paths, const std::string& version);

// True when every "<sha256> <size> <path>" line of `list` matches the file under `root` (sha256sum -c).
bool TreeMatchesList(const std::string& root, const std::string& list);

// A small tmpfs mounted at `path` (created when missing) for as long as the object lives, so that a test can
// fill a disk. Mounting needs root; Mounted() is false when it was impossible.
class ScopedTmpfs {
 public:
  ScopedTmpfs(const std::string& path, std::size_t bytes);
  ~ScopedTmpfs();
  ScopedTmpfs(const ScopedTmpfs&) = delete;
  ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;
  bool Mounted() const { return mounted_; }

 private:
  std::string path_;
  bool mounted_ = false;
};

// Paths under `root` whose name ends in ".new", ".old" or ".undo".
std::vector<std::string> SideFiles(const std::string& root);

}  // namespace qst::test
