/*
 * Shows the desktop's file or folder chooser by running zenity or kdialog as a child process and
 * reading the chosen path from its standard output. Run picks the tool, builds its command line,
 * then polls the child until it ends or Cancel is called from another thread. Meanwhile it
 * searches the X server for a window that carries the child's process id and reports it once
 * through the caller's callback. X is optional: without it the dialog still works and only the
 * window search and raising are skipped. The program names are shared by all dialogs under one
 * mutex, while the cancel flag has a mutex of its own.
 */
#include "platform/file_dialog.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

#include "platform/process.h"

namespace qst::plat {
namespace {

// How often a waiting Run looks at its child and for the dialog's window.
constexpr int kPollIntervalMs = 40;

constexpr const char* kNoTool =
    "No file window can be opened here: zenity or kdialog is needed. You can drop the file on this window "
    "instead.";
constexpr const char* kToolFailed = "The file window could not be shown.";

// Exit codes Run understands from either tool; it treats every other code as a failure to show the
// dialog.
constexpr int kExitChosen = 0;
constexpr int kExitCancelled = 1;

enum class Tool { kZenity, kKdialog };

// Guards the two names below, which SetFileDialogPrograms can change while ChooseTool reads them
// on another thread.
std::mutex g_programs_mutex;
std::string g_zenity = "zenity";
std::string g_kdialog = "kdialog";

bool IsExecutableFile(const std::string& path) {
  // stat follows symbolic links, so a link to a program passes. The regular-file test is needed
  // because folders usually carry the execute permission too.
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The file a program name stands for: a path as it is, a bare name through PATH; "" when there is none.
std::string FindProgram(const std::string& name) {
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return IsExecutableFile(name) ? name : std::string();
  const char* path = std::getenv("PATH");
  const std::string folders = (path && *path) ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  // The bound includes the size itself so that an empty last entry is still visited: for
  // "/usr/bin:" the second round starts at 9, equal to the size, and yields an empty folder.
  while (start <= folders.size()) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    std::string folder = folders.substr(start, end - start);
    // An empty PATH entry stands for the current folder by long-standing Unix convention.
    if (folder.empty()) folder = ".";
    const std::string candidate = folder + "/" + name;
    if (IsExecutableFile(candidate)) return candidate;
    start = end + 1;
  }
  return {};
}

// Splits at each ';' and drops empty parts: "*.cue;;*.bin" gives "*.cue" and "*.bin", and an empty
// string gives an empty list.
std::vector<std::string> SplitPatterns(const std::string& patterns) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= patterns.size()) {
    std::size_t end = patterns.find(';', start);
    if (end == std::string::npos) end = patterns.size();
    std::string part = patterns.substr(start, end - start);
    // "*.*" is every file on Windows; here it would hide the files without a '.' (a package has none).
    if (part == "*.*") part = "*";
    if (!part.empty()) parts.push_back(part);
    start = end + 1;
  }
  return parts;
}

// Windows matches file types ignoring case; GTK's patterns do not, so every letter becomes a [xX] pair.
std::string AnyCasePattern(const std::string& pattern) {
  std::string out;
  for (char c : pattern) {
    const unsigned char u = static_cast<unsigned char>(c);
    // Only ASCII letters are paired, so "*.cue" becomes "*.[cC][uU][eE]", while digits, wildcards
    // and the bytes of UTF-8 characters pass through unchanged.
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z')) {
      out += '[';
      // The two ASCII cases differ only in bit 0x20: setting it turns 'C' (0x43) into 'c' (0x63),
      // clearing it goes back.
      out += static_cast<char>(u | 0x20);
      out += static_cast<char>(u & ~0x20);
      out += ']';
    } else {
      out += c;
    }
  }
  return out;
}

std::string JoinWithSpaces(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) {
    if (!out.empty()) out += ' ';
    out += part;
  }
  return out;
}

// Builds zenity's command line. An owner of 0 means no owner window; otherwise the dialog is made
// modal and tied to that window by its decimal id.
std::vector<std::string> ZenityArguments(const FileDialogOptions& options) {
  std::vector<std::string> args = {"--file-selection", "--title=" + options.title};
  if (options.owner != 0) {
    args.push_back("--modal");
    args.push_back("--attach=" + std::to_string(options.owner));
  }
  // A folder choice returns before the filters, which apply to files only.
  if (options.pick_folders) {
    args.push_back("--directory");
    return args;
  }
  for (const FileDialogFilter& filter : options.filters) {
    std::vector<std::string> patterns = SplitPatterns(filter.patterns);
    for (std::string& pattern : patterns) pattern = AnyCasePattern(pattern);
    // zenity splits a filter at its last '|'; one inside the label would move the split.
    std::string label = filter.label;
    for (char& c : label) {
      if (c == '|') c = '/';
    }
    // A label "Discs" with the patterns "*.cue;*.bin" ends up as "Discs | *.[cC][uU][eE]
    // *.[bB][iI][nN]".
    args.push_back("--file-filter=" + label + " | " + JoinWithSpaces(patterns));
  }
  return args;
}

// Builds kdialog's command line. Unlike zenity's, its patterns are passed on as given, without the
// letter pairs.
std::vector<std::string> KdialogArguments(const FileDialogOptions& options) {
  std::vector<std::string> args = {"--title", options.title};
  if (options.owner != 0) {
    args.push_back("--attach");
    args.push_back(std::to_string(options.owner));
  }
  const char* home = std::getenv("HOME");
  // The start folder is a positional argument that comes before the filter, so some folder must be
  // given even when HOME is unset or empty; otherwise the filter would be taken for the folder.
  const std::string start = (home && *home) ? home : "/";
  if (options.pick_folders) {
    args.push_back("--getexistingdirectory");
    args.push_back(start);
    return args;
  }
  // One filter per line, patterns first: "*.cue *.bin|PlayStation disc images".
  std::string filters;
  for (const FileDialogFilter& filter : options.filters) {
    if (!filters.empty()) filters += '\n';
    filters += JoinWithSpaces(SplitPatterns(filter.patterns)) + "|" + filter.label;
  }
  args.push_back("--getopenfilename");
  args.push_back(start);
  if (!filters.empty()) args.push_back(filters);
  return args;
}

// The X server, reached through libxcb loaded at run time: nothing here needs X at build or start, and a
// desktop without it simply gets no raising. Each user opens its own connection, so threads do not meet.
struct Xcb {
  // The pointer types come from the xcb headers through decltype, which refers to the functions
  // without linking against the library.
  decltype(&xcb_connect) connect = nullptr;
  decltype(&xcb_disconnect) disconnect = nullptr;
  decltype(&xcb_connection_has_error) has_error = nullptr;
  decltype(&xcb_get_setup) get_setup = nullptr;
  decltype(&xcb_setup_roots_iterator) roots = nullptr;
  decltype(&xcb_screen_next) screen_next = nullptr;
  decltype(&xcb_intern_atom) intern_atom = nullptr;
  decltype(&xcb_intern_atom_reply) intern_atom_reply = nullptr;
  decltype(&xcb_query_tree) query_tree = nullptr;
  decltype(&xcb_query_tree_reply) query_tree_reply = nullptr;
  decltype(&xcb_query_tree_children) tree_children = nullptr;
  decltype(&xcb_query_tree_children_length) tree_children_length = nullptr;
  decltype(&xcb_get_property) get_property = nullptr;
  decltype(&xcb_get_property_reply) get_property_reply = nullptr;
  decltype(&xcb_get_property_value) property_value = nullptr;
  decltype(&xcb_get_property_value_length) property_value_length = nullptr;
  decltype(&xcb_get_window_attributes) get_attributes = nullptr;
  decltype(&xcb_get_window_attributes_reply) get_attributes_reply = nullptr;
  decltype(&xcb_configure_window) configure_window = nullptr;
  decltype(&xcb_set_input_focus) set_input_focus = nullptr;
  decltype(&xcb_send_event) send_event = nullptr;
  decltype(&xcb_flush) flush = nullptr;
  // True only when every function above was found. The pointers may be called only then, as some
  // can be null otherwise.
  bool loaded = false;
};

// Loads the library on the first call and hands every caller the same table. The outcome is final
// for the process: after a failure no later call tries again.
const Xcb& LoadXcb() {
  static Xcb xcb;
  static std::once_flag once;
  std::call_once(once, [] {
    void* library = ::dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return;
    bool all = true;
    auto load = [&](auto& function, const char* name) {
      // `function` is a reference to one of the table's members, so its type must lose the
      // reference before it can serve as the target of the cast.
      function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(library, name));
      all = all && function != nullptr;
    };
    load(xcb.connect, "xcb_connect");
    load(xcb.disconnect, "xcb_disconnect");
    load(xcb.has_error, "xcb_connection_has_error");
    load(xcb.get_setup, "xcb_get_setup");
    load(xcb.roots, "xcb_setup_roots_iterator");
    load(xcb.screen_next, "xcb_screen_next");
    load(xcb.intern_atom, "xcb_intern_atom");
    load(xcb.intern_atom_reply, "xcb_intern_atom_reply");
    load(xcb.query_tree, "xcb_query_tree");
    load(xcb.query_tree_reply, "xcb_query_tree_reply");
    load(xcb.tree_children, "xcb_query_tree_children");
    load(xcb.tree_children_length, "xcb_query_tree_children_length");
    load(xcb.get_property, "xcb_get_property");
    load(xcb.get_property_reply, "xcb_get_property_reply");
    load(xcb.property_value, "xcb_get_property_value");
    load(xcb.property_value_length, "xcb_get_property_value_length");
    load(xcb.get_attributes, "xcb_get_window_attributes");
    load(xcb.get_attributes_reply, "xcb_get_window_attributes_reply");
    load(xcb.configure_window, "xcb_configure_window");
    load(xcb.set_input_focus, "xcb_set_input_focus");
    load(xcb.send_event, "xcb_send_event");
    load(xcb.flush, "xcb_flush");
    // The library stays loaded for the rest of the run: its functions are kept.
    xcb.loaded = all;
  });
  return xcb;
}

// One connection to the X server named by DISPLAY, closed with the object.
class XConnection {
 public:
  // Leaves the object in one of two states: connected with root_ set, or connection_ null. Callers
  // must check Ok before using any other method, as those do not test the connection themselves.
  XConnection() : xcb_(LoadXcb()) {
    const char* display = std::getenv("DISPLAY");
    if (!xcb_.loaded || display == nullptr || *display == '\0') return;
    int screen_number = 0;
    connection_ = xcb_.connect(display, &screen_number);
    if (connection_ == nullptr) return;
    // xcb_connect reports failure through an error state on the object it returns, and even a
    // failed connection has to be released with xcb_disconnect.
    if (xcb_.has_error(connection_) != 0) {
      xcb_.disconnect(connection_);
      connection_ = nullptr;
      return;
    }
    xcb_screen_iterator_t screens = xcb_.roots(xcb_.get_setup(connection_));
    // The display name can select a screen: ":0.1" gives screen_number 1, so one step leads to the
    // second screen. If the server has fewer screens, rem runs out and the connection is given up.
    for (int i = 0; i < screen_number && screens.rem > 0; ++i) xcb_.screen_next(&screens);
    if (screens.rem <= 0) {
      xcb_.disconnect(connection_);
      connection_ = nullptr;
      return;
    }
    root_ = screens.data->root;
  }
  ~XConnection() {
    if (connection_ != nullptr) xcb_.disconnect(connection_);
  }
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;

  bool Ok() const { return connection_ != nullptr; }

  xcb_atom_t Atom(const char* name) {
    // The 0 asks the server to create the name if it does not exist yet, so XCB_ATOM_NONE here
    // means the request failed. Replies are allocated by xcb and must be freed by the caller, here
    // and below.
    xcb_intern_atom_reply_t* reply = xcb_.intern_atom_reply(
        connection_, xcb_.intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    if (reply == nullptr) return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
  }

  // A mapped window whose _NET_WM_PID is `pid`: the top-level windows and, below a window manager's frames,
  // their children.
  xcb_window_t FindWindowOfPid(int pid) {
    // The atom is kept in the object because Run repeats this search at every poll, and each
    // lookup costs a round trip to the server.
    if (pid_atom_ == XCB_ATOM_NONE) pid_atom_ = Atom("_NET_WM_PID");
    if (pid_atom_ == XCB_ATOM_NONE) return 0;
    // Each window examined costs at least one round trip, so the search stops at two levels. A
    // window that vanishes meanwhile gives a null reply and is passed over.
    for (xcb_window_t top : Children(root_)) {
      if (ShowsWithPid(top, pid)) return top;
      for (xcb_window_t inner : Children(top)) {
        if (ShowsWithPid(inner, pid)) return inner;
      }
    }
    return 0;
  }

  void Raise(xcb_window_t window) {
    const uint32_t above[] = {XCB_STACK_MODE_ABOVE};
    xcb_.configure_window(connection_, window, XCB_CONFIG_WINDOW_STACK_MODE, above);
    // A window manager raises and focuses on this request; without one, the two calls around it do the work.
    const xcb_atom_t active = Atom("_NET_ACTIVE_WINDOW");
    if (active != XCB_ATOM_NONE) {
      xcb_client_message_event_t message{};
      message.response_type = XCB_CLIENT_MESSAGE;
      message.format = 32;
      message.window = window;
      message.type = active;
      message.data.data32[0] = 2;  // the request comes from a pager-like tool, which window managers honour
      message.data.data32[1] = XCB_CURRENT_TIME;
      // The message goes to the root window with the substructure masks because that is where a
      // window manager listens for such requests.
      xcb_.send_event(connection_, 0, root_,
                      XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                      reinterpret_cast<const char*>(&message));
    }
    // The X server rejects a focus request for a window that is not viewable, so this is checked
    // first.
    if (Shows(window)) {
      xcb_.set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    }
    // Requests are only queued until now; without the flush the last ones could still be in the
    // buffer when the caller closes the connection.
    xcb_.flush(connection_);
  }

 private:
  std::vector<xcb_window_t> Children(xcb_window_t window) {
    std::vector<xcb_window_t> children;
    xcb_query_tree_reply_t* reply = xcb_.query_tree_reply(connection_, xcb_.query_tree(connection_, window), nullptr);
    if (reply == nullptr) return children;
    const xcb_window_t* list = xcb_.tree_children(reply);
    const int count = xcb_.tree_children_length(reply);
    // The list points into the reply, so it is copied before the reply is freed.
    if (list != nullptr && count > 0) children.assign(list, list + count);
    std::free(reply);
    return children;
  }

  bool Shows(xcb_window_t window) {
    xcb_get_window_attributes_reply_t* reply =
        xcb_.get_attributes_reply(connection_, xcb_.get_attributes(connection_, window), nullptr);
    if (reply == nullptr) return false;
    // Viewable is stricter than mapped: all ancestors of the window must be mapped too.
    const bool viewable = reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return viewable;
  }

  // Reads a single 32-bit value of the property. A window without it, or with one of another type,
  // yields no value and does not match. Visibility is asked only after the process id matched,
  // which saves a round trip for all other windows.
  bool ShowsWithPid(xcb_window_t window, int pid) {
    xcb_get_property_reply_t* reply = xcb_.get_property_reply(
        connection_, xcb_.get_property(connection_, 0, window, pid_atom_, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    if (reply == nullptr) return false;
    bool match = false;
    if (reply->format == 32 && xcb_.property_value_length(reply) >= 4) {
      uint32_t value = 0;
      std::memcpy(&value, xcb_.property_value(reply), sizeof value);
      match = static_cast<int>(value) == pid;
    }
    std::free(reply);
    return match && Shows(window);
  }

  const Xcb& xcb_;
  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = 0;
  xcb_atom_t pid_atom_ = XCB_ATOM_NONE;
};

// The tool to run and its file: zenity first, kdialog when zenity is missing.
bool ChooseTool(Tool* tool, std::string* program) {
  std::string zenity;
  std::string kdialog;
  {
    // The names are copied under the lock, so the search through the folders of PATH runs without
    // holding it.
    std::lock_guard<std::mutex> lock(g_programs_mutex);
    zenity = g_zenity;
    kdialog = g_kdialog;
  }
  *program = FindProgram(zenity);
  *tool = Tool::kZenity;
  if (program->empty()) {
    *program = FindProgram(kdialog);
    *tool = Tool::kKdialog;
  }
  return !program->empty();
}

}  // namespace

// Blocks until the dialog is over. Returns the chosen path, or "" both when the user or Cancel
// ended it and when it failed; only a failure leaves a text in `error`, which is cleared at the
// start for that reason.
std::string FileDialog::Run(const FileDialogOptions& options, const ShownFn& shown, std::string* error) {
  if (error) error->clear();
  Tool tool = Tool::kZenity;
  ProcessSpec spec;
  if (!ChooseTool(&tool, &spec.program)) {
    if (error) *error = kNoTool;
    return {};
  }
  spec.arguments = tool == Tool::kZenity ? ZenityArguments(options) : KdialogArguments(options);
  spec.capture_stdout = true;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Run does not reset the flag, so a Cancel that arrived before it also counts and no child is
    // started.
    if (cancelled_) return {};
  }

  Process child;
  std::string start_error;
  if (!child.Start(spec, &start_error)) {
    if (error) *error = start_error.empty() ? kToolFailed : start_error;
    return {};
  }

  // Wait for the child, looking for its window until it shows, and end it when cancelled.
  std::optional<XConnection> x;
  bool window_seen = false;
  int exit_code = -1;
  while (!child.Poll(&exit_code)) {
    if (!window_seen && shown) {
      // The connection is opened at the first look and reused for later polls, and not at all when
      // the caller passed no callback.
      if (!x) x.emplace();
      if (!x->Ok()) {
        // Marking the window as seen ends the search for good; `shown` is then never called, but
        // the dialog runs on as usual.
        window_seen = true;  // no X server to look at: the dialog's window stays unknown
      } else if (const xcb_window_t window = x->FindWindowOfPid(child.Pid())) {
        window_seen = true;
        // The search is over, so its connection is closed before the callback runs.
        x.reset();
        shown(window);
      }
    }
    // This wait is also the pause between polls, and Cancel cuts it short. A child that has
    // already ended leaves the loop before this test, so its result is still delivered.
    if (WaitCancelled(kPollIntervalMs)) {
      child.Kill();
      return {};
    }
  }

  std::string output;
  child.Wait(&output);
  // The error text stays empty here, which lets the caller tell a dismissed dialog from one that
  // failed.
  if (exit_code == kExitCancelled) return {};
  if (exit_code != kExitChosen) {
    if (error) *error = kToolFailed;
    return {};
  }
  // One path and its line end; the path itself may hold any other byte.
  if (!output.empty() && output.back() == '\n') output.pop_back();
  if (!output.empty() && output.back() == '\r') output.pop_back();
  return output;
}

// Can be called from any thread while Run is waiting. The flag is set under the mutex so that the
// change cannot slip in between the waiter's test and its sleep, which would lose the wake-up
// until the poll interval ends.
void FileDialog::Cancel() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    cancelled_ = true;
  }
  wake_.notify_all();
}

bool FileDialog::WaitCancelled(int milliseconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate makes wake-ups without a Cancel harmless and returns at once if the flag was
  // already set. The result is false when the time simply ran out.
  return wake_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return cancelled_; });
}

NativeWindow NativeWindowOf(SDL_Window* window) {
  if (window == nullptr) return 0;
  SDL_SysWMinfo info;
  // SDL requires the version to be filled in before the query, as it uses it to check the layout
  // of the structure.
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) return 0;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (info.subsystem == SDL_SYSWM_X11) return static_cast<NativeWindow>(info.info.x11.window);
#endif
  // Under another video driver, such as Wayland, there is no X window id; 0 is what the argument
  // builders take as no owner.
  return 0;
}

void RaiseNativeWindow(NativeWindow window) {
  // X window ids have 32 bits; a larger value would be cut by the cast below and could name a
  // different window.
  if (window == 0 || window > 0xFFFFFFFFu) return;
  XConnection x;
  if (x.Ok()) x.Raise(static_cast<xcb_window_t>(window));
}

// An empty name restores the default. A name with a '/' is taken as a path and any other is looked
// up through PATH. Dialogs already running keep the program they started with.
void SetFileDialogPrograms(const std::string& zenity, const std::string& kdialog) {
  std::lock_guard<std::mutex> lock(g_programs_mutex);
  g_zenity = zenity.empty() ? "zenity" : zenity;
  g_kdialog = kdialog.empty() ? "kdialog" : kdialog;
}

}  // namespace qst::plat
