#pragma once
// Starting the disk write of what a file was just given, so that a long copy does not pile up unwritten
// memory that the final flush (or the system's throttling) then pays for all at once.
#include <cstdint>
#include <cstdio>

namespace qst::plat {

// Hands the bytes [offset, offset + length) of `file` to the disk without waiting for them. Best effort:
// nothing happens where the system cannot do it.
void StartWriteBack(std::FILE* file, std::int64_t offset, std::int64_t length);

}  // namespace qst::plat
