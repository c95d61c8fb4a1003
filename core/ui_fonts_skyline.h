#pragma once
// stb_rect_pack's skyline packer, bottom-left heuristic, as the font atlas uses it, with the same results and a
// quicker search: stbrp_pack_rects looks for each rectangle's lowest place by reading, for every step of the
// skyline, all the steps the rectangle would cover; here a step that cannot beat the best place so far is not
// read, and the search ends at a place as low as the lowest step. Tens of thousands of glyphs go through it at
// every start.

#include <stb_rect_pack.h>

#include <vector>

namespace qst::hub {

class Skyline {
 public:
  // The skyline `context` holds now (after stbrp_pack_rects calls on it, say). Usable() is false for a context
  // whose heuristic is not bottom-left; pack with stbrp_pack_rects then.
  explicit Skyline(const stbrp_context& context);

  bool Usable() const { return usable_; }

  // Places `rects` as stbrp_pack_rects(&context, rects, count) would on the same skyline: sorted by height, then
  // width, both descending, ties in their order; each at the left end of its lowest place; x, y and was_packed
  // set as it sets them. Returns whether all were placed.
  bool Pack(stbrp_rect* rects, int count);

 private:
  struct Step {
    int x;
    int y;
  };
  bool PackOne(int width, int height, int* x, int* y);

  std::vector<Step> steps_;  // left to right; the last one is the sentinel at x = width
  int width_ = 0;
  int height_ = 0;
  int align_ = 1;
  int free_nodes_ = 0;
  bool usable_ = false;
};

}  // namespace qst::hub
