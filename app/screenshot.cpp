#include "app/screenshot.h"

#include <cstdint>
#include <cstdio>

#include "core/file_helpers.h"

namespace qst::hub {
namespace {

constexpr std::uint32_t kHeaderSize = 54;
constexpr std::uint32_t kInfoHeaderSize = 40;

void Put16(unsigned char* at, std::uint16_t v) {
  at[0] = static_cast<unsigned char>(v);
  at[1] = static_cast<unsigned char>(v >> 8);
}

void Put32(unsigned char* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(v >> (8 * i));
}

}  // namespace

bool WriteBmpScreenshot(const std::string& path, int width, int height, const std::vector<unsigned char>& rgba) {
  if (width <= 0 || height <= 0) return false;
  const std::uint64_t stride = (static_cast<std::uint64_t>(width) * 3 + 3) / 4 * 4;
  const std::uint64_t image_size = stride * static_cast<std::uint64_t>(height);
  const std::uint64_t source_size = static_cast<std::uint64_t>(width) * height * 4;
  // The header's sizes are 32-bit, and every pixel must come from the buffer.
  if (kHeaderSize + image_size > UINT32_MAX || rgba.size() < source_size) return false;

  unsigned char header[kHeaderSize] = {};
  header[0] = 'B';
  header[1] = 'M';
  Put32(header + 2, static_cast<std::uint32_t>(kHeaderSize + image_size));
  Put32(header + 10, kHeaderSize);
  Put32(header + 14, kInfoHeaderSize);
  Put32(header + 18, static_cast<std::uint32_t>(width));
  Put32(header + 22, static_cast<std::uint32_t>(height));  // positive: bottom row first
  Put16(header + 26, 1);
  Put16(header + 28, 24);
  Put32(header + 34, static_cast<std::uint32_t>(image_size));

  std::FILE* file = OpenUtf8File(path, "wb");
  if (file == nullptr) return false;
  bool ok = std::fwrite(header, 1, kHeaderSize, file) == kHeaderSize;
  std::vector<unsigned char> row(stride, 0);
  for (int y = 0; ok && y < height; ++y) {
    const unsigned char* source = rgba.data() + static_cast<std::size_t>(y) * width * 4;
    for (int x = 0; x < width; ++x) {
      row[x * 3 + 0] = source[x * 4 + 2];
      row[x * 3 + 1] = source[x * 4 + 1];
      row[x * 3 + 2] = source[x * 4 + 0];
    }
    ok = std::fwrite(row.data(), 1, row.size(), file) == row.size();
  }
  if (std::fclose(file) != 0) ok = false;
  return ok;
}

}  // namespace qst::hub
