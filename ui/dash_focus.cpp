#include "ui/dash_focus.h"

#include <algorithm>
#include <cmath>

#include "ui/dash.h"

namespace qst::hub::dash {
namespace {

FocusRings g_rings;

// A ring stands still instead of gliding this long after a page change, so it never flies across from the
// previous page.
constexpr double kJumpAfterPageChange = 0.05;
constexpr float kGlideRate = 20.0f;  // fraction of the remaining distance per second

float Toward(float from, float to, float k) { return from + (to - from) * k; }

}  // namespace

FocusRings& GetFocusRings() { return g_rings; }

void DrawFocusRing(ImVec2 min, ImVec2 max, float corner_radius) {
  const DashContext& c = GetDashContext();
  const float s = c.scale;
  const double now = ImGui::GetTime();
  const int frame = ImGui::GetFrameCount();

  // 1. The slot of the n-th ring of this layer.
  FocusRingSlot& slot = g_rings.slots[(g_rings.counter + 8 * g_rings.layer) % kFocusRingSlots];
  g_rings.counter += 1;

  // 2. Jump when the slot was not drawn last frame or the page just changed; glide otherwise.
  if (slot.last_frame < frame - 1 || now - PageTime() < kJumpAfterPageChange) {
    slot.min = min;
    slot.max = max;
  } else {
    const float k = std::min(ImGui::GetIO().DeltaTime * kGlideRate, 1.0f);
    slot.min = ImVec2(Toward(slot.min.x, min.x, k), Toward(slot.min.y, min.y, k));
    slot.max = ImVec2(Toward(slot.max.x, max.x, k), Toward(slot.max.y, max.y, k));
  }
  slot.last_frame = frame;

  // 3. A slow pulse between 0.82 and 1.
  const float a = (std::sin(static_cast<float>(now) * 3.2f) * 0.5f + 0.5f) * 0.18f + 0.82f;

  // 4-5. Soft glow, then the frame.
  const float g = 7.0f * s, f = 4.0f * s;
  c.draw_list->AddRect(ImVec2(slot.min.x - g, slot.min.y - g), ImVec2(slot.max.x + g, slot.max.y + g),
                       IM_COL32(255, 255, 255, AlphaOf(a * 0.12f)), (corner_radius + 7.0f) * s,
                       ImDrawFlags_RoundCornersAll, 3.0f * s);
  c.draw_list->AddRect(ImVec2(slot.min.x - f, slot.min.y - f), ImVec2(slot.max.x + f, slot.max.y + f),
                       IM_COL32(255, 255, 255, AlphaOf(a)), (corner_radius + 4.0f) * s, ImDrawFlags_RoundCornersAll,
                       3.0f * s);
}

void RestoreFocusRings(int saved_counter) {
  g_rings.counter = saved_counter;
  g_rings.layer = 0;
}

int BeginFocusRingLayer() {
  const int saved = g_rings.counter;
  g_rings.layer = 1;
  g_rings.counter = 0;
  return saved;
}

void ResetFocusRingCounter() { g_rings.counter = 0; }

}  // namespace qst::hub::dash
