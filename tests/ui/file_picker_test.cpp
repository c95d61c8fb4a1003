#include "ui/file_picker.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/hub_config.h"
#include "platform/file_dialog.h"
#include "platform/process.h"
#include "support/temp_dir.h"

namespace qst::hub {
namespace {

using namespace std::chrono_literals;
using test::TempDir;

constexpr const char* kTitle = "Choose your Tobble Skidorama disc image";

// Every window the picker asked to raise.
std::mutex g_raised_mutex;
std::vector<plat::NativeWindow> g_raised;

void RecordRaise(plat::NativeWindow window) {
  std::lock_guard<std::mutex> lock(g_raised_mutex);
  g_raised.push_back(window);
}

std::vector<plat::NativeWindow> Raised() {
  std::lock_guard<std::mutex> lock(g_raised_mutex);
  return g_raised;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool Contains(const std::vector<std::string>& list, const std::string& item) {
  for (const std::string& entry : list) {
    if (entry == item) return true;
  }
  return false;
}

// Waits for the condition, polling; false when it did not come within the limit.
template <typename Condition>
bool Await(Condition condition, std::chrono::milliseconds limit = 20000ms) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

bool AwaitResult(PickerResult* result, std::chrono::milliseconds limit = 20000ms) {
  return Await([&] { return TakePickerResult(result); }, limit);
}

plat::NativeWindow KnownDialogWindow() {
  PickerState& state = GetPickerState();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.dialog_window;
}

class FilePickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GetHubConfig() = MakeHubConfig();
    {
      std::lock_guard<std::mutex> lock(g_raised_mutex);
      g_raised.clear();
    }
    SetRaiseWindowHook(RecordRaise);
  }
  void TearDown() override {
    StopFilePicker();
    plat::SetFileDialogPrograms("", "");
    SetRaiseWindowHook(nullptr);
    ::unsetenv("TSK_TEST_BACKGROUND");
  }

  // A shell script standing in for a dialog tool; it writes its arguments, one a line, to args.txt first.
  std::string Script(const std::string& name, const std::string& body) {
    const std::string path = dir_ / name;
    test::WriteFile(path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + Args() + "'\n" + body);
    ::chmod(path.c_str(), 0755);
    return path;
  }
  std::string Args() const { return dir_ / "args.txt"; }
  std::vector<std::string> ArgsGiven() const { return Lines(test::ReadFile(Args())); }
  std::string Missing(const std::string& name) const { return dir_ / ("missing/" + name); }

  TempDir dir_;
};

TEST_F(FilePickerTest, IdleOpenDoneIdle) {
  plat::SetFileDialogPrograms(Script("zenity", "echo '/discs/Tobble Skidorama (USA).cue'\n"), Missing("kdialog"));

  PickerResult result;
  EXPECT_FALSE(IsPickerOpen());
  EXPECT_FALSE(TakePickerResult(&result));

  StartFilePicker(nullptr, 0, kTitle, false);
  EXPECT_TRUE(IsPickerOpen());

  ASSERT_TRUE(AwaitResult(&result));
  EXPECT_EQ(result.game, 0);
  EXPECT_EQ(result.path, "/discs/Tobble Skidorama (USA).cue");  // spaces kept, the line end gone
  EXPECT_EQ(result.error, "");
  EXPECT_FALSE(IsPickerOpen());

  // Taken once: back to idle.
  EXPECT_FALSE(TakePickerResult(&result));

  // The PlayStation game's file types, the first one selected, letters matched in either case; no owner.
  const std::vector<std::string> args = ArgsGiven();
  ASSERT_GE(args.size(), 4u);
  EXPECT_EQ(args[0], "--file-selection");
  EXPECT_EQ(args[1], std::string("--title=") + kTitle);
  EXPECT_EQ(args[2],
            "--file-filter=PlayStation disc images (*.cue, *.bin, *.iso) | *.[cC][uU][eE] *.[bB][iI][nN] "
            "*.[iI][sS][oO]");
  EXPECT_EQ(args[3], "--file-filter=All files | *");
  EXPECT_EQ(args.size(), 4u);
}

TEST_F(FilePickerTest, SecondPressWhileOpenDoesNothing) {
  const std::string fifo = dir_ / "answer";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string starts = dir_ / "starts.txt";
  plat::SetFileDialogPrograms(
      Script("zenity", "echo started >> '" + starts + "'\nread answer < '" + fifo + "'\necho \"$answer\"\n"),
      Missing("kdialog"));

  StartFilePicker(nullptr, 0, kTitle, false);
  ASSERT_TRUE(Await([&] { return test::ReadFile(starts) == "started\n"; }));
  StartFilePicker(nullptr, 0, "Choose the folder with your Tobble Skidorama", true);
  EXPECT_TRUE(IsPickerOpen());
  PickerResult result;
  EXPECT_FALSE(TakePickerResult(&result));

  {
    std::ofstream answer(fifo);  // opens once the script reads
    answer << "/discs/first.cue\n";
  }
  ASSERT_TRUE(AwaitResult(&result));
  EXPECT_EQ(result.path, "/discs/first.cue");
  EXPECT_EQ(test::ReadFile(starts), "started\n");  // one dialog only
  EXPECT_TRUE(Contains(ArgsGiven(), std::string("--title=") + kTitle));
}

TEST_F(FilePickerTest, EndingsOfTheDialog) {
  struct Case {
    const char* name;
    const char* body;
    const char* path;
    bool error;
  };
  const Case cases[] = {
      {"chosen", "printf '/discs/a.cue\\n'\n", "/discs/a.cue", false},
      {"empty answer", "exit 0\n", "", false},
      {"cancelled", "exit 1\n", "", false},
      {"cancelled after printing", "echo /discs/a.cue\nexit 1\n", "", false},
      {"failed", "exit 5\n", "", true},
      {"killed", "kill -9 $$\n", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plat::SetFileDialogPrograms(Script("zenity", c.body), Missing("kdialog"));
    StartFilePicker(nullptr, 0, kTitle, false);
    PickerResult result;
    ASSERT_TRUE(AwaitResult(&result));
    EXPECT_EQ(result.path, c.path);
    EXPECT_EQ(!result.error.empty(), c.error) << result.error;
    EXPECT_FALSE(IsPickerOpen());
  }
}

TEST_F(FilePickerTest, NeitherToolPresentSaysSo) {
  plat::SetFileDialogPrograms(Missing("zenity"), Missing("kdialog"));
  StartFilePicker(nullptr, 0, kTitle, false);
  PickerResult result;
  ASSERT_TRUE(AwaitResult(&result));
  EXPECT_EQ(result.path, "");
  EXPECT_NE(result.error.find("zenity or kdialog"), std::string::npos) << result.error;
  EXPECT_FALSE(IsPickerOpen());

  // A program of that name that cannot be run counts as missing too.
  const std::string not_runnable = dir_ / "zenity-data";
  test::WriteFile(not_runnable, "not a program");
  plat::SetFileDialogPrograms(not_runnable, Missing("kdialog"));
  StartFilePicker(nullptr, 0, kTitle, false);
  ASSERT_TRUE(AwaitResult(&result));
  EXPECT_NE(result.error.find("zenity or kdialog"), std::string::npos) << result.error;
}

TEST_F(FilePickerTest, KdialogStandsInWhenZenityIsMissing) {
  plat::SetFileDialogPrograms(Missing("zenity"), Script("kdialog", "echo /discs/b.cue\n"));
  StartFilePicker(nullptr, 0, kTitle, false);
  PickerResult result;
  ASSERT_TRUE(AwaitResult(&result));
  EXPECT_EQ(result.path, "/discs/b.cue");

  const std::vector<std::string> args = ArgsGiven();
  ASSERT_EQ(args.size(), 6u);
  EXPECT_EQ(args[0], "--title");
  EXPECT_EQ(args[1], kTitle);
  EXPECT_EQ(args[2], "--getopenfilename");
  // args[3] is the start folder; the filter text holds one filter a line and so spans two lines here.
  EXPECT_EQ(args[4], "*.cue *.bin *.iso|PlayStation disc images (*.cue, *.bin, *.iso)");
  EXPECT_EQ(args[5], "*|All files");
}

TEST_F(FilePickerTest, ChoosingAFolderUsesNoFileTypes) {
  plat::SetFileDialogPrograms(Script("zenity", "echo /discs/extracted\n"), Missing("kdialog"));
  StartFilePicker(nullptr, 0, "Choose the folder with your Tobble Skidorama", true);
  PickerResult result;
  ASSERT_TRUE(AwaitResult(&result));
  EXPECT_EQ(result.path, "/discs/extracted");
  const std::vector<std::string> args = ArgsGiven();
  EXPECT_TRUE(Contains(args, "--directory"));
  for (const std::string& arg : args) EXPECT_EQ(arg.find("--file-filter"), std::string::npos) << arg;
}

TEST_F(FilePickerTest, StopEndsAnOpenDialogAndForgetsIt) {
  const std::string pid_file = dir_ / "pid.txt";
  plat::SetFileDialogPrograms(Script("zenity", "echo $$ > '" + pid_file + "'\nexec sleep 600\n"), Missing("kdialog"));
  StartFilePicker(nullptr, 0, kTitle, false);
  ASSERT_TRUE(Await([&] { return !Lines(test::ReadFile(pid_file)).empty(); }));
  const int pid = std::atoi(Lines(test::ReadFile(pid_file))[0].c_str());
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, 0), 0);

  StopFilePicker();  // returns once the child is gone and the thread joined

  errno = 0;
  EXPECT_EQ(::kill(pid, 0), -1);  // killed and reaped: no zombie is left either
  EXPECT_EQ(errno, ESRCH);
  EXPECT_FALSE(IsPickerOpen());
  PickerResult result;
  EXPECT_FALSE(TakePickerResult(&result));

  // The picker works again afterwards.
  plat::SetFileDialogPrograms(Script("zenity", "echo /discs/c.cue\n"), Missing("kdialog"));
  StartFilePicker(nullptr, 0, kTitle, false);
  ASSERT_TRUE(AwaitResult(&result));
  EXPECT_EQ(result.path, "/discs/c.cue");
}

TEST_F(FilePickerTest, RaisesOnlyAKnownWindowAndNeverInTestBackground) {
  ShowPickerWindow();  // no dialog, so no window known
  BringWindowToFront(0);
  EXPECT_TRUE(Raised().empty());
  BringWindowToFront(42);
  EXPECT_EQ(Raised(), std::vector<plat::NativeWindow>{42});

  ::setenv("TSK_TEST_BACKGROUND", "1", 1);
  SetRaiseWindowHook(RecordRaise);  // the variable is read again on the next use
  BringWindowToFront(43);
  EXPECT_EQ(Raised(), std::vector<plat::NativeWindow>{42});

  // Read once: later changes of the variable do not count until the switch is read again.
  ::unsetenv("TSK_TEST_BACKGROUND");
  BringWindowToFront(44);
  EXPECT_EQ(Raised(), std::vector<plat::NativeWindow>{42});
}

// The windowing system's tests need the display the suite runs under.
class FilePickerWindowTest : public FilePickerTest {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') GTEST_SKIP() << "no display";
    FilePickerTest::SetUp();
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    window_ = SDL_CreateWindow("picker owner", 0, 0, 320, 200, SDL_WINDOW_SHOWN);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
  }
  void TearDown() override {
    FilePickerTest::TearDown();
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
  }
  SDL_Window* window_ = nullptr;
};

TEST_F(FilePickerWindowTest, TheLauncherWindowOwnsTheDialog) {
  const plat::NativeWindow owner = plat::NativeWindowOf(window_);
  ASSERT_NE(owner, 0u);
  plat::SetFileDialogPrograms(Script("zenity", "echo /discs/d.cue\n"), Missing("kdialog"));
  StartFilePicker(window_, 0, kTitle, false);
  PickerResult result;
  ASSERT_TRUE(AwaitResult(&result));
  const std::vector<std::string> args = ArgsGiven();
  EXPECT_TRUE(Contains(args, "--modal"));
  EXPECT_TRUE(Contains(args, "--attach=" + std::to_string(owner)));
}

int Xdotool(const std::vector<std::string>& arguments) {
  plat::ProcessSpec spec;
  spec.program = "xdotool";
  spec.search_path = true;
  spec.arguments = arguments;
  std::string ignored;
  return plat::RunAndWait(spec, nullptr, &ignored);
}

// A display of the test's own, so that no other window test running beside it takes the keyboard focus while
// keys are typed into the dialog. DISPLAY points at it while the object lives. It never resets, so a client that
// connects just as another leaves is not cut off.
class PrivateDisplay {
 public:
  PrivateDisplay() {
    const char* previous = std::getenv("DISPLAY");
    if (previous) previous_ = previous;
    for (int n = 200 + ::getpid() % 500, tries = 0; tries < 20 && pid_ <= 0; ++n, ++tries) {
      const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
      if (test::Exists(socket)) continue;
      const int pid = std::atoi(test::RunShellOutput("Xvfb :" + std::to_string(n) +
                                                     " -screen 0 1280x1024x24 -nolisten tcp -noreset "
                                                     ">/dev/null 2>&1 & echo $!")
                                    .c_str());
      if (pid <= 0) continue;
      if (Await([&] { return test::Exists(socket) || ::kill(pid, 0) != 0; }) && ::kill(pid, 0) == 0) {
        pid_ = pid;
        ::setenv("DISPLAY", (":" + std::to_string(n)).c_str(), 1);
      }
    }
  }
  ~PrivateDisplay() {
    if (pid_ > 0) ::kill(pid_, SIGTERM);
    if (previous_.empty()) {
      ::unsetenv("DISPLAY");
    } else {
      ::setenv("DISPLAY", previous_.c_str(), 1);
    }
  }
  bool Ok() const { return pid_ > 0; }

 private:
  int pid_ = -1;
  std::string previous_;
};

// The real zenity: its window is found and raised once, and a path typed into it comes back.
TEST_F(FilePickerTest, RealZenityAnsweredByTyping) {
  PrivateDisplay display;
  ASSERT_TRUE(display.Ok()) << "no display of the test's own could be started";
  ::setenv("GSETTINGS_BACKEND", "memory", 1);  // no desktop settings service here
  const std::string disc = dir_ / "My Discs/Tobble Skidorama (USA).cue";
  test::WriteFile(disc, "FILE \"Tobble Skidorama (USA).bin\" BINARY\r\n");
  plat::SetFileDialogPrograms("", Missing("kdialog"));

  StartFilePicker(nullptr, 0, kTitle, false);
  ASSERT_TRUE(Await([] { return KnownDialogWindow() != 0; })) << "zenity's window never showed";
  const plat::NativeWindow dialog = KnownDialogWindow();
  EXPECT_EQ(Raised(), std::vector<plat::NativeWindow>{dialog});  // raised when it first showed
  ShowPickerWindow();
  EXPECT_EQ(Raised(), (std::vector<plat::NativeWindow>{dialog, dialog}));

  // The file list loads after the window shows and may swallow early keys, so the path is typed until the
  // dialog takes it.
  PickerResult result;
  bool answered = false;
  for (int attempt = 0; attempt < 15 && !answered; ++attempt) {
    Xdotool({"windowfocus", "--sync", std::to_string(dialog)});
    Xdotool({"key", "ctrl+l", "ctrl+a"});
    Xdotool({"type", "--delay", "5", disc});
    Xdotool({"key", "Return"});
    answered = AwaitResult(&result, 1000ms);
  }
  ASSERT_TRUE(answered);
  EXPECT_EQ(result.path, disc);
  EXPECT_EQ(result.error, "");
}

}  // namespace
}  // namespace qst::hub
