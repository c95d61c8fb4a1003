#pragma once
// Pictures for tests, encoded by stb_image_write (an encoder apart from the decoder under test): PNG and JPEG of
// any pixels, BMP as a format the launcher does not read, and a PNG header that claims any size at all.
#include <cstdint>
#include <string>
#include <vector>

namespace qst::test {

// width x height pixels of one RGBA colour.
std::vector<unsigned char> SolidPixels(int width, int height, std::uint32_t rgba);

// The encoded file's bytes; "" when the encoder fails.
std::string PngBytes(int width, int height, const std::vector<unsigned char>& rgba);
std::string JpegBytes(int width, int height, const std::vector<unsigned char>& rgba);
std::string BmpBytes(int width, int height, const std::vector<unsigned char>& rgba);

// A PNG signature and a valid IHDR chunk for an 8-bit RGBA picture of that size, followed by one tiny IDAT: what
// a reader sees of a picture too large to hold before it allocates anything.
std::string PngClaimingSize(std::uint32_t width, std::uint32_t height);

}  // namespace qst::test
