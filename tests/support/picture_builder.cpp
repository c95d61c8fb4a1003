/*
 * Encodes RGBA pixels as PNG, JPEG or BMP in memory, and assembles by hand a small PNG whose
 * header states a size of the caller's choice. The encoders share one callback that collects their
 * output in a string. The hand-made file is put together from chunks instead, so no pixels are
 * needed for it.
 */
#include "support/picture_builder.h"

#include <stb_image_write.h>

namespace qst::test {
namespace {

// The encoder may hand over a picture in several pieces, so each one goes behind those before it.
void Append(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

void AppendBigEndian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

std::uint32_t Crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    // `0u - (crc & 1u)` is all ones when the low bit is set and zero otherwise, so the polynomial
    // is applied without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void AppendChunk(std::string& png, const std::string& type, const std::string& data) {
  // The length counts the data alone, while the checksum covers type and data: IHDR states 13 but
  // is checked over 17 bytes.
  AppendBigEndian(png, static_cast<std::uint32_t>(data.size()));
  const std::string body = type + data;
  png += body;
  AppendBigEndian(png, Crc32(body));
}

}  // namespace

std::vector<unsigned char> SolidPixels(int width, int height, std::uint32_t rgba) {
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    // Red is the top byte: 0x11223344 becomes 11 22 33 44 in memory.
    for (int c = 0; c < 4; ++c) pixels[i + c] = static_cast<unsigned char>(rgba >> (24 - 8 * c));
  }
  return pixels;
}

std::string PngBytes(int width, int height, const std::vector<unsigned char>& rgba) {
  std::string out;
  return stbi_write_png_to_func(Append, &out, width, height, 4, rgba.data(), width * 4) ? out : "";
}

std::string JpegBytes(int width, int height, const std::vector<unsigned char>& rgba) {
  std::string out;
  return stbi_write_jpg_to_func(Append, &out, width, height, 4, rgba.data(), 95) ? out : "";
}

std::string BmpBytes(int width, int height, const std::vector<unsigned char>& rgba) {
  std::string out;
  return stbi_write_bmp_to_func(Append, &out, width, height, 4, rgba.data()) ? out : "";
}

std::string PngClaimingSize(std::uint32_t width, std::uint32_t height) {
  std::string png = "\x89PNG\r\n\x1A\n";
  std::string header;
  AppendBigEndian(header, width);
  AppendBigEndian(header, height);
  header += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA, no interlace
  AppendChunk(png, "IHDR", header);
  AppendChunk(png, "IDAT", std::string("\x78\x9C\x03\x00\x00\x00\x00\x01", 8));
  AppendChunk(png, "IEND", "");
  return png;
}

}  // namespace qst::test
