#include "ui/modal.h"

#include <utility>

#include "core/sounds.h"
#include "ui/dash.h"
#include "ui/input_snapshot.h"
#include "ui/nav.h"

namespace qst::hub::dash {
namespace {

Modal g_modal;

constexpr float kBoxWidth = 540.0f;
constexpr float kBodyWrap = 476.0f;
constexpr float kButtonHeight = 48.0f;

// Puts the draw list and the ring layer back however the frame's dialog code ends, an action that throws
// included.
struct DialogLayerScope {
  ImDrawList* saved_list;
  int saved_counter;
  DialogLayerScope() {
    DashContext& c = GetDashContext();
    saved_list = c.draw_list;
    c.draw_list = ImGui::GetForegroundDrawList();
    saved_counter = BeginFocusRingLayer();
  }
  ~DialogLayerScope() {
    GetDashContext().draw_list = saved_list;
    RestoreFocusRings(saved_counter);
  }
};

// The dialog is closed before the action runs, so the action may open the next dialog.
void Activate(int button) {
  std::function<void()> action = button == 0 ? g_modal.on_confirm : g_modal.on_cancel;
  g_modal = Modal();
  if (action) action();
}

bool InRect(const Rect& r) { return MouseInRect(r.min, r.max); }

void RunKeyCapture() {
  // The press that opened the capture is never taken as the key.
  if (g_modal.frames_shown <= 2) return;
  if (IsKeyPressed(Key_Escape, false) || IsKeyPressed(Key_GamepadFaceRight, false)) {
    g_modal = Modal();
    return;
  }
  // Keyboard keys, mouse buttons and modifiers, in key-code order; the controller's keys are not bindable.
  for (int k = kFirstKeyboardKey; k <= kLastModifierKey; ++k) {
    if (k >= kFirstGamepadKey && k <= kLastGamepadKey) continue;
    if (!g_modal.on_key || !IsKeyPressed(static_cast<Key>(k), false)) continue;
    // A copy: the handler may replace the dialog, and with it the function being run.
    std::function<bool(int)> handler = g_modal.on_key;
    if (handler(k)) {
      g_modal = Modal();
      return;
    }
  }
}

void RunConfirm(float box_left, float box_top, float box_w, float box_h) {
  const DashContext& c = GetDashContext();
  const float s = c.scale;
  const NavInput& nav = GetNavInput();

  // The button row, right-aligned: the second button last.
  const float row_top = box_top + box_h - 72.0f * s;
  const float box_right = box_left + box_w;
  const float second_left = box_right - 32.0f * s - ButtonWidth(g_modal.cancel_label.c_str(), false) * s;
  const float first_left = second_left - 14.0f * s - ButtonWidth(g_modal.confirm_label.c_str(), false) * s;

  if (nav.pressed[NavLeft] || nav.pressed[NavRight]) g_modal.selected = 1 - g_modal.selected;

  const Rect first = DrawButton(ImVec2(first_left, row_top), g_modal.confirm_label.c_str(), g_modal.selected == 0,
                                g_modal.selected == 0, false, kButtonHeight);
  const Rect second = DrawButton(ImVec2(second_left, row_top), g_modal.cancel_label.c_str(),
                                 g_modal.selected == 1, g_modal.selected == 1, false, kButtonHeight);

  // The pointer selects what it moves over.
  if (MouseMovedRaw()) {
    int hovered = InRect(first) ? 0 : InRect(second) ? 1 : -1;
    if (hovered >= 0 && hovered != g_modal.selected) {
      g_modal.selected = hovered;
      PlayDashSound(kSoundMove, 1.0f);
    }
  }

  // Input counts from the second frame, so the press that opened the dialog does not answer it.
  if (g_modal.frames_shown < 2) return;
  // One answer per frame: the A press first, then a click.
  if (nav.pressed[NavA]) {
    if (ClaimActivation()) Activate(g_modal.selected);
    return;
  }
  if (IsMouseClicked(0)) {
    const bool on_first = InRect(first), on_second = InRect(second);
    if (on_first || on_second) {
      PlayDashSound(kSoundActivate, 1.0f);
      if (ClaimActivation()) Activate(on_first ? 0 : 1);
      return;
    }
    const ImVec2 m = MousePos();
    const bool inside = m.x >= box_left && m.x < box_right && m.y >= box_top && m.y < box_top + box_h;
    if (!inside) {
      g_modal = Modal();
      return;
    }
  }
  if (nav.pressed[NavB]) g_modal = Modal();
}

}  // namespace

Modal& GetModal() { return g_modal; }

void ShowConfirm(std::string title, std::string body, std::string confirm_label, std::function<void()> on_confirm) {
  g_modal = Modal();
  g_modal.kind = ModalKind::Confirm;
  g_modal.title = std::move(title);
  g_modal.body = std::move(body);
  g_modal.confirm_label = std::move(confirm_label);
  g_modal.on_confirm = std::move(on_confirm);
  g_modal.opened_at = ImGui::GetTime();
}

void ShowChoice(std::string title, std::string body, std::string first_label, std::function<void()> first_action,
                std::string second_label, std::function<void()> second_action) {
  ShowConfirm(std::move(title), std::move(body), std::move(first_label), std::move(first_action));
  g_modal.cancel_label = std::move(second_label);
  g_modal.on_cancel = std::move(second_action);
  g_modal.selected = 0;
}

void ShowKeyCapture(const std::string& binding_name, std::function<bool(int key)> on_key) {
  g_modal = Modal();
  g_modal.kind = ModalKind::KeyCapture;
  g_modal.title = "Press a key for " + binding_name;
  g_modal.body = "Press the key or mouse button to use. Esc, or B on the controller, cancels.";
  g_modal.on_key = std::move(on_key);
  g_modal.opened_at = ImGui::GetTime();
}

bool IsModalOpen() { return g_modal.kind != ModalKind::None; }

void CloseModal() { g_modal = Modal(); }

void DrawModal() {
  if (g_modal.kind == ModalKind::None) return;
  // 1. Over everything, with the dialog's own focus-ring slots.
  DialogLayerScope layer;
  const DashContext& c = GetDashContext();
  ImDrawList* dl = c.draw_list;
  const float s = c.scale;

  // 2. Dim the dash as the dialog rises.
  const float a = EaseOutCubic(g_modal.opened_at, 0.18);
  dl->AddRectFilled(c.min, c.max, IM_COL32(0, 0, 0, AlphaOf(a * 0.66f)));

  // 3. The box, sized to its body.
  const float body_h = MeasureText(c.font, 16.0f, g_modal.body.c_str(), kBodyWrap).y;
  const float box_w = kBoxWidth * s;
  const float box_h = 110.0f * s + body_h + (g_modal.kind == ModalKind::Confirm ? 64.0f * s : 0.0f);
  const float left = c.min.x + (c.size.x - box_w) / 2.0f;
  const float top = c.min.y + (c.size.y - box_h) / 2.0f + (1.0f - a) * 24.0f * s;
  dl->AddRectFilled(ImVec2(left, top), ImVec2(left + box_w, top + box_h), IM_COL32(32, 33, 38, 255), 12.0f * s);

  // 4. Title and body.
  DrawText(c.font_semibold, 22.0f, ImVec2(left + 32.0f * s, top + 28.0f * s), IM_COL32(255, 255, 255, 255),
           g_modal.title.c_str());
  DrawText(c.font, 16.0f, ImVec2(left + 32.0f * s, top + 70.0f * s), IM_COL32(255, 255, 255, 178),
           g_modal.body.c_str(), kBodyWrap);

  // 5.
  g_modal.frames_shown += 1;

  // 6-7.
  if (g_modal.kind == ModalKind::KeyCapture)
    RunKeyCapture();
  else
    RunConfirm(left, top, box_w, box_h);
  // 8. The scope restores the draw list and the rings.
}

}  // namespace qst::hub::dash
