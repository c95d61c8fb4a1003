#pragma once
// SHA-256 (FIPS 180-4). Digests are always handed out as 64 lower-case hex digits.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace qst {

// The running digest: feed bytes with Update in any pieces, then Finish once.
class Sha256 {
 public:
  Sha256();
  void Update(const void* data, std::size_t size);
  // Pads, closes the digest and returns it as hex. The object must not be fed afterwards.
  std::string Finish();

 private:
  std::uint32_t state_[8];
  std::uint8_t block_[64];
  std::size_t fill_ = 0;     // bytes waiting in block_
  std::uint64_t total_ = 0;  // bytes fed in all
};

std::string Sha256OfBytes(const void* data, std::size_t size);

// Digest of a regular file, read in 1 MiB pieces. Empty when the file cannot be opened or a read fails,
// so that it never equals a listed digest.
std::string Sha256OfFile(const std::string& path);
std::string Sha256OfFile(const std::filesystem::path& path);
inline std::string Sha256OfFile(const char* path) { return Sha256OfFile(std::string(path)); }

// True when blocks go through the CPU's own SHA instructions.
bool Sha256UsesCpuInstructions();
// Tests use this to run the portable code on a CPU that has the instructions; false restores the choice.
void ForcePortableSha256ForTesting(bool portable);

}  // namespace qst
