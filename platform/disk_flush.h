#pragma once
// Putting many written files on the disk together instead of one by one: their data with one flush of each file
// system they were written to, their names with one flush of each folder that holds them. A flush costs the same
// for one file as for thousands, so a batch of small files pays it once.
#include <string>
#include <vector>

namespace qst::plat {

// The file systems that hold a set of folders, each watched for refused writes from the moment its first folder
// is added. One owner; it keeps a descriptor open per file system until it is destroyed.
class FileSystemFlush {
 public:
  FileSystemFlush() = default;
  ~FileSystemFlush();
  FileSystemFlush(const FileSystemFlush&) = delete;
  FileSystemFlush& operator=(const FileSystemFlush&) = delete;

  // Covers the file system holding the existing folder `folder`: what is written there from now on reaches the
  // disk by Flush. False, with errno set, when the folder cannot be looked at.
  bool Watch(const std::string& folder);

  // Puts everything written to the watched file systems on the disk. False, with errno set, when the system says
  // a write made there since it was watched did not get to the disk (it may be another program's: the caller
  // cannot tell, and must not count on its own data then).
  bool Flush();

 private:
  struct Watched {
    int fd = -1;
    unsigned long long device = 0;
  };
  std::vector<Watched> watched_;
};

// Makes the names in `folder` (added, moved or removed) durable. Best effort, like the folder flush of
// AtomicReplace: a folder that cannot be opened, or a file system that cannot flush folders, is left as it is.
void FlushFolder(const std::string& folder);

// How the two flushes are done (syncfs of a descriptor in the file system, fsync of a folder's descriptor by
// default). Tests stage a disk that refuses a flush, or count the flushes; nullptr restores the real one. Not
// for use outside tests.
using FlushFunction = int (*)(int fd);
void SetDiskFlushForTesting(FlushFunction file_system, FlushFunction folder);

}  // namespace qst::plat
