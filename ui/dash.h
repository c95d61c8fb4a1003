#pragma once
// The dash: the launcher's own widget layer, drawn straight onto the toolkit's draw lists inside one borderless
// full-screen window per frame. This header holds the frame around every screen: the frame context, the start and
// end of a frame, the page transition, hit tests and the dash's sounds. The drawing helpers, focus rings and
// notices have headers of their own, included here so that a screen needs only this one.
//
// Layout units: every screen is laid out for a 1280 x 720 design; one unit is `scale` pixels. Lengths, radii,
// thicknesses and font sizes given to the helpers are in units; positions are in pixels. Interface thread only.

#include <imgui.h>

#include "core/ui_fonts.h"
#include "ui/dash_draw.h"
#include "ui/dash_focus.h"
#include "ui/dash_toast.h"

namespace qst::hub::dash {

struct DashContext {
  ImVec2 min{0.0f, 0.0f};   // top-left of the dash, moved right while a new page slides in
  ImVec2 size{0.0f, 0.0f};  // the main viewport's size
  ImVec2 max{0.0f, 0.0f};   // min + size, moved with min
  float scale = 1.0f;       // pixels per layout unit
  ImDrawList* draw_list = nullptr;  // where every helper draws: the dash window, or the foreground while the dialog draws
  ImFont* font = nullptr;
  ImFont* font_semibold = nullptr;
  ImFont* font_bold = nullptr;
};

DashContext& GetDashContext();

// The layout unit for a viewport size: the 1280 x 720 design fitted into it.
float DashScaleFor(ImVec2 viewport_size);

// Begins the frame: opens the "##dash" window, fills the context, reads the navigation input and shows or hides
// the mouse cursor with the controller.
void BeginDash(const UiFonts& fonts);
// Ends the frame: page fade, notice, achievement pop-up, the modal dialog, end of the window.
void DrawOverlays();
// A new View: the next pages slide and fade in.
void StartPageTransition();
// The time of the last View change (-10 before the first, so nothing slides or fades at start).
double PageTime();

// 1 - (1 - t)^3 with t = clamp((now - start) / duration, 0, 1).
float EaseOutCubic(double start, double duration);
// Moves a weight (how much a tile is grown or a picture shown) towards its target by min(dt x rate, 1) of the
// distance, dt being the frame time (at most 0.1 s); without `ease` (few frames are drawn, as in a screenshot run)
// it is set to the target at once.
void EaseWeight(float& weight, float target, float rate, bool ease);
// The colour (components 0..1) with its alpha multiplied by the factor.
ImU32 ColorWithAlpha(const ImVec4& colour, float factor);
// The integer part of f * 255, within 0..255: how fractions become alphas.
int AlphaOf(float f);

// Hit tests; all false while the modal dialog is open.
bool IsHovered(ImVec2 min, ImVec2 max);  // the mouse is inside the rectangle, clipped to the current clip
bool IsClicked(ImVec2 min, ImVec2 max);  // hovered and the left button went down this frame; plays "activate"
bool MouseMoved();                       // the mouse moved this frame

// The same tests without the dialog's gate, for the dialog itself.
bool MouseInRect(ImVec2 min, ImVec2 max);
bool MouseMovedRaw();

// Plays an interface sound (ids of app/sounds.h). One id sounds at most once per frame: a click and a key that
// do the same thing in one frame are heard once.
void PlayDashSound(int id, float volume = 1.0f);
// Where the dash's sounds go; null restores the interface sound device. Tests listen here.
using DashSoundFn = void (*)(int id, float volume);
void SetDashSoundPlayer(DashSoundFn play);

// At most one activation per frame: a widget about to act on a click or an A press asks first, so that a click
// and an A press in the same frame act once.
bool ClaimActivation();

// Forgets every dash global (page time, notices, rings, navigation, dialog, cursor style). For a new toolkit
// context, and for tests.
void ResetDashState();

}  // namespace qst::hub::dash
