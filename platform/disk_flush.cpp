#include "platform/disk_flush.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace qst::plat {
namespace {

std::atomic<FlushFunction> g_file_system_flush{&::syncfs};
std::atomic<FlushFunction> g_folder_flush{&::fsync};

}  // namespace

FileSystemFlush::~FileSystemFlush() {
  for (const Watched& watched : watched_) ::close(watched.fd);
}

bool FileSystemFlush::Watch(const std::string& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode)) {
    errno = ENOTDIR;
    return false;
  }
  const auto device = static_cast<unsigned long long>(st.st_dev);
  for (const Watched& watched : watched_) {
    if (watched.device == device) return true;
  }
  // The descriptor is opened before the writes it must answer for: syncfs reports a refused write that happened
  // on its file system since the descriptor was opened, and only those.
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  watched_.push_back({fd, device});
  return true;
}

bool FileSystemFlush::Flush() {
  for (const Watched& watched : watched_) {
    if (g_file_system_flush.load()(watched.fd) != 0) return false;
  }
  return true;
}

void FlushFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  g_folder_flush.load()(fd);
  ::close(fd);
}

void SetDiskFlushForTesting(FlushFunction file_system, FlushFunction folder) {
  g_file_system_flush.store(file_system ? file_system : &::syncfs);
  g_folder_flush.store(folder ? folder : &::fsync);
}

}  // namespace qst::plat
