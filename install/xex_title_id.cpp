/*
 * Walks the header table of an executable's first bytes to the execution-information entry and
 * follows its offset to the title id, checking every position against the byte count before
 * reading there.
 */
#include "install/xex_title_id.h"

#include <algorithm>
#include <cstring>

#include "install/byte_order.h"

namespace qst {
namespace {

constexpr std::size_t kHeaderCountAt = 20;
constexpr std::size_t kHeadersAt = 24;
constexpr std::size_t kHeaderBytes = 8;
constexpr std::uint32_t kExecutionInfoKey = 0x00040006;
constexpr std::uint64_t kTitleIdInBlock = 12;

}  // namespace

std::uint32_t XexHeaderTitleId(const unsigned char* bytes, std::size_t count) {
  count = std::min(count, kXexTitleIdBytes);
  if (count < kHeadersAt || std::memcmp(bytes, "XEX2", 4) != 0) return 0;
  const std::uint64_t headers = Big32(bytes + kHeaderCountAt);
  for (std::uint64_t i = 0; i < headers; ++i) {
    const std::uint64_t at = kHeadersAt + kHeaderBytes * i;
    // Also bounds the loop when the stored header count is huge.
    if (count < at + kHeaderBytes) return 0;
    if (Big32(bytes + at) != kExecutionInfoKey) continue;
    const std::uint64_t block = Big32(bytes + at + 4);
    // Summed in 64 bits, so an offset near 0xFFFFFFFF cannot wrap; with 0x4000 bytes, the last
    // block accepted starts at 0x3FF0.
    if (block + kTitleIdInBlock + 4 <= count) return Big32(bytes + block + kTitleIdInBlock);
  }
  return 0;
}

}  // namespace qst
