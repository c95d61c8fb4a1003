#include "core/ui_fonts_skyline.h"

#include <algorithm>
#include <numeric>

namespace qst::hub {
namespace {

constexpr int kNotPacked = 0x7fffffff;  // STBRP__MAXVAL

}  // namespace

Skyline::Skyline(const stbrp_context& context)
    : width_(context.width), height_(context.height), align_(std::max(1, context.align)) {
  usable_ = context.heuristic == STBRP_HEURISTIC_Skyline_BL_sortHeight;
  for (const stbrp_node* node = context.active_head; node != nullptr; node = node->next)
    steps_.push_back(Step{node->x, node->y});
  for (const stbrp_node* node = context.free_head; node != nullptr; node = node->next) ++free_nodes_;
  usable_ = usable_ && !steps_.empty();
}

bool Skyline::PackOne(int width, int height, int* out_x, int* out_y) {
  width = width + align_ - 1;
  width -= width % align_;
  if (width > width_ || height > height_) return false;

  // The lowest place whose left end is a step, the leftmost of equals: for step i, the highest of the steps from
  // i up to the first that starts at or past its x + width. A step at or above the best height so far cannot
  // start a better place, a window stops being read once it reaches that height, and no place is lower than
  // the lowest step.
  int lowest = 1 << 30;
  for (const Step& step : steps_) lowest = std::min(lowest, std::max(0, step.y));
  int best = -1;
  int best_y = 1 << 30;
  for (size_t i = 0; steps_[i].x + width <= width_; ++i) {
    if (std::max(0, steps_[i].y) >= best_y) continue;
    const int right = steps_[i].x + width;
    int y = 0;
    for (size_t j = i; steps_[j].x < right && y < best_y; ++j) y = std::max(y, steps_[j].y);
    if (y < best_y) {
      best_y = y;
      best = static_cast<int>(i);
      if (best_y <= lowest) break;
    }
  }
  if (best < 0 || best_y + height > height_ || free_nodes_ == 0) return false;

  // The new step replaces the steps it covers; the first one it only partly covers starts at its right end.
  const int x = steps_[best].x;
  const int right = x + width;
  size_t cur = static_cast<size_t>(best);
  while (cur + 1 < steps_.size() && steps_[cur + 1].x <= right) ++cur;
  free_nodes_ += static_cast<int>(cur - static_cast<size_t>(best)) - 1;
  if (steps_[cur].x < right) steps_[cur].x = right;
  steps_.erase(steps_.begin() + best, steps_.begin() + static_cast<std::ptrdiff_t>(cur));
  steps_.insert(steps_.begin() + best, Step{x, best_y + height});
  *out_x = x;
  *out_y = best_y;
  return true;
}

bool Skyline::Pack(stbrp_rect* rects, int count) {
  std::vector<int> order(static_cast<size_t>(count));
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [rects](int a, int b) {
    if (rects[a].h != rects[b].h) return rects[a].h > rects[b].h;
    return rects[a].w > rects[b].w;
  });
  bool all = true;
  for (int index : order) {
    stbrp_rect& r = rects[index];
    if (r.w == 0 || r.h == 0) {
      r.x = r.y = 0;  // an empty rectangle needs no space
    } else if (!PackOne(r.w, r.h, &r.x, &r.y)) {
      r.x = r.y = kNotPacked;
    }
    r.was_packed = !(r.x == kNotPacked && r.y == kNotPacked);
    all = all && r.was_packed;
  }
  return all;
}

}  // namespace qst::hub
