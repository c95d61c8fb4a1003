#include "update/picture_decoder.h"

#include <stb_image.h>

#include <climits>

#include "update/jpeg_tables.h"

namespace qst {
namespace {

constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1A\n";
constexpr std::string_view kJpegSignature = "\xFF\xD8\xFF";

// stb_image reads many more formats; only the two that pictures of ours come in are let through to it.
bool IsPngOrJpeg(std::string_view bytes) {
  return bytes.substr(0, kPngSignature.size()) == kPngSignature ||
         bytes.substr(0, kJpegSignature.size()) == kJpegSignature;
}

}  // namespace

bool DecodeImageRgba(std::string_view bytes, int& width, int& height, std::vector<unsigned char>& pixels,
                     std::uint64_t max_pixels) {
  width = 0;
  height = 0;
  pixels.clear();
  if (!IsPngOrJpeg(bytes) || bytes.size() > static_cast<std::size_t>(INT_MAX)) return false;
  // A damaged JPEG could otherwise decode to pixels of memory the decoder never set.
  if (bytes.substr(0, kJpegSignature.size()) == kJpegSignature && !JpegDefinesItsTables(bytes)) return false;
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int length = static_cast<int>(bytes.size());

  // The size in the header decides before the decoder allocates anything for the pixels.
  int w = 0, h = 0, channels = 0;
  if (!stbi_info_from_memory(data, length, &w, &h, &channels) || w <= 0 || h <= 0) return false;
  if (static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) > max_pixels) return false;

  stbi_uc* decoded = stbi_load_from_memory(data, length, &w, &h, &channels, 4);
  if (decoded == nullptr) return false;
  // The decoder reads the size again; only what the check above let through is kept.
  const std::uint64_t count = static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h);
  if (w <= 0 || h <= 0 || count > max_pixels) {
    stbi_image_free(decoded);
    return false;
  }
  try {
    pixels.assign(decoded, decoded + count * 4);
  } catch (...) {
    stbi_image_free(decoded);
    pixels.clear();
    return false;
  }
  stbi_image_free(decoded);
  width = w;
  height = h;
  return true;
}

}  // namespace qst
