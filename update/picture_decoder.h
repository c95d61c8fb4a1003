#pragma once
// The one picture decoder: PNG and JPEG bytes to 8-bit RGBA pixels, for the built-in picture, the game art, the
// projects' pictures and the achievement icons.
#include <cstdint>
#include <string_view>
#include <vector>

namespace qst {

// Larger pictures are refused before any pixel is decoded: no picture of ours needs more, and a small file can
// claim a size whose pixels would not fit in memory.
inline constexpr std::uint64_t kMaxPicturePixels = 64ull * 1000 * 1000;

// Decodes a PNG or JPEG picture into `pixels`: width x height x 4 bytes, rows top to bottom. False, with the
// outputs cleared, for bytes that are neither, cannot be decoded (a JPEG that uses a table it never defines
// among them: see JpegDefinesItsTables) or hold more than `max_pixels` pixels.
bool DecodeImageRgba(std::string_view bytes, int& width, int& height, std::vector<unsigned char>& pixels,
                     std::uint64_t max_pixels = kMaxPicturePixels);

}  // namespace qst
