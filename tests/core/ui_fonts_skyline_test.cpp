/*
 * Checks that Skyline, started from an stb_rect_pack context, gives rectangles the same places as
 * stbrp_pack_rects. Two contexts are set up alike and take the same first batch through stb; then
 * one goes on with stb while Skyline continues from the other, batch by batch on equal input. A
 * context with another heuristic must be refused through Usable.
 */
#include "core/ui_fonts_skyline.h"

#include <gtest/gtest.h>
#include <stb_truetype.h>

#include <cstdint>
#include <vector>

namespace qst::hub {
namespace {

// Rectangles of glyph-like sizes from a fixed xorshift sequence: many equal heights and widths, so that the
// order of ties matters, and some empty ones.
std::vector<stbrp_rect> Rects(int count, int max_w, int max_h, std::uint32_t seed) {
  std::vector<stbrp_rect> rects(static_cast<size_t>(count));
  for (stbrp_rect& r : rects) {
    // Xorshift never leaves zero, so the seed passed in must not be zero.
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    // The remainder runs from 0 to max_w, so empty rectangles can occur; the height uses higher
    // bits so that it does not simply follow the width.
    r.w = static_cast<int>(seed % static_cast<std::uint32_t>(max_w + 1));
    r.h = static_cast<int>((seed >> 12) % static_cast<std::uint32_t>(max_h + 1));
  }
  return rects;
}

TEST(SkylineTest, PlacesEveryRectangleWhereStbRectPackDoes) {
  struct Case {
    const char* name;
    int width, height, padding;
    int batches, count, max_w, max_h;
  };
  // The short atlas cannot hold even one batch: 200 rectangles averaging about 30 by 30 need some
  // 180000 pixels and it has 51200, so failed placements are compared too.
  const Case cases[] = {
      {"glyph batches on a wide atlas", 2048, 32 * 1024, 1, 12, 400, 40, 60},
      {"large glyphs on a narrow atlas", 512, 32 * 1024, 1, 4, 300, 120, 90},
      {"a short atlas that fills up", 256, 200, 1, 3, 200, 60, 60},
      {"no padding", 1024, 32 * 1024, 0, 5, 500, 25, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stbtt_pack_context a = {}, b = {};
    ASSERT_TRUE(stbtt_PackBegin(&a, nullptr, c.width, c.height, 0, c.padding, nullptr));
    ASSERT_TRUE(stbtt_PackBegin(&b, nullptr, c.width, c.height, 0, c.padding, nullptr));
    // A first batch through stb on both, as the atlas's own shapes go, then the rest one batch at a time.
    std::vector<stbrp_rect> first = Rects(3, 120, 30, 7);
    std::vector<stbrp_rect> first_b = first;
    stbrp_pack_rects(static_cast<stbrp_context*>(a.pack_info), first.data(), 3);
    stbrp_pack_rects(static_cast<stbrp_context*>(b.pack_info), first_b.data(), 3);
    Skyline skyline(*static_cast<const stbrp_context*>(b.pack_info));
    ASSERT_TRUE(skyline.Usable());
    for (int batch = 0; batch < c.batches; ++batch) {
      std::vector<stbrp_rect> want = Rects(c.count, c.max_w, c.max_h, 1234u + static_cast<std::uint32_t>(batch));
      std::vector<stbrp_rect> got = want;
      const int all_want = stbrp_pack_rects(static_cast<stbrp_context*>(a.pack_info), want.data(), c.count);
      const bool all_got = skyline.Pack(got.data(), c.count);
      EXPECT_EQ(all_got, all_want != 0) << batch;
      // stb sorts by height inside a call but hands the rectangles back in input order, so index i
      // is the same rectangle in both.
      for (int i = 0; i < c.count; ++i) {
        ASSERT_EQ(got[i].x, want[i].x) << batch << "/" << i;
        ASSERT_EQ(got[i].y, want[i].y) << batch << "/" << i;
        ASSERT_EQ(got[i].was_packed != 0, want[i].was_packed != 0) << batch << "/" << i;
      }
    }
    stbtt_PackEnd(&a);
    stbtt_PackEnd(&b);
  }
}

TEST(SkylineTest, AnotherHeuristicIsLeftToStb) {
  stbtt_pack_context spc = {};
  ASSERT_TRUE(stbtt_PackBegin(&spc, nullptr, 512, 512, 0, 1, nullptr));
  // stbtt_PackBegin selects the default heuristic, so the change has to follow it.
  stbrp_setup_heuristic(static_cast<stbrp_context*>(spc.pack_info), STBRP_HEURISTIC_Skyline_BF_sortHeight);
  EXPECT_FALSE(Skyline(*static_cast<const stbrp_context*>(spc.pack_info)).Usable());
  stbtt_PackEnd(&spc);
}

}  // namespace
}  // namespace qst::hub
