/*
 * Runs real child processes and checks how they are started, watched, read and reaped. A
 * ProcessSpec describes the child; RunAndWait does it all in one call, while a Process object is
 * started and then polled, waited for or killed. The result is the exit code, -1 when a signal
 * ended the child, or -2 from RunAndWait when it could not start. Captured output has to be read
 * while the child runs, since a full pipe would stop it. Waits for other processes have a time
 * limit.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <climits>
#include <thread>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace qst::plat {
namespace {

using qst::test::TempDir;

// The script is one argument to sh -c. Output is not captured unless the caller sets
// capture_stdout.
ProcessSpec Shell(const std::string& script) {
  ProcessSpec spec;
  spec.program = "/bin/sh";
  spec.arguments = {"-c", script};
  return spec;
}

// Waits for a condition that another process brings about, with a generous bound so a fault fails instead of
// hanging the suite.
template <typename Condition>
bool AwaitCondition(Condition condition) {
  // The steady clock is not moved by changes to the system time. The condition is tested before
  // the time limit, so it gets at least one try.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// True while `pid` exists and has not been reaped (a zombie still has its /proc entry).
bool PidExists(int pid) { return qst::test::Exists("/proc/" + std::to_string(pid)); }

// A copy under its own name lets a test look for that name without meeting other sleep processes.
// The copy holds only the bytes, so the execute bit is set separately.
std::string CopyOfSleep(const TempDir& dir, const std::string& name) {
  std::string path = dir / name;
  qst::test::WriteFile(path, qst::test::ReadFile("/bin/sleep"));
  ::chmod(path.c_str(), 0755);
  return path;
}

TEST(ProcessTest, ArgumentsReachTheChildExactly) {
  struct Case {
    std::vector<std::string> arguments;
    std::string printed;
  };
  const Case cases[] = {
      {{"plain"}, "[plain]"},
      {{"two words", "x"}, "[two words][x]"},
      {{"\"quoted\"", "it's"}, "[\"quoted\"][it's]"},
      {{"", "after empty", ""}, "[][after empty][]"},
      {{"back\\slash\\", "$HOME", "*", "a;b|c"}, "[back\\slash\\][$HOME][*][a;b|c]"},
      {{"-n", "--flag"}, "[-n][--flag]"},
  };
  for (const Case& c : cases) {
    ProcessSpec spec;
    spec.program = "/usr/bin/printf";
    // printf repeats its format for each argument, so {"two words", "x"} prints [two words][x] and
    // an empty argument shows as []. No shell takes part, so $HOME and * must arrive as written.
    spec.arguments = {"[%s]"};
    spec.arguments.insert(spec.arguments.end(), c.arguments.begin(), c.arguments.end());
    spec.capture_stdout = true;
    std::string output, error;
    EXPECT_EQ(RunAndWait(spec, &output, &error), 0) << error;
    EXPECT_EQ(output, c.printed);
  }
}

TEST(ProcessTest, RunsInTheWorkingFolder) {
  TempDir dir;
  qst::test::WriteFile(dir / "with space/marker.txt", "here");
  ProcessSpec spec = Shell("pwd; cat marker.txt");
  spec.working_dir = dir / "with space";
  spec.capture_stdout = true;
  std::string output, error;
  ASSERT_EQ(RunAndWait(spec, &output, &error), 0) << error;
  // pwd prints the resolved path, which differs from working_dir when the temporary folder lies
  // behind a link.
  char real[PATH_MAX];
  ASSERT_NE(::realpath(spec.working_dir.c_str(), real), nullptr);
  EXPECT_EQ(output, std::string(real) + "\nhere");
}

TEST(ProcessTest, ReportsTheExitCode) {
  // An exit status has eight bits, so 255 is the largest a child can report.
  for (int code : {0, 1, 7, 255}) {
    std::string error;
    EXPECT_EQ(RunAndWait(Shell("exit " + std::to_string(code)), nullptr, &error), code);
    EXPECT_EQ(error, "") << code;
  }
}

TEST(ProcessTest, DeathBySignalIsAFailure) {
  for (const char* signal_name : {"KILL", "TERM", "SEGV"}) {
    std::string error;
    // $$ is the shell's own process id, so the script ends itself. The result -1 cannot be
    // mistaken for an exit code, which lies between 0 and 255.
    EXPECT_EQ(RunAndWait(Shell(std::string("kill -") + signal_name + " $$"), nullptr, &error), -1);
    EXPECT_NE(error, "") << signal_name;
  }
}

TEST(ProcessTest, AProgramThatCannotStartGivesASentence) {
  TempDir dir;
  qst::test::WriteFile(dir / "not-a-program.exe", "plain text");
  struct Case {
    std::string program;
    std::string working_dir;
  };
  const Case cases[] = {
      {dir / "missing/Tobble.exe", ""},
      {dir / "not-a-program.exe", ""},  // not executable
      {"/bin/true", dir / "no such folder"},
  };
  for (const Case& c : cases) {
    ProcessSpec spec;
    spec.program = c.program;
    spec.working_dir = c.working_dir;
    std::string error;
    // The message names the program even where the working folder is at fault, as in the last
    // case.
    EXPECT_EQ(RunAndWait(spec, nullptr, &error), -2) << c.program;
    EXPECT_NE(error.find(c.program), std::string::npos) << error;
    EXPECT_EQ(error.back(), '.') << error;
  }
  Process process;
  std::string error;
  // A spec without a program fails in Start, and the handle stays idle.
  EXPECT_FALSE(process.Start(ProcessSpec{}, &error));
  EXPECT_NE(error, "");
  EXPECT_FALSE(process.Running());
}

TEST(ProcessTest, CapturesLargeOutputWithoutBlocking) {
  // More than a pipe holds, so the child blocks unless the output is read while it runs.
  ProcessSpec spec;
  spec.program = "head";
  spec.search_path = true;
  spec.arguments = {"-c", "1000000", "/dev/zero"};
  spec.capture_stdout = true;
  std::string output, error;
  ASSERT_EQ(RunAndWait(spec, &output, &error), 0) << error;
  EXPECT_EQ(output.size(), 1000000u);
  EXPECT_EQ(output.find_first_not_of('\0'), std::string::npos);
}

TEST(ProcessTest, OutputIsCapturedThroughPolling) {
  Process process;
  ProcessSpec spec = Shell("head -c 300000 /dev/zero; exit 4");
  spec.capture_stdout = true;
  std::string error;
  ASSERT_TRUE(process.Start(spec, &error)) << error;
  int code = -9;
  // The 300000 bytes exceed the 64 KiB a Linux pipe holds by default, so Poll has to empty the
  // pipe as it goes, or the child would not reach its exit.
  EXPECT_TRUE(AwaitCondition([&] { return process.Poll(&code); }));
  EXPECT_EQ(code, 4);
  EXPECT_FALSE(process.Running());
  std::string output;
  // Wait still works after Poll has reported the end: it repeats the code and hands over the
  // output gathered so far.
  EXPECT_EQ(process.Wait(&output), 4);
  EXPECT_EQ(output.size(), 300000u);
}

TEST(ProcessTest, AGrandchildHoldingThePipeDoesNotHoldWait) {
  // The child ends at once; the background sleep it leaves behind keeps the captured pipe open.
  ProcessSpec spec = Shell("sleep 30 & echo $!; exit 0");
  spec.capture_stdout = true;
  std::string output, error;
  EXPECT_EQ(RunAndWait(spec, &output, &error), 0);
  int grandchild = std::atoi(output.c_str());
  // atoi gives 0 for text without a number, and kill with 0 would signal the test's own process
  // group, so the test must stop here.
  ASSERT_GT(grandchild, 0) << output;
  EXPECT_EQ(output, std::to_string(grandchild) + "\n");
  // Wait came back while the pipe's other holder still runs.
  EXPECT_TRUE(PidExists(grandchild));
  ::kill(grandchild, SIGKILL);
}

TEST(ProcessTest, ExtraEnvironmentIsSetOnTop) {
  ::setenv("QST_PROCESS_TEST_KEPT", "kept", 1);
  ::setenv("QST_PROCESS_TEST_REPLACED", "old", 1);
  ProcessSpec spec = Shell("printf '%s|%s|%s' \"$QST_PROCESS_TEST_KEPT\" \"$QST_PROCESS_TEST_REPLACED\" "
                           "\"$QST_PROCESS_TEST_NEW\"");
  // The first entry replaces an inherited variable and the second adds one. Only the first equals
  // sign separates name and value, so "a=b c" arrives whole.
  spec.extra_env = {{"QST_PROCESS_TEST_REPLACED", "new value"}, {"QST_PROCESS_TEST_NEW", "a=b c"}};
  spec.capture_stdout = true;
  std::string output, error;
  EXPECT_EQ(RunAndWait(spec, &output, &error), 0) << error;
  EXPECT_EQ(output, "kept|new value|a=b c");
  ::unsetenv("QST_PROCESS_TEST_KEPT");
  ::unsetenv("QST_PROCESS_TEST_REPLACED");
}

TEST(ProcessTest, OpenDescriptorsAreNotInherited) {
  TempDir dir;
  qst::test::WriteFile(dir / "leak-marker", "x");
  // Opened without close-on-exec on purpose, as a library might.
  int leaked = ::open((dir / "leak-marker").c_str(), O_RDONLY);
  ASSERT_GE(leaked, 0);
  ProcessSpec spec;
  spec.program = "ls";
  spec.search_path = true;
  // In ls, /proc/self is ls itself, and the long format prints where each descriptor leads, so an
  // inherited one would show the marker's name.
  spec.arguments = {"-l", "/proc/self/fd/"};
  spec.capture_stdout = true;
  std::string output, error;
  EXPECT_EQ(RunAndWait(spec, &output, &error), 0) << error;
  ::close(leaked);
  // An empty listing would pass the next check without proving anything.
  EXPECT_NE(output, "");
  EXPECT_EQ(output.find("leak-marker"), std::string::npos) << output;
}

TEST(ProcessTest, KillEndsAndReapsTheChild) {
  TempDir dir;
  Process process;
  ProcessSpec spec;
  spec.program = CopyOfSleep(dir, "sleeper");
  spec.arguments = {"30"};
  std::string error;
  ASSERT_TRUE(process.Start(spec, &error)) << error;
  // The id is kept from before the kill because the check below needs it.
  int pid = process.Pid();
  ASSERT_GT(pid, 0);
  int code = 0;
  EXPECT_FALSE(process.Poll(&code));
  process.Kill();
  EXPECT_FALSE(process.Running());
  // An ended child keeps its /proc entry until it is reaped, so its absence shows that Kill waited
  // for it.
  EXPECT_FALSE(PidExists(pid));
  EXPECT_EQ(process.Wait(), -1);
}

TEST(ProcessTest, ADroppedHandleStillHasItsChildReaped) {
  // Declared outside the block, so the id outlives the handle that is destroyed there.
  int pid = -1;
  {
    Process process;
    std::string error;
    ASSERT_TRUE(process.Start(Shell("sleep 0.2"), &error)) << error;
    pid = process.Pid();
  }
  EXPECT_TRUE(AwaitCondition([&] { return !PidExists(pid); }));
}

TEST(ProcessTest, AMovedHandleKeepsTheChild) {
  Process first;
  std::string error;
  ASSERT_TRUE(first.Start(Shell("exit 5"), &error)) << error;
  // The child moves first by construction and then by assignment; the last handle alone collects
  // its exit code.
  Process second(std::move(first));
  EXPECT_FALSE(first.Running());
  Process third;
  third = std::move(second);
  EXPECT_EQ(third.Wait(), 5);
}

TEST(ProcessTest, IsProcessRunningFindsAChildByName) {
  TempDir dir;
  struct Case {
    std::string file_name;
    std::vector<std::string> found;
    std::vector<std::string> not_found;
  };
  // Case is ignored and a final ".exe" may be given, but part of a name is no match. The kernel's
  // comm keeps 15 characters, here "QstVeryLongSlee", which "QstVeryLongSleeperOther" shares, so
  // the full name has to be compared.
  const Case cases[] = {
      {"QstSleeper", {"QstSleeper", "qstsleeper", "QSTSLEEPER.EXE"}, {"QstSleepe", "QstSleeperX"}},
      // Longer than the kernel keeps in comm.
      {"QstVeryLongSleeperName", {"qstverylongsleepername", "QstVeryLongSleeperName.exe"},
       {"QstVeryLongSleeperOther", "QstVeryLongSle"}},
  };
  for (const Case& c : cases) {
    ProcessSpec spec;
    spec.program = CopyOfSleep(dir, c.file_name);
    spec.arguments = {"30"};
    Process process;
    std::string error;
    ASSERT_TRUE(process.Start(spec, &error)) << error;
    // The name is the new program's only once the child has run exec.
    EXPECT_TRUE(AwaitCondition([&] { return IsProcessRunning(c.found.front()); })) << c.file_name;
    for (const auto& name : c.found) EXPECT_TRUE(IsProcessRunning(name)) << name;
    for (const auto& name : c.not_found) EXPECT_FALSE(IsProcessRunning(name)) << name;
    process.Kill();
    // No waiting is needed here, since Kill returns with the child already reaped.
    EXPECT_FALSE(IsProcessRunning(c.found.front())) << c.file_name;
  }
  EXPECT_FALSE(IsProcessRunning(""));
}

}  // namespace
}  // namespace qst::plat
