/*
 * Checks that a file dialog can be cancelled before and during its run, and that raising a native
 * window gives it the focus. For the dialog, a script replaces the real tool and leaves a file
 * behind once it has run, which lets a test tell whether and when the child started. The window
 * test needs a display and the xdotool program, and is skipped without a display.
 */
#include "platform/file_dialog.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/process.h"
#include "support/temp_dir.h"

namespace qst::plat {
namespace {

using namespace std::chrono_literals;

class FileDialogTest : public ::testing::Test {
 protected:
  // The chosen programs outlive a single test, so they are cleared here.
  void TearDown() override { SetFileDialogPrograms("", ""); }

  // A stand-in for zenity that notes that it ran and waits until it is ended.
  std::string WaitingTool() {
    const std::string path = dir_ / "zenity";
    // With exec, sleep takes over the shell's process, so ending the child leaves no sleep behind.
    test::WriteFile(path, "#!/bin/sh\necho ran > '" + Ran() + "'\nexec sleep 600\n");
    ::chmod(path.c_str(), 0755);
    return path;
  }
  std::string Ran() const { return dir_ / "ran.txt"; }

  test::TempDir dir_;
};

TEST_F(FileDialogTest, CancelledBeforeRunStartsNothing) {
  // The second path does not exist, so the script is the one tool that can start.
  SetFileDialogPrograms(WaitingTool(), dir_ / "missing/kdialog");
  FileDialog dialog;
  // The cancel must be remembered until Run, which then returns an empty path and also clears the
  // old error text.
  dialog.Cancel();
  std::string error = "stale";
  EXPECT_EQ(dialog.Run(FileDialogOptions{}, nullptr, &error), "");
  EXPECT_EQ(error, "");
  EXPECT_FALSE(test::Exists(Ran()));
}

TEST_F(FileDialogTest, CancelFromAnotherThreadEndsTheChild) {
  SetFileDialogPrograms(WaitingTool(), dir_ / "missing/kdialog");
  FileDialog dialog;
  std::string path = "stale";
  std::thread runner([&] { path = dialog.Run(FileDialogOptions{}, nullptr, nullptr); });
  // Cancel should meet a running child, so wait for the script's file first, for at most 20
  // seconds.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!test::Exists(Ran()) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
  // This must not be an ASSERT: leaving the test before join would destroy a running std::thread,
  // which terminates the program.
  EXPECT_TRUE(test::Exists(Ran()));
  dialog.Cancel();
  runner.join();
  // The runner thread writes path, so it may be read only after the join.
  EXPECT_EQ(path, "");
}

// Returns what RunAndWait returns and puts what xdotool printed into output; the error text is
// dropped.
int XdotoolOutput(const std::vector<std::string>& arguments, std::string* output) {
  ProcessSpec spec;
  spec.program = "xdotool";
  spec.search_path = true;
  spec.arguments = arguments;
  spec.capture_stdout = true;
  std::string ignored;
  return RunAndWait(spec, output, &ignored);
}

TEST(RaiseNativeWindowTest, TheRaisedWindowGetsTheFocus) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') GTEST_SKIP() << "no display";
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Window* first = SDL_CreateWindow("first", 0, 0, 200, 100, SDL_WINDOW_SHOWN);
  SDL_Window* second = SDL_CreateWindow("second", 50, 50, 200, 100, SDL_WINDOW_SHOWN);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  const NativeWindow first_id = NativeWindowOf(first);
  const NativeWindow second_id = NativeWindowOf(second);
  EXPECT_NE(first_id, 0u);
  EXPECT_NE(second_id, 0u);
  EXPECT_EQ(NativeWindowOf(nullptr), 0u);

  // Going back to the first window shows that a window that has lost the focus can get it again.
  for (NativeWindow target : {first_id, second_id, first_id}) {
    // The window must be on the screen before it can take the focus.
    auto raised = [&] {
      SDL_PumpEvents();
      RaiseNativeWindow(target);
      std::string focus;
      XdotoolOutput({"getwindowfocus"}, &focus);
      // The id is printed in decimal. Without output this parses as 0, which is not the id of
      // either window.
      return std::strtoull(focus.c_str(), nullptr, 10) == target;
    };
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    bool focused = false;
    while (!(focused = raised()) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(focused) << target;
  }
  RaiseNativeWindow(0);  // nothing, and no failure

  SDL_DestroyWindow(second);
  SDL_DestroyWindow(first);
  SDL_Quit();
}

}  // namespace
}  // namespace qst::plat
