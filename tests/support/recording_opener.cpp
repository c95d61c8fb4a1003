/*
 * Has the shell open targets through a small script and reads back what that script was given.
 * Each run appends its first argument to a file in this object's folder, and AwaitOpened polls the
 * file until enough lines have come.
 */
#include "support/recording_opener.h"

#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "platform/shell.h"

namespace qst::test {

RecordingOpener::RecordingOpener() {
  const std::string script = dir_ / "opener";
  // One short write per target, so lines of openers running at once never mix.
  WriteFile(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> " + ShellQuoted(dir_ / "opened") + "\n");
  ::chmod(script.c_str(), 0755);
  plat::SetShellOpenProgram(script);
}

RecordingOpener::~RecordingOpener() { plat::SetShellOpenProgram(""); }

std::vector<std::string> RecordingOpener::AwaitOpened(std::size_t count) const {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::vector<std::string> lines;
  for (;;) {
    lines.clear();
    std::string text = ReadFile(dir_ / "opened");
    std::size_t start = 0;
    // A last line without its line break is left for a later round, so a half-written target is
    // not returned.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      lines.push_back(text.substr(start, end - start));
    }
    if (lines.size() >= count || std::chrono::steady_clock::now() > deadline) return lines;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace qst::test
