#pragma once
// Navigation input: eleven actions from the keyboard, the game controller and the mouse, read once per frame
// from the input snapshot (ui/input_snapshot.h). Screens read what is still available and may take an action so
// that no later widget of the frame sees it; the command line and the hint bar inject presses for the next frame.

#include <string>
#include <vector>

#include <imgui.h>

#include "ui/dash_draw.h"

namespace qst::hub::dash {

// In this order; the numbers are the command line's --press actions.
enum NavAction : int {
  NavUp = 0,
  NavDown = 1,
  NavLeft = 2,
  NavRight = 3,
  NavA = 4,      // accept
  NavB = 5,      // back
  NavX = 6,      // default, cancel
  NavY = 7,
  NavLB = 8,     // previous
  NavRB = 9,     // next
  NavStart = 10,
};
constexpr int kNavActionCount = 11;

struct NavInput {
  bool pressed[kNavActionCount] = {};    // pressed this frame, by a key or by injection
  bool available[kNavActionCount] = {};  // pressed, no dialog open, and no widget took it yet
  bool injected[kNavActionCount] = {};   // presses for the next frame
  bool controller_active = false;        // the controller is in use: cursor hidden, controller glyphs
  bool initialised = false;              // controller_active has its first value
};

NavInput& GetNavInput();

// Once per frame, from BeginDash.
void ReadNavInput();
// The action is available to this screen.
bool NavPressed(NavAction action);
// Takes the action: no later widget of the frame sees it.
void ConsumeNav(NavAction action);
// The action counts as pressed in the next frame (the --press switch and the hint bar).
void PressNav(int action);

// The keys of an action (input snapshot key codes, 0 for an empty cell), the controller's first.
const int* NavKeys(NavAction action);
// Whether a held key repeats the action.
bool NavRepeats(NavAction action);

// One entry of a hint bar.
struct Hint {
  NavAction action;
  std::string label;
};

// Where one hint-bar entry stands (pixels).
struct HintSlot {
  int index = 0;          // into the hints
  Rect area;              // hover and click area
  ImVec2 glyph;           // the entry's glyph
  bool paired_lb = false; // the LB glyph stands before an RB entry
  ImVec2 lb_glyph;
  ImVec2 label;           // top-left of the label
};

// The hint bar's layout, right to left, last entry first; entries with an empty label take no slot.
std::vector<HintSlot> LayoutHintBar(const std::vector<Hint>& hints);
// Draws the bar along the bottom; a clicked entry presses its action in the next frame.
void DrawHintBar(const std::vector<Hint>& hints);

// Glyphs in the style of the device in use; size in layout units.
void DrawButtonGlyph(NavAction action, ImVec2 pos, float size);
float ButtonGlyphWidth(NavAction action, float size);
// A filled disc of diameter size with a letter centred on it.
void DrawLetterGlyph(const char* letter, ImVec2 pos, float size, ImU32 disc, ImU32 ink);
// The keyboard key-cap word of an action ("Enter", "Esc", ...).
const char* NavKeyCapWord(NavAction action);

}  // namespace qst::hub::dash
