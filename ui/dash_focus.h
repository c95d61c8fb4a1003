#pragma once
// Animated focus rings. A ring has no identity: the n-th ring drawn in a frame on a layer takes slot
// (n + 8 x layer) mod 16 and glides from where that slot's ring stood in the previous frame. Screens draw on
// layer 0, the modal dialog on layer 1.

#include <imgui.h>

namespace qst::hub::dash {

struct FocusRingSlot {
  ImVec2 min{0.0f, 0.0f};  // the ring's current, animated rectangle (pixels)
  ImVec2 max{0.0f, 0.0f};
  int last_frame = -10;    // toolkit frame count when the slot was last drawn
};

constexpr int kFocusRingSlots = 16;

struct FocusRings {
  FocusRingSlot slots[kFocusRingSlots];
  int counter = 0;  // rings drawn so far this frame on the layer
  int layer = 0;
};

FocusRings& GetFocusRings();

// The animated frame around a rectangle (pixels); corner radius in layout units.
void DrawFocusRing(ImVec2 min, ImVec2 max, float corner_radius);
// Back to the screens' layer with the counter the dialog saved.
void RestoreFocusRings(int saved_counter);
// Starts the dialog's layer and returns the counter to restore afterwards.
int BeginFocusRingLayer();
// BeginDash: the first ring of the frame takes the first slot again.
void ResetFocusRingCounter();

}  // namespace qst::hub::dash
