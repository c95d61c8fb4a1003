/*
 * Turns SDL events into a per-frame picture of keys, mouse and game controllers that the dash
 * queries. ProcessInputEvent only records into the held and went_down flags and the event_ fields;
 * BeginInputFrame then turns these into press durations, mouse movement and wheel travel, which
 * the query functions read. The order for a frame is therefore all its events, one
 * BeginInputFrame, then the queries. Keyboard, mouse buttons and controllers share one key array,
 * and SetKeyHeld is where a press enters it.
 */
#include "ui/input_snapshot.h"

#include <SDL.h>
#include <imgui_internal.h>

#include <vector>

namespace qst::hub::dash {
namespace {

// The one snapshot behind every function here. It has no lock, so events, frame start and queries
// belong on one thread.
InputSnapshot g_input;

// One opened game controller with the last values SDL reported for it.
struct Controller {
  SDL_JoystickID id = -1;
  // An open SDL handle owned by this entry, closed by CloseController or ShutdownInput. Copies of
  // the struct share it, so only the one in g_controllers may close it.
  SDL_GameController* pad = nullptr;
  bool buttons[SDL_CONTROLLER_BUTTON_MAX] = {};
  Sint16 axes[SDL_CONTROLLER_AXIS_MAX] = {};
};

std::vector<Controller> g_controllers;

// Position in the snapshot's arrays, which start at the first named key. Call it only with a key
// that passes Valid, since Key_None would give a negative index.
int Index(Key key) { return static_cast<int>(key) - kNamedKeyBegin; }
bool Valid(Key key) { return key >= kNamedKeyBegin && key < Key_NamedKey_END; }

// Goes by keycode, so letters follow the user's keyboard layout rather than the physical position.
// The ranges rely on both enums running in the same order: SDLK_c is 2 past SDLK_a and so gives
// Key_A + 2, which is Key_C.
Key KeyFromKeycode(SDL_Keycode code, SDL_Scancode scancode) {
  if (code >= SDLK_a && code <= SDLK_z) return static_cast<Key>(Key_A + (code - SDLK_a));
  if (code >= SDLK_0 && code <= SDLK_9) return static_cast<Key>(Key_0 + (code - SDLK_0));
  if (code >= SDLK_F1 && code <= SDLK_F12) return static_cast<Key>(Key_F1 + (code - SDLK_F1));
  // SDL's codes for F13 to F24 do not follow on from F12, so they need a range of their own.
  if (code >= SDLK_F13 && code <= SDLK_F24) return static_cast<Key>(Key_F13 + (code - SDLK_F13));
  if (code >= SDLK_KP_1 && code <= SDLK_KP_9) return static_cast<Key>(Key_Keypad1 + (code - SDLK_KP_1));
  switch (code) {
    case SDLK_TAB: return Key_Tab;
    case SDLK_LEFT: return Key_LeftArrow;
    case SDLK_RIGHT: return Key_RightArrow;
    case SDLK_UP: return Key_UpArrow;
    case SDLK_DOWN: return Key_DownArrow;
    case SDLK_PAGEUP: return Key_PageUp;
    case SDLK_PAGEDOWN: return Key_PageDown;
    case SDLK_HOME: return Key_Home;
    case SDLK_END: return Key_End;
    case SDLK_INSERT: return Key_Insert;
    case SDLK_DELETE: return Key_Delete;
    case SDLK_BACKSPACE: return Key_Backspace;
    case SDLK_SPACE: return Key_Space;
    case SDLK_RETURN: return Key_Enter;
    case SDLK_ESCAPE: return Key_Escape;
    case SDLK_QUOTE: return Key_Apostrophe;
    case SDLK_COMMA: return Key_Comma;
    case SDLK_MINUS: return Key_Minus;
    case SDLK_PERIOD: return Key_Period;
    case SDLK_SLASH: return Key_Slash;
    case SDLK_SEMICOLON: return Key_Semicolon;
    case SDLK_EQUALS: return Key_Equal;
    case SDLK_LEFTBRACKET: return Key_LeftBracket;
    case SDLK_BACKSLASH: return Key_Backslash;
    case SDLK_RIGHTBRACKET: return Key_RightBracket;
    case SDLK_BACKQUOTE: return Key_GraveAccent;
    case SDLK_CAPSLOCK: return Key_CapsLock;
    case SDLK_SCROLLLOCK: return Key_ScrollLock;
    case SDLK_NUMLOCKCLEAR: return Key_NumLock;
    case SDLK_PRINTSCREEN: return Key_PrintScreen;
    case SDLK_PAUSE: return Key_Pause;
    // SDL places keypad 0 after 9 while the toolkit places it before 1, so it cannot join the
    // range above.
    case SDLK_KP_0: return Key_Keypad0;
    case SDLK_KP_PERIOD: return Key_KeypadDecimal;
    case SDLK_KP_DIVIDE: return Key_KeypadDivide;
    case SDLK_KP_MULTIPLY: return Key_KeypadMultiply;
    case SDLK_KP_MINUS: return Key_KeypadSubtract;
    case SDLK_KP_PLUS: return Key_KeypadAdd;
    case SDLK_KP_ENTER: return Key_KeypadEnter;
    case SDLK_KP_EQUALS: return Key_KeypadEqual;
    case SDLK_LCTRL: return Key_LeftCtrl;
    case SDLK_LSHIFT: return Key_LeftShift;
    case SDLK_LALT: return Key_LeftAlt;
    case SDLK_LGUI: return Key_LeftSuper;
    case SDLK_RCTRL: return Key_RightCtrl;
    case SDLK_RSHIFT: return Key_RightShift;
    case SDLK_RALT: return Key_RightAlt;
    case SDLK_RGUI: return Key_RightSuper;
    case SDLK_APPLICATION: return Key_Menu;
    case SDLK_AC_BACK: return Key_AppBack;
    case SDLK_AC_FORWARD: return Key_AppForward;
    default: break;
  }
  // The key between left Shift and Z on ISO keyboards has no keycode of its own.
  if (scancode == SDL_SCANCODE_NONUSBACKSLASH) return Key_Oem102;
  // SetKeyHeld drops Key_None, so an unmapped key changes nothing.
  return Key_None;
}

Key KeyFromMouseButton(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return Key_MouseLeft;
    case SDL_BUTTON_RIGHT: return Key_MouseRight;
    case SDL_BUTTON_MIDDLE: return Key_MouseMiddle;
    case SDL_BUTTON_X1: return Key_MouseX1;
    case SDL_BUTTON_X2: return Key_MouseX2;
    default: return Key_None;
  }
}

// Maps by position on the pad: A is the bottom face button, B the right one. Buttons without an
// entry return Key_None and are ignored.
Key KeyFromControllerButton(int button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_START: return Key_GamepadStart;
    case SDL_CONTROLLER_BUTTON_BACK: return Key_GamepadBack;
    case SDL_CONTROLLER_BUTTON_X: return Key_GamepadFaceLeft;
    case SDL_CONTROLLER_BUTTON_B: return Key_GamepadFaceRight;
    case SDL_CONTROLLER_BUTTON_Y: return Key_GamepadFaceUp;
    case SDL_CONTROLLER_BUTTON_A: return Key_GamepadFaceDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return Key_GamepadDpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return Key_GamepadDpadRight;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return Key_GamepadDpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return Key_GamepadDpadDown;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return Key_GamepadL1;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return Key_GamepadR1;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return Key_GamepadL3;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return Key_GamepadR3;
    default: return Key_None;
  }
}

// A stick direction or trigger counts as held past a tenth of its travel beyond the dead zone, as the toolkit's
// newer SDL back end does. v0 is where the travel starts, v1 where it ends.
struct AnalogKey {
  Key key;
  SDL_GameControllerAxis axis;
  float v0, v1;
};

constexpr float kThumbDeadZone = 8000.0f;
// Each stick axis has two rows, one for each direction. SDL's Y axis grows downwards, so Up takes
// the negative half. Triggers rest at 0 and have no dead zone.
constexpr AnalogKey kAnalogKeys[] = {
    {Key_GamepadL2, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0.0f, 32767.0f},
    {Key_GamepadR2, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.0f, 32767.0f},
    {Key_GamepadLStickLeft, SDL_CONTROLLER_AXIS_LEFTX, -kThumbDeadZone, -32768.0f},
    {Key_GamepadLStickRight, SDL_CONTROLLER_AXIS_LEFTX, kThumbDeadZone, 32767.0f},
    {Key_GamepadLStickUp, SDL_CONTROLLER_AXIS_LEFTY, -kThumbDeadZone, -32768.0f},
    {Key_GamepadLStickDown, SDL_CONTROLLER_AXIS_LEFTY, kThumbDeadZone, 32767.0f},
    {Key_GamepadRStickLeft, SDL_CONTROLLER_AXIS_RIGHTX, -kThumbDeadZone, -32768.0f},
    {Key_GamepadRStickRight, SDL_CONTROLLER_AXIS_RIGHTX, kThumbDeadZone, 32767.0f},
    {Key_GamepadRStickUp, SDL_CONTROLLER_AXIS_RIGHTY, -kThumbDeadZone, -32768.0f},
    {Key_GamepadRStickDown, SDL_CONTROLLER_AXIS_RIGHTY, kThumbDeadZone, 32767.0f},
};

// The pointer goes stale once a controller is added to or removed from the vector, so use it at
// once and do not keep it.
Controller* FindController(SDL_JoystickID id) {
  for (Controller& c : g_controllers)
    if (c.id == id) return &c;
  return nullptr;
}

// Several controllers act as one: a key is held while any of them holds it.
void UpdateControllerButton(int button) {
  const Key key = KeyFromControllerButton(button);
  if (key == Key_None) return;
  bool down = false;
  for (const Controller& c : g_controllers) down = down || c.buttons[button];
  // Releasing A on one pad while another still holds it leaves the key held and makes no new
  // press.
  SetKeyHeld(key, down);
}

void UpdateControllerAxis(int axis) {
  // Both directions of an axis are worked out on each change, so a stick thrown from full left to
  // full right in one event also releases the left key.
  for (const AnalogKey& a : kAnalogKeys) {
    if (a.axis != axis) continue;
    bool down = false;
    for (const Controller& c : g_controllers) {
      // The share of the travel from v0 to v1. For stick left, -12000 gives (-12000 + 8000) /
      // -24768, about 0.16, which counts as held; -9000 gives about 0.04 and does not. Values in
      // the dead zone or on the other side come out negative. A trigger counts from about 3277.
      float v = (static_cast<float>(c.axes[axis]) - a.v0) / (a.v1 - a.v0);
      if (v > 0.1f) down = true;
    }
    SetKeyHeld(a.key, down);
  }
}

void UpdateAllControllerKeys() {
  for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) UpdateControllerButton(b);
  for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a) UpdateControllerAxis(a);
}

// Takes SDL's device index, which can shift as devices come and go, so the entry is stored under
// the instance id that later events carry.
void OpenController(int device_index) {
  SDL_GameController* pad = SDL_GameControllerOpen(device_index);
  if (!pad) return;
  const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
  // The same controller can be reported added twice (at start and by a later rescan); opening it again would
  // leak a handle.
  if (FindController(id)) {
    SDL_GameControllerClose(pad);
    return;
  }
  Controller c;
  c.id = id;
  c.pad = pad;
  g_controllers.push_back(c);
}

// Takes the instance id; an unknown one is ignored. The entry has to be gone before the keys are
// worked out again, so that only the remaining controllers count.
void CloseController(SDL_JoystickID id) {
  for (auto it = g_controllers.begin(); it != g_controllers.end(); ++it) {
    if (it->id != id) continue;
    SDL_GameControllerClose(it->pad);
    g_controllers.erase(it);
    UpdateAllControllerKeys();  // whatever it held is released
    // The erase has invalidated the iterator, so the loop must not go on.
    return;
  }
}

// Derives the side-neutral modifiers from the left and right keys, so it has to run after those
// are updated. Letting go of left Ctrl while right Ctrl is down keeps Ctrl held.
void UpdateModifiers() {
  SetKeyHeld(Key_ReservedForModCtrl, g_input.held[Index(Key_LeftCtrl)] || g_input.held[Index(Key_RightCtrl)]);
  SetKeyHeld(Key_ReservedForModShift,
             g_input.held[Index(Key_LeftShift)] || g_input.held[Index(Key_RightShift)]);
  SetKeyHeld(Key_ReservedForModAlt, g_input.held[Index(Key_LeftAlt)] || g_input.held[Index(Key_RightAlt)]);
  SetKeyHeld(Key_ReservedForModSuper,
             g_input.held[Index(Key_LeftSuper)] || g_input.held[Index(Key_RightSuper)]);
}

// Losing the window's focus loses the key-up events too, so nothing may stay held.
void ReleaseAll() {
  // Leaves went_down alone, so a press made just before the focus went still counts for one frame.
  for (int i = 0; i < kNamedKeyCount; ++i) g_input.held[i] = false;
  // The stored controller values are cleared as well; otherwise the next button or axis update
  // would work the old hold out again from them.
  for (Controller& c : g_controllers) {
    for (bool& b : c.buttons) b = false;
    for (Sint16& a : c.axes) a = 0;
  }
}

}  // namespace

InputSnapshot& GetInputSnapshot() { return g_input; }

// Takes the latest state from an event and may be called repeatedly with the same value. Keys
// outside the named range are ignored, which lets callers pass on Key_None unchecked.
void SetKeyHeld(Key key, bool down) {
  if (!Valid(key)) return;
  const int i = Index(key);
  // Only the change from up to down is noted. The flag outlives a release within the same frame,
  // so a quick tap is not lost.
  if (down && !g_input.held[i]) g_input.went_down[i] = true;
  g_input.held[i] = down;
}

void ProcessInputEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // The system's own auto-repeat is ignored: repeats follow the dash's timing.
      if (event.type == SDL_KEYDOWN && event.key.repeat) break;
      const Key key = KeyFromKeycode(event.key.keysym.sym, event.key.keysym.scancode);
      SetKeyHeld(key, event.type == SDL_KEYDOWN);
      UpdateModifiers();
      break;
    }
    case SDL_MOUSEMOTION:
      g_input.event_mouse_pos = ImVec2(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // A click carries its own position, so it lands in the right place even when no motion event
      // came before it.
      g_input.event_mouse_pos = ImVec2(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
      SetKeyHeld(KeyFromMouseButton(event.button.button), event.type == SDL_MOUSEBUTTONDOWN);
      break;
    case SDL_MOUSEWHEEL: {
      float x = event.wheel.preciseX;
      float y = event.wheel.preciseY;
      // Flipped means the system reports the wheel reversed; negating both axes gives one
      // direction convention.
      if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
        x = -x;
        y = -y;
      }
      // Added up because several wheel events can arrive in one frame: 1.0 and 0.5 become 1.5.
      g_input.event_wheel.x += x;
      g_input.event_wheel.y += y;
      break;
    }
    case SDL_WINDOWEVENT:
      // -FLT_MAX marks that the mouse is nowhere; IsMousePosValid and the delta calculation test
      // for it.
      if (event.window.event == SDL_WINDOWEVENT_LEAVE) g_input.event_mouse_pos = ImVec2(-FLT_MAX, -FLT_MAX);
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) ReleaseAll();
      break;
    case SDL_CONTROLLERDEVICEADDED:
      // For this event SDL puts a device index in which; for removal and input events it is the
      // instance id.
      OpenController(event.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      CloseController(event.cdevice.which);
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (Controller* c = FindController(event.cbutton.which)) {
        // Keeps an unknown button number from writing past the end of the array.
        if (event.cbutton.button < SDL_CONTROLLER_BUTTON_MAX) {
          c->buttons[event.cbutton.button] = event.type == SDL_CONTROLLERBUTTONDOWN;
          UpdateControllerButton(event.cbutton.button);
        }
      }
      break;
    case SDL_CONTROLLERAXISMOTION:
      if (Controller* c = FindController(event.caxis.which)) {
        if (event.caxis.axis < SDL_CONTROLLER_AXIS_MAX) {
          c->axes[event.caxis.axis] = event.caxis.value;
          UpdateControllerAxis(event.caxis.axis);
        }
      }
      break;
    default:
      break;
  }
}

// Call once a frame after its events; a second call would use up the presses and the wheel.
// Durations are seconds since the press, -1 while up. With 0.016 s frames a held key runs 0,
// 0.016, 0.032, while down_duration_prev trails one frame behind: -1, 0, 0.016.
void BeginInputFrame(float delta_time) {
  InputSnapshot& in = g_input;
  in.delta_time = delta_time;
  for (int i = 0; i < kNamedKeyCount; ++i) {
    const float before = in.down_duration[i];
    // A key that went down and up again since the last frame still counts as down for this one frame; its
    // release then shows in the next frame.
    const bool down = in.held[i] || in.went_down[i];
    if (!down) {
      // On the frame of a release the previous value is still 0 or more while the current one is
      // -1, which tells it apart from a key that was already up.
      in.down_duration_prev[i] = before;
      in.down_duration[i] = -1.0f;
    } else if (in.went_down[i] || before < 0.0f) {
      in.down_duration_prev[i] = -1.0f;  // a fresh press, even when it was held in the last frame
      in.down_duration[i] = 0.0f;
    } else {
      in.down_duration_prev[i] = before;
      in.down_duration[i] = before + delta_time;
    }
    // Cleared only after both tests above have used it.
    in.went_down[i] = false;
  }
  in.mouse_pos_prev = in.mouse_pos;
  in.mouse_pos = in.event_mouse_pos;
  // When the pointer enters or leaves the window one of the two positions is the -FLT_MAX marker,
  // and subtracting it would give an enormous jump.
  const bool both_valid = in.mouse_pos.x > -FLT_MAX && in.mouse_pos_prev.x > -FLT_MAX;
  in.mouse_delta = both_valid ? ImVec2(in.mouse_pos.x - in.mouse_pos_prev.x, in.mouse_pos.y - in.mouse_pos_prev.y)
                              : ImVec2(0.0f, 0.0f);
  in.mouse_wheel = in.event_wheel;
  // Starts the next frame's sum; without this the scrolling would never stop.
  in.event_wheel = ImVec2(0.0f, 0.0f);
}

// Has to run while SDL's controller support is still up, since it closes the handles. Resetting
// the snapshot also drops held keys and pending presses.
void ShutdownInput() {
  for (Controller& c : g_controllers) SDL_GameControllerClose(c.pad);
  g_controllers.clear();
  g_input = InputSnapshot();
}

// Reads the frame's durations, not held, so the answer stays the same for the whole frame whatever
// events come in.
bool IsKeyDown(Key key) { return Valid(key) && g_input.down_duration[Index(key)] >= 0.0f; }

// True on the frame of the press and, with repeat, again at intervals once the key has been held
// longer than kKeyRepeatDelay.
bool IsKeyPressed(Key key, bool repeat) {
  if (!Valid(key)) return false;
  const float t = g_input.down_duration[Index(key)];
  if (t < 0.0f) return false;
  // Comparing exactly works because BeginInputFrame assigns a literal 0 to a fresh press.
  if (t == 0.0f) return true;
  if (!repeat || t <= kKeyRepeatDelay) return false;
  // Counts the repeat points crossed since the last frame. If the delay were 0.25 s and the rate
  // 0.05 s, going from 0.29 to 0.306 would cross 0.30 and count one. A slow frame that crosses
  // several still reports a single press.
  return ImGui::CalcTypematicRepeatAmount(g_input.down_duration_prev[Index(key)], t, kKeyRepeatDelay,
                                          kKeyRepeatRate) > 0;
}

// Button numbers follow the toolkit: 0 left, 1 right, 2 middle, then the two extra ones. SDL
// numbers middle before right, so its values do not fit here. Other numbers give Key_None, which
// reads as up.
static Key MouseKey(int button) {
  return button >= 0 && button < 5 ? static_cast<Key>(Key_MouseLeft + button) : Key_None;
}

// Never repeats: holding the button gives one click.
bool IsMouseClicked(int button) { return IsKeyPressed(MouseKey(button), false); }
bool IsMouseDown(int button) { return IsKeyDown(MouseKey(button)); }
ImVec2 MousePos() { return g_input.mouse_pos; }
// Zero whenever the pointer was outside the window in this frame or the last.
ImVec2 MouseDelta() { return g_input.mouse_delta; }
ImVec2 MouseWheel() { return g_input.mouse_wheel; }
bool IsMousePosValid() { return g_input.mouse_pos.x > -FLT_MAX && g_input.mouse_pos.y > -FLT_MAX; }
int OpenControllerCount() { return static_cast<int>(g_controllers.size()); }

}  // namespace qst::hub::dash
