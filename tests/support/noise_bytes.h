#pragma once
// Deterministic bytes by position, for fixture files too large to hold in memory: the bytes of a range are the
// same however the range is split, so a builder can write a file in pieces and a test can check any part of it.
#include <cstddef>
#include <cstdint>
#include <string>

namespace qst::test {

void FillNoise(std::uint32_t seed, std::uint64_t offset, char* out, std::size_t count);
std::string NoiseBytes(std::uint32_t seed, std::uint64_t offset, std::size_t count);

}  // namespace qst::test
