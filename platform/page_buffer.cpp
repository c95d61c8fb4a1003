/*
 * Allocates page-aligned blocks. The destructor must pass the alignment the constructor used,
 * which holds because PageBytes keeps its first answer for good.
 */
#include "platform/page_buffer.h"

#include <unistd.h>

#include <new>

namespace qst::plat {

std::size_t PageBytes() {
  static const std::size_t bytes = [] {
    const long page = ::sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<std::size_t>(page) : std::size_t{4096};
  }();
  return bytes;
}

PageBuffer::PageBuffer(std::size_t size)
    : data_(static_cast<char*>(::operator new(size == 0 ? 1 : size, std::align_val_t{PageBytes()}))), size_(size) {}

PageBuffer::~PageBuffer() { ::operator delete(data_, std::align_val_t{PageBytes()}); }

}  // namespace qst::plat
