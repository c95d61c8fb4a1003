#pragma once
// Numbers stored in outside formats, read from their bytes in either byte order. The caller has checked that the
// bytes are there.
#include <cstdint>

namespace qst {

inline std::uint16_t Big16(const unsigned char* at) { return static_cast<std::uint16_t>(at[0] << 8 | at[1]); }
inline std::uint32_t Big24(const unsigned char* at) {
  return static_cast<std::uint32_t>(at[0]) << 16 | static_cast<std::uint32_t>(at[1]) << 8 | at[2];
}
inline std::uint32_t Big32(const unsigned char* at) {
  return static_cast<std::uint32_t>(at[0]) << 24 | Big24(at + 1);
}

inline std::uint16_t Little16(const unsigned char* at) { return static_cast<std::uint16_t>(at[0] | at[1] << 8); }
inline std::uint32_t Little24(const unsigned char* at) {
  return at[0] | static_cast<std::uint32_t>(at[1]) << 8 | static_cast<std::uint32_t>(at[2]) << 16;
}
inline std::uint32_t Little32(const unsigned char* at) {
  return Little24(at) | static_cast<std::uint32_t>(at[3]) << 24;
}

}  // namespace qst
