#include "ui/file_picker.h"

#include <cstdlib>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "core/hub_config.h"

namespace qst::hub {
namespace {


// The raise and the test-background switch, read once per run on first use. Interface and picker threads both
// raise, so both live under one lock of their own (never taken while the state's mutex is held).
std::mutex g_raise_mutex;
RaiseWindowFn g_raise = nullptr;
std::optional<bool> g_test_background;

bool TestBackgroundOn() {
  const std::string& name = GetHubConfig().test_background_env;
  return !name.empty() && std::getenv(name.c_str()) != nullptr;
}

// The file types the dialog offers for a kind of copy; the first is selected.
std::vector<plat::FileDialogFilter> FiltersFor(int source_kind) {
  if (source_kind == kXboxPackageSource) return {{"Xbox 360 game packages (all files)", "*.*"}};
  if (source_kind == kPlayStationSource) {
    return {{"PlayStation disc images (*.cue, *.bin, *.iso)", "*.cue;*.bin;*.iso"}, {"All files", "*.*"}};
  }
  return {{"Xbox 360 disc images (*.iso)", "*.iso"}, {"All files", "*.*"}};
}

// The dialog's window has appeared: remember it, and bring it forward the first time.
void OnDialogShown(plat::NativeWindow window) {
  PickerState& state = GetPickerState();
  plat::NativeWindow before = 0;
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    before = state.dialog_window;
    state.dialog_window = window;
  }
  if (before == 0) BringWindowToFront(window);
}

}  // namespace

PickerState::~PickerState() {
  if (dialog) dialog->Cancel();
  if (thread.joinable()) thread.join();
}

PickerState& GetPickerState() {
  static PickerState state;
  return state;
}

void StartFilePicker(SDL_Window* window, int game, const std::string& title, bool pick_folders) {
  PickerState& state = GetPickerState();

  // 1. The kind of copy the game takes chooses the file types.
  const std::vector<GameInfo>& games = Games();
  const int source_kind = (game >= 0 && game < static_cast<int>(games.size())) ? games[game].source_kind : 0;

  // 2. One dialog at a time.
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.open) return;
    state.open = true;
    state.done = false;
    state.game = game;
    state.path.clear();
    state.error.clear();
    state.dialog_window = 0;
  }

  // 3. The launcher's window owns the dialog, when the windowing system names it.
  const plat::NativeWindow owner = plat::NativeWindowOf(window);

  // The previous thread has handed over its result and is at most on its way out.
  if (state.thread.joinable()) state.thread.join();

  // 4 and 5. The request goes to a thread of its own.
  auto request = std::make_unique<PickerRequest>();
  request->owner = owner;
  request->title = title;
  request->source_kind = source_kind;
  request->pick_folders = pick_folders;
  request->dialog = std::make_shared<plat::FileDialog>();
  state.dialog = request->dialog;
  try {
    PickerRequest* handed = request.get();
    state.thread = std::thread(FilePickerThread, handed);
    request.release();  // the thread frees it
  } catch (const std::system_error&) {
    // No thread: the picker must not stay open for ever.
    std::lock_guard<std::mutex> lock(state.mutex);
    state.open = false;
  }
}

void FilePickerThread(PickerRequest* request) {
  const std::unique_ptr<PickerRequest> owned(request);
  std::string path;
  std::string error;
  try {
    path = ShowFileDialog(*owned->dialog, owned->owner, owned->title, owned->source_kind, owned->pick_folders,
                          &error);
  } catch (...) {
    path.clear();
    error = "The file window could not be shown.";
  }
  PickerState& state = GetPickerState();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.path = std::move(path);
  state.error = std::move(error);
  state.open = false;
  state.done = true;
  state.dialog_window = 0;
}

std::string ShowFileDialog(plat::FileDialog& dialog, plat::NativeWindow owner, const std::string& title,
                           int source_kind, bool pick_folders, std::string* error) {
  plat::FileDialogOptions options;
  options.title = title;
  options.pick_folders = pick_folders;
  options.owner = owner;
  if (!pick_folders) options.filters = FiltersFor(source_kind);
  return dialog.Run(options, OnDialogShown, error);
}

void ShowPickerWindow() {
  PickerState& state = GetPickerState();
  plat::NativeWindow window = 0;
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    window = state.dialog_window;
  }
  BringWindowToFront(window);
}

void BringWindowToFront(plat::NativeWindow window) {
  RaiseWindowFn raise = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_raise_mutex);
    if (!g_test_background) g_test_background = TestBackgroundOn();
    if (*g_test_background) return;  // test runs leave the dialog where it opens
    raise = g_raise;
  }
  if (window == 0) return;
  if (raise != nullptr) {
    raise(window);
  } else {
    plat::RaiseNativeWindow(window);
  }
}

bool IsPickerOpen() {
  PickerState& state = GetPickerState();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.open;
}

bool TakePickerResult(PickerResult* result) {
  PickerState& state = GetPickerState();
  std::lock_guard<std::mutex> lock(state.mutex);
  if (!state.done) return false;
  state.done = false;
  result->game = state.game;
  result->path = std::move(state.path);
  result->error = std::move(state.error);
  state.path.clear();
  state.error.clear();
  return true;
}

void StopFilePicker() {
  PickerState& state = GetPickerState();
  if (state.dialog) state.dialog->Cancel();
  if (state.thread.joinable()) state.thread.join();
  state.dialog.reset();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.open = false;
  state.done = false;
  state.path.clear();
  state.error.clear();
  state.dialog_window = 0;
}

void SetRaiseWindowHook(RaiseWindowFn raise) {
  std::lock_guard<std::mutex> lock(g_raise_mutex);
  g_raise = raise;
  g_test_background.reset();
}

}  // namespace qst::hub
