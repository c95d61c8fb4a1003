#pragma once
// The file window of the install screen. The dialog blocks its thread, so it runs on a worker of its own while the
// launcher keeps drawing; one dialog at a time, its result handed over through one small state under one mutex,
// which is never held across the dialog or across a raise. The install screen asks whether it is open and takes
// the result; the App stops it at shutdown (the dialog's child is ended, the worker joined).
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/file_dialog.h"

struct SDL_Window;

namespace qst::hub {

// One dialog to show: made by StartFilePicker, owned and freed by the picker thread.
struct PickerRequest {
  plat::NativeWindow owner = 0;  // the launcher's window, 0 when it cannot be had
  std::string title;
  int source_kind = 0;           // 0 Xbox 360 disc image, 1 Xbox 360 package, 2 PlayStation disc: the filters
  bool pick_folders = false;
  std::shared_ptr<plat::FileDialog> dialog;  // also held by the state, so that the dialog can be ended
};

// The one picker of the program. The flags and texts are read and written only under `mutex`; the worker
// members belong to the interface thread.
struct PickerState {
  std::mutex mutex;
  bool open = false;   // a dialog is open: set by StartFilePicker, cleared by the thread when it closes
  bool done = false;   // a result waits: set by the thread, cleared when the install screen takes it
  int game = 0;        // the game the dialog was opened for
  std::string path;    // the chosen path; empty when cancelled or failed
  std::string error;   // why no dialog could be shown, for the user; empty otherwise
  plat::NativeWindow dialog_window = 0;  // the dialog's window once it has been seen

  std::thread thread;                        // the picker thread of the last dialog
  std::shared_ptr<plat::FileDialog> dialog;  // the last dialog

  PickerState() = default;
  PickerState(const PickerState&) = delete;
  PickerState& operator=(const PickerState&) = delete;
  ~PickerState();  // ends a dialog still open and joins its thread
};

PickerState& GetPickerState();

// Opens the dialog for a game, unless one is open.
void StartFilePicker(SDL_Window* window, int game, const std::string& title, bool pick_folders);
// The body of the picker thread.
void FilePickerThread(PickerRequest* request);
// Runs the dialog on the calling thread: the chosen path, or "" (cancelled, failed, ended). `error` gets the
// sentence for the user when no dialog could be shown at all.
std::string ShowFileDialog(plat::FileDialog& dialog, plat::NativeWindow owner, const std::string& title,
                           int source_kind, bool pick_folders, std::string* error);
// Brings the open dialog to the front; nothing while its window is not known.
void ShowPickerWindow();
// Raises a window above all others and gives it the focus, unless this is a test run that leaves dialogs
// where they open (the record's test-background variable is set).
void BringWindowToFront(plat::NativeWindow window);

// Reads of the state for the install screen, each under the mutex.
bool IsPickerOpen();
struct PickerResult {
  int game = 0;
  std::string path;
  std::string error;
};
// When a result waits: clears `done`, hands the result out and returns true.
bool TakePickerResult(PickerResult* result);

// At shutdown: ends an open dialog, joins its thread and forgets any result.
void StopFilePicker();

// Where BringWindowToFront sends a window; null restores the real raise. Setting it also makes the next use read
// the test-background variable again. For tests.
using RaiseWindowFn = void (*)(plat::NativeWindow window);
void SetRaiseWindowHook(RaiseWindowFn raise);

}  // namespace qst::hub
