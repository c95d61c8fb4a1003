#pragma once
// Opening a file for reading only when it is a regular file, so that a FIFO or a device in its place can
// never block the thread that opens it.
#include <cstdio>
#include <string>

namespace qst::plat {

// Opens `path` for binary reading (never inherited by child processes). Null when it cannot be opened or is
// anything but a regular file (after following links).
std::FILE* OpenRegularFileForReading(const std::string& path);

}  // namespace qst::plat
