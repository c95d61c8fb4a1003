#pragma once
// Test fixtures on the real file system: a private folder removed with everything in it at the end.
#include <cstdint>
#include <string>
#include <vector>

namespace qst::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + relative
  std::string operator/(const std::string& relative) const;

 private:
  std::string path_;
};

// Writes `bytes` to `path`, creating the parent folders. Aborts the test program when it cannot.
void WriteFile(const std::string& path, const std::string& bytes);
// The whole file, or "" when it cannot be read; `ok` tells the two apart.
std::string ReadFile(const std::string& path, bool* ok = nullptr);
bool Exists(const std::string& path);
// Every regular file below `root`, as sorted relative paths.
std::vector<std::string> ListFiles(const std::string& root);
// Runs a shell command line of the test's own (never with outside input) and returns its exit status.
int RunShell(const std::string& command);
// Runs a shell command line and returns what it printed on standard output.
std::string RunShellOutput(const std::string& command, int* status = nullptr);
// The lines of a tool's output, each without its LF; a last line without LF still counts.
std::vector<std::string> OutputLines(const std::string& text);
// `text` in single quotes for a shell command line, with embedded quotes escaped.
std::string ShellQuoted(const std::string& text);
// Bytes from lower-case hex digits (the form python helpers print values in).
std::string FromHex(const std::string& hex);
// Deterministic pseudo-random bytes.
std::string RandomBytes(std::size_t count, std::uint32_t seed);

}  // namespace qst::test
