/*
 * Fills a buffer with a repeatable byte stream in which the value at a position depends on the
 * seed and that position alone.
 */
#include "support/noise_bytes.h"

namespace qst::test {
namespace {

// splitmix64: every 8-byte word of the stream comes from its own index alone.
std::uint64_t Word(std::uint32_t seed, std::uint64_t index) {
  std::uint64_t z = (static_cast<std::uint64_t>(seed) << 40 ^ index) + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

void FillNoise(std::uint32_t seed, std::uint64_t offset, char* out, std::size_t count) {
  std::size_t i = 0;
  while (i < count) {
    const std::uint64_t at = offset + i;
    // A range may begin inside a word: offset 13 takes word 1 and shifts it right by 40 bits, so
    // its byte 5 comes first.
    std::uint64_t word = Word(seed, at / 8) >> (8 * (at % 8));
    for (std::uint64_t k = at % 8; k < 8 && i < count; ++k, ++i) {
      out[i] = static_cast<char>(word & 0xFF);
      word >>= 8;
    }
  }
}

std::string NoiseBytes(std::uint32_t seed, std::uint64_t offset, std::size_t count) {
  std::string out(count, '\0');
  FillNoise(seed, offset, out.data(), count);
  return out;
}

}  // namespace qst::test
