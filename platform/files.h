#pragma once
// File operations that differ between operating systems. Paths are UTF-8 with '/' separators.
#include <cstdio>
#include <string>

namespace qst::plat {

// Replaces `to` by `from` in one step that survives a crash: the file's data reaches the disk before the rename,
// and the rename itself before the call returns. Fails, leaving `to` as it was, when `from` is missing, when the
// system reports that `from`'s data did not reach the disk, or when the rename is refused.
bool AtomicReplace(const std::string& from, const std::string& to);

// How AtomicReplace flushes a file (fsync by default). Tests stage a disk that fails the flush; nullptr
// restores the real one. Not for use outside tests.
using FileSyncFunction = int (*)(int fd);
void SetFileSyncForTesting(FileSyncFunction sync);

// Opens a file with a C stdio mode ("rb", "wb", ...); the handle is never inherited by child processes.
std::FILE* OpenFile(const std::string& path, const char* mode);

}  // namespace qst::plat
