/*
 * Has the kernel copy between two open streams, through a function pointer that tests can swap;
 * the pointer is atomic, so a swap may meet a running copy.
 */
#include "platform/copy_range.h"

#include <unistd.h>

#include <atomic>

namespace qst::plat {
namespace {

std::int64_t SystemCopyRange(int in_fd, int out_fd, std::size_t length) {
  return ::copy_file_range(in_fd, nullptr, out_fd, nullptr, length, 0);
}

std::atomic<CopyRangeFunction> g_copy_range{&SystemCopyRange};

}  // namespace

std::int64_t CopyFileRange(std::FILE* in, std::FILE* out, std::size_t length) {
  if (!in || !out || length == 0) return 0;
  // The kernel writes at the descriptor's offset, which bytes still buffered in the stream have
  // not reached yet.
  if (std::fflush(out) != 0) return -1;
  return g_copy_range.load()(::fileno(in), ::fileno(out), length);
}

void SetCopyRangeForTesting(CopyRangeFunction copy) { g_copy_range.store(copy ? copy : &SystemCopyRange); }

}  // namespace qst::plat
