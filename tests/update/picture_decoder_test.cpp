#include "update/picture_decoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/picture_builder.h"

namespace qst {
namespace {

using test::BmpBytes;
using test::JpegBytes;
using test::PngBytes;
using test::PngClaimingSize;
using test::SolidPixels;

// An encoded JPEG with its DQT segments (before the first scan) left out.
std::string JpegWithoutQuantizationTables() {
  const std::string jpeg = JpegBytes(16, 8, SolidPixels(16, 8, 0x2080C0FF));
  std::string out = jpeg.substr(0, 2);
  std::size_t i = 2;
  while (i + 4 <= jpeg.size()) {
    const auto marker = static_cast<unsigned char>(jpeg[i + 1]);
    const std::size_t length = static_cast<std::size_t>(static_cast<unsigned char>(jpeg[i + 2])) * 256 +
                               static_cast<unsigned char>(jpeg[i + 3]);
    if (marker == 0xDA) break;
    if (marker != 0xDB) out += jpeg.substr(i, 2 + length);
    i += 2 + length;
  }
  return out + jpeg.substr(i);
}

TEST(DecodeImageRgba, PngComesOutAsItWentIn) {
  // Rows top to bottom, each pixel's four bytes in RGBA order, alpha kept.
  std::vector<unsigned char> pixels(3 * 2 * 4);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 9 + 1);
  int width = 0, height = 0;
  std::vector<unsigned char> out;
  ASSERT_TRUE(DecodeImageRgba(PngBytes(3, 2, pixels), width, height, out));
  EXPECT_EQ(width, 3);
  EXPECT_EQ(height, 2);
  EXPECT_EQ(out, pixels);
}

TEST(DecodeImageRgba, JpegComesOutOpaqueAndCloseToItsColour) {
  int width = 0, height = 0;
  std::vector<unsigned char> out;
  ASSERT_TRUE(DecodeImageRgba(JpegBytes(16, 8, SolidPixels(16, 8, 0x2080C0FF)), width, height, out));
  ASSERT_EQ(width, 16);
  ASSERT_EQ(height, 8);
  ASSERT_EQ(out.size(), 16u * 8u * 4u);
  const int expected[4] = {0x20, 0x80, 0xC0, 0xFF};
  for (std::size_t i = 0; i < out.size(); ++i) EXPECT_LE(std::abs(out[i] - expected[i % 4]), 4) << i;
}

TEST(DecodeImageRgba, RefusesWhatIsNoPictureOfOurs) {
  const std::string png = PngBytes(4, 4, SolidPixels(4, 4, 0xFFFFFFFF));
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"text", "hello, not a picture"},
      {"bmp, which the decoder library could read", BmpBytes(4, 4, SolidPixels(4, 4, 0xFFFFFFFF))},
      {"a png cut short", png.substr(0, png.size() / 2)},
      {"a png signature alone", png.substr(0, 8)},
      {"a jpeg signature alone", "\xFF\xD8\xFF"},
      // Its tables would come from memory the decoder never set: the pixels differed from one decode to the next.
      {"a jpeg without its quantization tables", JpegWithoutQuantizationTables()},
      {"zero width", PngClaimingSize(0, 10)},
      // 100 megapixels claimed by a file of a few dozen bytes: refused before anything is allocated for them.
      {"over 64 megapixels", PngClaimingSize(10000, 10000)},
      {"over the format's own limit", PngClaimingSize(0x7FFFFFFF, 0x7FFFFFFF)},
  };
  for (const Case& c : cases) {
    int width = -1, height = -1;
    std::vector<unsigned char> out(7, 1);
    EXPECT_FALSE(DecodeImageRgba(c.bytes, width, height, out)) << c.name;
    EXPECT_EQ(width, 0) << c.name;
    EXPECT_EQ(height, 0) << c.name;
    EXPECT_TRUE(out.empty()) << c.name;
  }
}

TEST(DecodeImageRgba, TheCallerCanAskForLess) {
  const std::string png = PngBytes(64, 64, SolidPixels(64, 64, 0x102030FF));
  int width = 0, height = 0;
  std::vector<unsigned char> out;
  EXPECT_TRUE(DecodeImageRgba(png, width, height, out, 64 * 64));
  EXPECT_FALSE(DecodeImageRgba(png, width, height, out, 64 * 64 - 1));
}

}  // namespace
}  // namespace qst
