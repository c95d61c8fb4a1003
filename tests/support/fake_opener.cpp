/*
 * Installs a script as the opener program for the object's lifetime and polls for the file that
 * the script leaves. The script renames its finished output into place, so the wait ends on the
 * complete text and never on a partly written one.
 */
#include "support/fake_opener.h"

#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "platform/shell.h"

namespace qst::test {

FakeOpener::FakeOpener() {
  WriteFile(dir_ / "opener", "#!/bin/sh\nprintf '%s' \"$1\" > \"" + (dir_ / "opened.tmp") + "\"\nmv \"" +
                                 (dir_ / "opened.tmp") + "\" \"" + (dir_ / "opened") + "\"\n");
  ::chmod((dir_ / "opener").c_str(), 0755);
  plat::SetShellOpenProgram(dir_ / "opener");
}

FakeOpener::~FakeOpener() { plat::SetShellOpenProgram(""); }

std::string FakeOpener::Opened() {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!Exists(dir_ / "opened") && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  return ReadFile(dir_ / "opened");
}

}  // namespace qst::test
