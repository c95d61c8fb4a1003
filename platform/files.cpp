#include "platform/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace qst::plat {
namespace {

std::atomic<FileSyncFunction> g_sync{&::fsync};

// Flushes a file or folder to the disk. False only when the system says the data did not get there: one that
// cannot be opened is left to the rename to judge, and some file systems cannot sync folders (EINVAL).
bool SyncPath(const std::string& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return true;
  bool ok = g_sync.load()(fd) == 0 || errno == EINVAL;
  ::close(fd);
  return ok;
}

std::string ParentFolder(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

bool AtomicReplace(const std::string& from, const std::string& to) {
  if (from.empty() || to.empty()) return false;
  // The new content must be on the disk before the name points at it, or a crash could leave an empty file. A
  // write the disk refused (often seen only now, at the flush) must never take the place of a good file.
  if (!SyncPath(from, O_RDONLY)) return false;
  if (::rename(from.c_str(), to.c_str()) != 0) return false;
  // Make the rename itself durable.
  SyncPath(ParentFolder(to), O_RDONLY | O_DIRECTORY);
  return true;
}

void SetFileSyncForTesting(FileSyncFunction sync) { g_sync.store(sync ? sync : &::fsync); }

std::FILE* OpenFile(const std::string& path, const char* mode) {
  if (path.empty() || !mode) return nullptr;
  std::string m(mode);
  if (m.find('e') == std::string::npos) m += 'e';  // close-on-exec: children never inherit our files
  return std::fopen(path.c_str(), m.c_str());
}

}  // namespace qst::plat
