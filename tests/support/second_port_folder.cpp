/*
 * Keeps tests that use the second port's folder apart by holding an exclusive flock on a file in
 * the base folder. The folder is removed once the lock call returns and again before the lock
 * goes.
 */
#include "support/second_port_folder.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "core/install_layout.h"
#include "update/projects.h"

namespace qst::test {
namespace {

void RemoveSecondPort() {
  std::error_code ignored;
  std::filesystem::remove_all(hub::Projects::GorlathDir(), ignored);
}

}  // namespace

SecondPortFolderLock::SecondPortFolderLock() {
  const std::string path = hub::BaseDir() + "/second-port-tests.lock";
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ >= 0) {
    // A signal can interrupt the wait with EINTR; the wait then starts again.
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  RemoveSecondPort();
}

SecondPortFolderLock::~SecondPortFolderLock() {
  // The removal comes before the close: after the close the next test may already be filling the
  // folder.
  RemoveSecondPort();
  if (fd_ >= 0) ::close(fd_);  // closing lets the lock go
}

}  // namespace qst::test
