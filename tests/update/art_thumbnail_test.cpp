#include "update/art_thumbnail.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/picture_builder.h"

namespace qst {
namespace {

using test::SolidPixels;

TEST(MakeArtThumbnail, SizeFollowsThePicturesAspectWithinBounds) {
  struct Case {
    int width, height;
    int out_width, out_height;
  };
  const Case cases[] = {
      {1920, 620, 96, 31},
      {10, 1, 96, 9},
      {96, 96, 96, 96},
      {4000, 1, 96, 1},     // never less than one row
      {1, 100000, 96, 960}, // a tall strip stops at the bound instead of asking for millions of rows
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> out;
    int w = 0, h = 0;
    MakeArtThumbnail(SolidPixels(c.width, c.height, 0x808080FF), c.width, c.height, out, w, h);
    EXPECT_EQ(w, c.out_width) << c.width << "x" << c.height;
    EXPECT_EQ(h, c.out_height) << c.width << "x" << c.height;
    EXPECT_EQ(out.size(), static_cast<std::size_t>(w) * h * 4) << c.width << "x" << c.height;
  }
}

TEST(MakeArtThumbnail, OneColourStaysThatColourAndBecomesOpaque) {
  std::vector<unsigned char> out;
  int w = 0, h = 0;
  MakeArtThumbnail(SolidPixels(300, 100, 0x0A78FA1E), 300, 100, out, w, h);  // alpha 30
  ASSERT_EQ(w, 96);
  ASSERT_EQ(h, 32);
  for (std::size_t i = 0; i < out.size(); i += 4) {
    ASSERT_EQ(out[i], 0x0A) << i;
    ASSERT_EQ(out[i + 1], 0x78) << i;
    ASSERT_EQ(out[i + 2], 0xFA) << i;
    ASSERT_EQ(out[i + 3], 255) << i;
  }
}

TEST(MakeArtThumbnail, ThreeSeparateFiveWideBlurPasses) {
  // One white column in a black 96 x 96 picture maps to one column of the thumbnail; three passes of a 5 x 5 box
  // spread it over 13 columns with weights 1, 3, 6, 10, 15, 18, 19, 18, ... out of 125 (the ways three steps of
  // -2..2 add up to each distance). Fewer or wider passes, or a pass that read its own output, give others.
  std::vector<unsigned char> src = SolidPixels(96, 96, 0x000000FF);
  for (int y = 0; y < 96; ++y) {
    for (int k = 0; k < 3; ++k) src[(static_cast<std::size_t>(y) * 96 + 48) * 4 + k] = 255;
  }
  std::vector<unsigned char> out;
  int w = 0, h = 0;
  MakeArtThumbnail(src, 96, 96, out, w, h);
  ASSERT_EQ(w, 96);
  ASSERT_EQ(h, 96);
  const int weights[] = {19, 18, 15, 10, 6, 3, 1, 0};
  for (int y : {0, 50, 95}) {
    for (int d = -7; d <= 7; ++d) {
      const int expected = 255 * weights[d < 0 ? -d : d] / 125;
      const unsigned char* p = &out[(static_cast<std::size_t>(y) * 96 + 48 + d) * 4];
      EXPECT_EQ(p[0], expected) << "row " << y << " offset " << d;
      EXPECT_EQ(p[1], expected) << "row " << y << " offset " << d;
      EXPECT_EQ(p[3], 255);
    }
  }
}

TEST(MakeArtThumbnail, PixelsShortOfTheSizeGiveNothing) {
  struct Case {
    int width, height;
    std::size_t bytes;
  };
  const Case cases[] = {{10, 10, 10 * 10 * 4 - 1}, {-1, 10, 400}, {10, -1, 400}};
  for (const Case& c : cases) {
    std::vector<unsigned char> out(5, 1);
    int w = 7, h = 7;
    MakeArtThumbnail(std::vector<unsigned char>(c.bytes, 9), c.width, c.height, out, w, h);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
  }
}

}  // namespace
}  // namespace qst
