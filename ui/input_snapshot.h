#pragma once
// The dash's own per-frame input: keys, mouse buttons, wheel and game controllers, read from SDL events.
//
// The toolkit this launcher links (Dear ImGui 1.86) has no gamepad or mouse keys and forgets a key that goes down
// and up within one frame, so the dash keeps its own state. Key codes and repeat timing follow the toolkit's newer
// key model, so that key words, capture order and repeat feel stay what the screens were designed for.
//
// The run loop calls ProcessInputEvent for every SDL event it pumps and BeginInputFrame once at the start of every
// drawn frame; the dash reads the result through the query functions below. Interface thread only.

#include <cfloat>

#include <imgui.h>

union SDL_Event;

namespace qst::hub::dash {

// Key codes, numbered as the toolkit's newer ImGuiKey enumeration (named keys start at 512).
enum Key : int {
  Key_None = 0,
  Key_Tab = 512,
  Key_LeftArrow,
  Key_RightArrow,
  Key_UpArrow,
  Key_DownArrow,
  Key_PageUp,
  Key_PageDown,
  Key_Home,
  Key_End,
  Key_Insert,
  Key_Delete,
  Key_Backspace,
  Key_Space,
  Key_Enter,
  Key_Escape,
  Key_LeftCtrl,
  Key_LeftShift,
  Key_LeftAlt,
  Key_LeftSuper,
  Key_RightCtrl,
  Key_RightShift,
  Key_RightAlt,
  Key_RightSuper,
  Key_Menu,
  Key_0, Key_1, Key_2, Key_3, Key_4, Key_5, Key_6, Key_7, Key_8, Key_9,
  Key_A, Key_B, Key_C, Key_D, Key_E, Key_F, Key_G, Key_H, Key_I, Key_J, Key_K, Key_L, Key_M,
  Key_N, Key_O, Key_P, Key_Q, Key_R, Key_S, Key_T, Key_U, Key_V, Key_W, Key_X, Key_Y, Key_Z,
  Key_F1, Key_F2, Key_F3, Key_F4, Key_F5, Key_F6, Key_F7, Key_F8, Key_F9, Key_F10, Key_F11, Key_F12,
  Key_F13, Key_F14, Key_F15, Key_F16, Key_F17, Key_F18, Key_F19, Key_F20, Key_F21, Key_F22, Key_F23, Key_F24,
  Key_Apostrophe,
  Key_Comma,
  Key_Minus,
  Key_Period,
  Key_Slash,
  Key_Semicolon,
  Key_Equal,
  Key_LeftBracket,
  Key_Backslash,
  Key_RightBracket,
  Key_GraveAccent,
  Key_CapsLock,
  Key_ScrollLock,
  Key_NumLock,
  Key_PrintScreen,
  Key_Pause,
  Key_Keypad0, Key_Keypad1, Key_Keypad2, Key_Keypad3, Key_Keypad4,
  Key_Keypad5, Key_Keypad6, Key_Keypad7, Key_Keypad8, Key_Keypad9,
  Key_KeypadDecimal,
  Key_KeypadDivide,
  Key_KeypadMultiply,
  Key_KeypadSubtract,
  Key_KeypadAdd,
  Key_KeypadEnter,
  Key_KeypadEqual,
  Key_AppBack,
  Key_AppForward,
  Key_Oem102,
  // Game controller (Xbox layout: FaceDown is A, FaceRight B, FaceLeft X, FaceUp Y).
  Key_GamepadStart,
  Key_GamepadBack,
  Key_GamepadFaceLeft,
  Key_GamepadFaceRight,
  Key_GamepadFaceUp,
  Key_GamepadFaceDown,
  Key_GamepadDpadLeft,
  Key_GamepadDpadRight,
  Key_GamepadDpadUp,
  Key_GamepadDpadDown,
  Key_GamepadL1,
  Key_GamepadR1,
  Key_GamepadL2,
  Key_GamepadR2,
  Key_GamepadL3,
  Key_GamepadR3,
  Key_GamepadLStickLeft,
  Key_GamepadLStickRight,
  Key_GamepadLStickUp,
  Key_GamepadLStickDown,
  Key_GamepadRStickLeft,
  Key_GamepadRStickRight,
  Key_GamepadRStickUp,
  Key_GamepadRStickDown,
  // Mouse buttons as keys; the wheel keys exist for numbering only and are never pressed (see MouseWheel).
  Key_MouseLeft,
  Key_MouseRight,
  Key_MouseMiddle,
  Key_MouseX1,
  Key_MouseX2,
  Key_MouseWheelX,
  Key_MouseWheelY,
  // Either side's modifier key.
  Key_ReservedForModCtrl,
  Key_ReservedForModShift,
  Key_ReservedForModAlt,
  Key_ReservedForModSuper,
  Key_NamedKey_END,
};

constexpr int kNamedKeyBegin = Key_Tab;
constexpr int kNamedKeyCount = Key_NamedKey_END - Key_Tab;
constexpr Key kFirstKeyboardKey = Key_Tab;
constexpr Key kLastKeyboardKey = Key_Oem102;
constexpr Key kFirstGamepadKey = Key_GamepadStart;
constexpr Key kLastGamepadKey = Key_GamepadRStickDown;
constexpr Key kLastModifierKey = Key_ReservedForModSuper;

// A held key presses again after this delay, then at this rate (seconds).
constexpr float kKeyRepeatDelay = 0.275f;
constexpr float kKeyRepeatRate = 0.05f;

// Plain state; tests may inspect it. Fill it through ProcessInputEvent and BeginInputFrame.
struct InputSnapshot {
  // Between frames, from events.
  bool held[kNamedKeyCount] = {};       // the key is down now
  bool went_down[kNamedKeyCount] = {};  // it went down since the last frame began (kept even if released since)
  ImVec2 event_mouse_pos{-FLT_MAX, -FLT_MAX};
  ImVec2 event_wheel{0.0f, 0.0f};

  // The current frame, made by BeginInputFrame.
  float delta_time = 0.0f;
  float down_duration[kNamedKeyCount];       // seconds held, 0 in the frame of the press, -1 while up
  float down_duration_prev[kNamedKeyCount];  // the value of the previous frame
  ImVec2 mouse_pos{-FLT_MAX, -FLT_MAX};      // -FLT_MAX when the mouse is not over the window
  ImVec2 mouse_pos_prev{-FLT_MAX, -FLT_MAX};
  ImVec2 mouse_delta{0.0f, 0.0f};
  ImVec2 mouse_wheel{0.0f, 0.0f};  // wheel steps this frame (y > 0: away from the user)

  InputSnapshot() {
    for (int i = 0; i < kNamedKeyCount; ++i) {
      down_duration[i] = -1.0f;
      down_duration_prev[i] = -1.0f;
    }
  }
};

InputSnapshot& GetInputSnapshot();

// Feeds one SDL event: keys (by keycode), mouse motion, buttons and wheel, focus loss, and game controllers,
// which are opened when SDL reports them added and closed when removed.
void ProcessInputEvent(const SDL_Event& event);

// Turns the events since the last call into this frame's state; delta_time is the frame's time step in seconds.
void BeginInputFrame(float delta_time);

// Closes every open controller and forgets all state (the run loop calls it before SDL_Quit; tests between cases).
void ShutdownInput();

// Queries of the current frame.
bool IsKeyDown(Key key);
bool IsKeyPressed(Key key, bool repeat);  // repeat: a held key presses again at the repeat delay and rate
bool IsMouseClicked(int button);          // 0 left, 1 right, 2 middle, 3 and 4 the extra buttons
bool IsMouseDown(int button);
ImVec2 MousePos();
ImVec2 MouseDelta();
ImVec2 MouseWheel();
bool IsMousePosValid();
int OpenControllerCount();

// Marks a key as going down or up, as an event would (used by the event translation and by headless tests).
void SetKeyHeld(Key key, bool down);

}  // namespace qst::hub::dash
