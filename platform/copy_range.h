#pragma once
// Copying bytes from one open file to another inside the system, so that they never pass through this
// process's memory (and a file system that can share the blocks of the two files need not copy them at all).
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace qst::plat {

// Copies up to `length` bytes from `in`'s position to `out`'s and moves both on by what was copied. Returns
// that count; 0 or less when nothing was copied: at the end of `in`, or because the system refuses the call
// for these two files (another file system, an old kernel, a sandbox) or failed. The caller then goes on
// through memory from where the two files stand, which also tells a real end or failure by its own reads and
// writes. Nothing may have been read from `in` through its stream before, and whatever `out`'s stream holds
// is written first.
std::int64_t CopyFileRange(std::FILE* in, std::FILE* out, std::size_t length);

// How CopyFileRange asks the system (copy_file_range by default). Tests stage a system that refuses or fails
// the call; nullptr restores the real one. Not for use outside tests.
using CopyRangeFunction = std::int64_t (*)(int in_fd, int out_fd, std::size_t length);
void SetCopyRangeForTesting(CopyRangeFunction copy);

}  // namespace qst::plat
