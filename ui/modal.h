#pragma once
// The launcher's one dialog, shown over the current screen: a confirmation with two buttons, or a key capture
// waiting for the key or mouse button to bind. While it is open the screens below receive no input.

#include <functional>
#include <string>

namespace qst::hub::dash {

enum class ModalKind : int { None = 0, Confirm = 1, KeyCapture = 2 };

struct Modal {
  ModalKind kind = ModalKind::None;
  std::string title;
  std::string body;
  std::string confirm_label;              // the first button
  std::string cancel_label = "Cancel";    // the second button
  std::function<void()> on_confirm;
  std::function<void()> on_cancel;
  std::function<bool(int key)> on_key;    // key capture: true ends it
  int selected = 1;                       // 0 first button, 1 second
  int frames_shown = 0;
  double opened_at = 0.0;
};

Modal& GetModal();

// A question; the second button reads "Cancel", does nothing and is selected first.
void ShowConfirm(std::string title, std::string body, std::string confirm_label, std::function<void()> on_confirm);
// Two choices; the first is selected first. B closes without running either.
void ShowChoice(std::string title, std::string body, std::string first_label, std::function<void()> first_action,
                std::string second_label, std::function<void()> second_action);
// Waits for a key, mouse button or modifier (input snapshot key codes); Esc or the controller's B cancels.
void ShowKeyCapture(const std::string& binding_name, std::function<bool(int key)> on_key);
bool IsModalOpen();
// Draws and runs the dialog (DrawOverlays, every frame).
void DrawModal();
// Closes the dialog without running anything.
void CloseModal();

}  // namespace qst::hub::dash
