/*
 * Draws the two icon masks from geometry instead of loading pictures. Each shape is a yes-or-no
 * test for a point in a 64 x 64 space with y pointing down; Rasterise samples that test and turns
 * the share of hits into alpha. The accessors do this once per icon and keep the result.
 */
#include "app/icon_masks.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qst::hub {
namespace {

using Mask = std::array<unsigned char, kIconMaskSize * kIconMaskSize>;
constexpr int kSubsamples = 4;  // per axis, for smooth edges

bool InCircle(float x, float y, float cx, float cy, float r) {
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

bool InRoundedRect(float x, float y, float x0, float y0, float x1, float y1, float r) {
  // qx and qy measure how far the point lies outside the rectangle shrunk by r. Both are above
  // zero only near a corner, so only there does the radius cut anything off.
  const float qx = std::max({x0 + r - x, 0.0f, x - (x1 - r)});
  const float qy = std::max({y0 + r - y, 0.0f, y - (y1 - r)});
  return x >= x0 && x <= x1 && y >= y0 && y <= y1 && qx * qx + qy * qy <= r * r;
}

// Inside the triangle a, b, c (either winding).
bool InTriangle(float x, float y, float ax, float ay, float bx, float by, float cx, float cy) {
  // The sign tells on which side of the line p-q the point lies. Mixed signs mean outside; a zero,
  // on an edge, counts as inside.
  auto side = [&](float px, float py, float qx, float qy) { return (qx - px) * (y - py) - (qy - py) * (x - px); };
  const float d1 = side(ax, ay, bx, by);
  const float d2 = side(bx, by, cx, cy);
  const float d3 = side(cx, cy, ax, ay);
  return !((d1 < 0 || d2 < 0 || d3 < 0) && (d1 > 0 || d2 > 0 || d3 > 0));
}

// Within `half_width` of the segment a-b.
bool NearSegment(float x, float y, float ax, float ay, float bx, float by, float half_width) {
  const float dx = bx - ax;
  const float dy = by - ay;
  // Clamping t to the segment gives it round ends. The points a and b must differ, or this divides
  // by zero.
  const float t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
  const float ex = x - (ax + t * dx);
  const float ey = y - (ay + t * dy);
  return ex * ex + ey * ey <= half_width * half_width;
}

template <typename Shape>
Mask Rasterise(Shape inside) {
  Mask mask{};
  for (int y = 0; y < kIconMaskSize; ++y) {
    for (int x = 0; x < kIconMaskSize; ++x) {
      int hits = 0;
      for (int sy = 0; sy < kSubsamples; ++sy) {
        for (int sx = 0; sx < kSubsamples; ++sx) {
          const float px = x + (sx + 0.5f) / kSubsamples;
          const float py = y + (sy + 0.5f) / kSubsamples;
          if (inside(px, py)) ++hits;
        }
      }
      // Of 16 samples, 0 hits give 0, 8 give 127 and 16 give 255.
      mask[y * kIconMaskSize + x] = static_cast<unsigned char>(hits * 255 / (kSubsamples * kSubsamples));
    }
  }
  return mask;
}

bool CommunityShape(float x, float y) {
  const bool body = InRoundedRect(x, y, 5.0f, 9.0f, 59.0f, 47.0f, 13.0f);
  // The tail starts at y 42, above the body's lower edge at 47, so the two join without a gap.
  const bool tail = InTriangle(x, y, 15.0f, 42.0f, 30.0f, 42.0f, 12.0f, 58.0f);
  const bool dot = InCircle(x, y, 19.0f, 28.0f, 4.5f) || InCircle(x, y, 32.0f, 28.0f, 4.5f) ||
                   InCircle(x, y, 45.0f, 28.0f, 4.5f);
  return (body || tail) && !dot;
}

bool SteamShape(float x, float y) {
  if (!InCircle(x, y, 32.0f, 32.0f, 30.0f)) return false;
  // Cut-outs: a large ring at the upper right, a small one at the lower left and the arm between them.
  const bool big_ring = InCircle(x, y, 41.0f, 23.0f, 12.0f) && !InCircle(x, y, 41.0f, 23.0f, 8.0f);
  const bool small_ring = InCircle(x, y, 19.0f, 44.0f, 8.0f) && !InCircle(x, y, 19.0f, 44.0f, 4.5f);
  // The arm's ends lie within the two rings' bands. Leaving out the inner circles keeps it from
  // cutting into the solid centres.
  const bool arm = NearSegment(x, y, 33.0f, 31.0f, 23.0f, 40.0f, 3.0f) && !InCircle(x, y, 19.0f, 44.0f, 4.5f) &&
                   !InCircle(x, y, 41.0f, 23.0f, 8.0f);
  return !(big_ring || small_ring || arm);
}

}  // namespace

const unsigned char* CommunityIconMask() {
  // Built on the first call and kept until the program ends; callers must not free the pointer.
  static const Mask mask = Rasterise(CommunityShape);
  return mask.data();
}

const unsigned char* SteamIconMask() {
  static const Mask mask = Rasterise(SteamShape);
  return mask.data();
}

}  // namespace qst::hub
