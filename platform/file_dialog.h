#pragma once
// The system's file-open window, run as a child process of its own (zenity, or kdialog when zenity is missing),
// and the raising of a window above the others. Run blocks its caller, so it belongs on a worker thread; Cancel
// may come from any other thread and ends the child at once.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct SDL_Window;

namespace qst::plat {

// A native window: the X11 window id here, a window handle in a Windows build. 0 is none.
using NativeWindow = std::uint64_t;

// One entry of the file-type list. Patterns are separated by ';' ("*.cue;*.bin;*.iso"); "*.*" means every file.
struct FileDialogFilter {
  std::string label;
  std::string patterns;
};

struct FileDialogOptions {
  std::string title;
  std::vector<FileDialogFilter> filters;  // the first is selected; ignored when picking folders
  bool pick_folders = false;
  NativeWindow owner = 0;  // the window the dialog belongs to, 0 for none
};

class FileDialog {
 public:
  // Called once from Run's thread when the dialog's window has been seen on the screen.
  using ShownFn = std::function<void(NativeWindow window)>;

  // Shows the dialog and waits until it closes. Returns the chosen path, or "" when it was cancelled, failed or
  // was ended by Cancel. `error` gets a sentence when no dialog could be shown at all (no tool, start failure).
  std::string Run(const FileDialogOptions& options, const ShownFn& shown, std::string* error);

  // Ends the dialog of a Run in progress, and every later Run at once. Any thread.
  void Cancel();

 private:
  bool WaitCancelled(int milliseconds);

  std::mutex mutex_;
  std::condition_variable wake_;
  bool cancelled_ = false;
};

// The native window of an SDL window, 0 when the windowing system gives none.
NativeWindow NativeWindowOf(SDL_Window* window);

// Raises the window above the others and gives it the focus; best effort, nothing where it cannot be done.
void RaiseNativeWindow(NativeWindow window);

// The programs run as the dialog, each a path or a name looked up in PATH; "" restores "zenity", respectively
// "kdialog". For tests, which put scripts of their own in their place.
void SetFileDialogPrograms(const std::string& zenity, const std::string& kdialog);

}  // namespace qst::plat
