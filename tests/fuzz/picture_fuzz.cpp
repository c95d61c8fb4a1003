// The picture decoder on any bytes, with a small pixel cap: a picture it takes is a PNG or a JPEG of a positive
// size within the cap, with width x height x 4 bytes of pixels, which a second decode with a larger cap gives alike
// (the same pixels each time: nothing comes from memory the decoder never set); anything else leaves every output
// cleared. The thumbnail of a picture it took is 96 wide, as tall as the picture's aspect says within its bound,
// fully opaque, and (for a picture at least 96 wide, so that every thumbnail pixel is a mean of some of its pixels)
// no colour outside the picture's own range; pixels fewer than the sizes say give none.
#include <algorithm>

#include "fuzz/fuzz_target.h"
#include "support/picture_builder.h"
#include "update/art_thumbnail.h"
#include "update/picture_decoder.h"

namespace qst::fuzz {
namespace {

constexpr std::uint64_t kCap = 1u << 20;

std::vector<unsigned char> Gradient(int width, int height) {
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>((i * 7 + i / 97) % 251);
  return pixels;
}

void CheckThumbnail(const std::vector<unsigned char>& pixels, int width, int height) {
  std::vector<unsigned char> out = {1, 2, 3};
  int out_width = -1, out_height = -1;
  MakeArtThumbnail(pixels, width, height, out, out_width, out_height);
  const std::uint64_t aspect = static_cast<std::uint64_t>(height) * kArtThumbnailWidth / width;
  QST_FUZZ_CHECK(out_width == kArtThumbnailWidth);
  QST_FUZZ_CHECK(out_height == static_cast<int>(std::clamp<std::uint64_t>(aspect, 1, kArtThumbnailMaxHeight)));
  QST_FUZZ_CHECK(out.size() == static_cast<std::size_t>(out_width) * out_height * 4);
  unsigned char low[4] = {255, 255, 255, 255}, high[4] = {0, 0, 0, 0};
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    low[i % 4] = std::min(low[i % 4], pixels[i]);
    high[i % 4] = std::max(high[i % 4], pixels[i]);
  }
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (i % 4 == 3) {
      QST_FUZZ_CHECK(out[i] == 255);
    } else if (width >= kArtThumbnailWidth) {
      // Float sums may land a hair below the lowest value before they are cut to a byte.
      QST_FUZZ_CHECK(out[i] + 1 >= low[i % 4] && out[i] <= high[i % 4]);
    }
  }

  // Fewer pixels than the sizes say: nothing.
  MakeArtThumbnail(pixels, width + 1, height, out, out_width, out_height);
  QST_FUZZ_CHECK(out.empty() && out_width == 0 && out_height == 0);
}

}  // namespace

std::vector<std::string> Seeds() {
  const std::string png = test::PngBytes(200, 50, Gradient(200, 50));
  return {
      png,
      png.substr(0, png.size() / 2),
      test::PngBytes(1, 1, test::SolidPixels(1, 1, 0x12345678)),
      test::PngBytes(10, 1, test::SolidPixels(10, 1, 0xFFFFFF00)),
      test::PngBytes(1, 300, Gradient(1, 300)),
      test::PngBytes(96, 31, test::SolidPixels(96, 31, 0x80402010)),
      test::JpegBytes(120, 40, Gradient(120, 40)),
      test::JpegBytes(8, 8, test::SolidPixels(8, 8, 0xFF0000FF)),
      test::PngClaimingSize(2000, 2000),
      test::PngClaimingSize(1, 0x7FFFFFFF),
      test::BmpBytes(4, 4, test::SolidPixels(4, 4, 0x00FF00FF)),
  };
}

void CheckInput(std::string_view input) {
  int width = -1, height = -1;
  std::vector<unsigned char> pixels = {9, 9, 9};
  if (!DecodeImageRgba(input, width, height, pixels, kCap)) {
    QST_FUZZ_CHECK(width == 0 && height == 0 && pixels.empty());
    return;
  }
  QST_FUZZ_CHECK(input.substr(0, 8) == "\x89PNG\r\n\x1A\n" || input.substr(0, 3) == "\xFF\xD8\xFF");
  QST_FUZZ_CHECK(width > 0 && height > 0);
  QST_FUZZ_CHECK(static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) <= kCap);
  QST_FUZZ_CHECK(pixels.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);

  int wide_width = 0, wide_height = 0;
  std::vector<unsigned char> wide_pixels;
  QST_FUZZ_CHECK(DecodeImageRgba(input, wide_width, wide_height, wide_pixels));
  QST_FUZZ_CHECK(wide_width == width && wide_height == height && wide_pixels == pixels);

  CheckThumbnail(pixels, width, height);
}

}  // namespace qst::fuzz
