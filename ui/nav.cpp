#include "ui/nav.h"

#include "core/sounds.h"
#include "ui/dash.h"
#include "ui/input_snapshot.h"
#include "ui/modal.h"

namespace qst::hub::dash {
namespace {

NavInput g_nav;

// Four key cells per action, the controller's first; 0 is an empty cell.
constexpr int kNavKeys[kNavActionCount][4] = {
    {Key_GamepadDpadUp, Key_GamepadLStickUp, Key_UpArrow, 0},
    {Key_GamepadDpadDown, Key_GamepadLStickDown, Key_DownArrow, 0},
    {Key_GamepadDpadLeft, Key_GamepadLStickLeft, Key_LeftArrow, 0},
    {Key_GamepadDpadRight, Key_GamepadLStickRight, Key_RightArrow, 0},
    {Key_GamepadFaceDown, Key_Enter, Key_KeypadEnter, Key_Space},
    {Key_GamepadFaceRight, Key_Escape, Key_Backspace, 0},
    {Key_GamepadFaceLeft, Key_Delete, 0, 0},
    {Key_GamepadFaceUp, Key_Tab, 0, 0},
    {Key_GamepadL1, Key_Q, Key_PageUp, 0},
    {Key_GamepadR1, Key_E, Key_PageDown, 0},
    {Key_GamepadStart, 0, 0, 0},
};

bool AnyPressed(int first, int last) {
  for (int k = first; k <= last; ++k)
    if (IsKeyPressed(static_cast<Key>(k), false)) return true;
  return false;
}

}  // namespace

NavInput& GetNavInput() { return g_nav; }

const int* NavKeys(NavAction action) { return kNavKeys[action]; }

bool NavRepeats(NavAction action) { return action <= NavRight; }

void ReadNavInput() {
  // 1. The first value: whether a controller is attached when the dash starts.
  if (!g_nav.initialised) {
    g_nav.controller_active = OpenControllerCount() > 0;
    g_nav.initialised = true;
  }

  // 2. The device in use: in one frame the keyboard wins over the controller, the mouse over both.
  if (AnyPressed(kFirstGamepadKey, kLastGamepadKey)) g_nav.controller_active = true;
  if (AnyPressed(kFirstKeyboardKey, kLastKeyboardKey)) g_nav.controller_active = false;
  const ImVec2 d = MouseDelta();
  if (d.x * d.x + d.y * d.y > 4.0f || IsMouseClicked(0)) g_nav.controller_active = false;

  // 3. Actions: injected presses and keys; only the directions repeat while held.
  const bool modal = IsModalOpen();
  for (int a = 0; a < kNavActionCount; ++a) {
    bool pressed = g_nav.injected[a];
    g_nav.injected[a] = false;
    const bool repeat = NavRepeats(static_cast<NavAction>(a));
    for (int key : kNavKeys[a])
      if (key != 0 && IsKeyPressed(static_cast<Key>(key), repeat)) pressed = true;
    g_nav.pressed[a] = pressed;
    g_nav.available[a] = pressed && !modal;
  }

  // 4. One sound for the frame, by priority; it follows `pressed`, so the dialog and injected presses sound too.
  const bool* p = g_nav.pressed;
  if (p[NavA])
    PlayDashSound(kSoundActivate, 1.0f);
  else if (p[NavB])
    PlayDashSound(kSoundBack, 1.0f);
  else if (p[NavUp] || p[NavDown] || p[NavLeft] || p[NavRight] || p[NavLB] || p[NavRB])
    PlayDashSound(kSoundMove, 1.0f);
}

bool NavPressed(NavAction action) { return action >= 0 && action < kNavActionCount && g_nav.available[action]; }

void ConsumeNav(NavAction action) {
  if (action >= 0 && action < kNavActionCount) g_nav.available[action] = false;
}

void PressNav(int action) {
  if (action >= 0 && action < kNavActionCount) g_nav.injected[action] = true;
}

}  // namespace qst::hub::dash
