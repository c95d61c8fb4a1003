#pragma once
// The buffer a big read goes into. A block of 128 KiB or more from the general allocator is mapped on its own and
// handed out 16 bytes past the start of a page; a read into such an address runs at a fraction of the speed of
// one into a page's start, because the system then copies every page of the file across two pages of ours. Every
// read loop that moves 128 KiB or more at a time reads into one of these.
#include <cstddef>

namespace qst::plat {

class PageBuffer {
 public:
  // `size` bytes starting at a page boundary (the contents undefined). Throws std::bad_alloc when there is not
  // that much memory, as a std::vector of the same size would.
  explicit PageBuffer(std::size_t size);
  ~PageBuffer();
  PageBuffer(const PageBuffer&) = delete;
  PageBuffer& operator=(const PageBuffer&) = delete;

  char* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
};

// The system's page size in bytes.
std::size_t PageBytes();

}  // namespace qst::plat
