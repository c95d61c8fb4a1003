#pragma once
// Lower-case hexadecimal text of raw bytes: digests, ids and anything else shown or compared as hex.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qst {

// Appends two lower-case hex digits per byte to `out`.
inline void AppendHexLower(std::string& out, const void* data, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  std::size_t start = out.size();
  out.resize(start + size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    out[start + 2 * i] = kDigits[bytes[i] >> 4];
    out[start + 2 * i + 1] = kDigits[bytes[i] & 0x0f];
  }
}

inline std::string HexLower(const void* data, std::size_t size) {
  std::string out;
  AppendHexLower(out, data, size);
  return out;
}

inline std::string HexLower(std::string_view bytes) { return HexLower(bytes.data(), bytes.size()); }

}  // namespace qst
