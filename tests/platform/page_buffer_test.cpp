#include "platform/page_buffer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace qst::plat {
namespace {

TEST(PageBufferTest, StartsAtAPageWhateverItsSize) {
  EXPECT_EQ(PageBytes(), static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)));
  // The sizes the general allocator hands out 16 bytes past a page among them.
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{4096}, std::size_t{128} << 10,
                           std::size_t{1} << 20, (std::size_t{8} << 20) + 3}) {
    PageBuffer buffer(size);
    EXPECT_EQ(buffer.size(), size);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.data()) % PageBytes(), 0u) << size;
    if (size > 0) {
      std::memset(buffer.data(), 0x5A, size);
      EXPECT_EQ(buffer.data()[size - 1], 0x5A);
    }
  }
}

}  // namespace
}  // namespace qst::plat
