/*
 * Checks which targets the shell helpers accept and what they then start. The accept rule is
 * tested alone on a table of strings. The other tests put a recording script in place of the real
 * opener, call the helper, then wait until the script has written its arguments and is no longer a
 * child of this process. The opener program is set for the whole process, so a recorder has to
 * exist before the call under test and restores the setting when it ends.
 */
#include "platform/shell.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace qst::plat {
namespace {

using qst::test::TempDir;

TEST(ShellTest, OnlyAddressesAndExistingAbsolutePathsAreAllowed) {
  TempDir dir;
  qst::test::WriteFile(dir / "saves/slot 1.sav", "x");
  struct Case {
    std::string target;
    bool allowed;
  };
  const Case cases[] = {
      {"https://example.invalid/page?a=1&b=2", true},
      {"http://example.invalid/", true},
      {"HTTPS://EXAMPLE.INVALID/", true},
      {"steam://open/games", true},
      {dir.path(), true},
      {dir / "saves/slot 1.sav", true},
      {dir / "saves", true},
      {"", false},
      {"-h", false},
      {"--help", false},
      {"-https://example.invalid/", false},
      {"https://", false},
      {"https://example.invalid/\n--version", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://example.invalid/", false},
      {"steam:open", false},
      {"relative/folder", false},
      {"./saves", false},
      {dir / "missing", false},
      {dir / "missing/../saves", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsShellOpenAllowed(c.target), c.allowed) << "[" << c.target << "]";
}

// Stands in for xdg-open: writes the number of its arguments and each argument to a file, then ends.
class RecordingOpener {
 public:
  RecordingOpener() {
    script_ = dir_ / "qst-opener";
    // printf repeats its format for each argument, so one argument "a b" is recorded as "1\na
    // b\n", while a split one would start with 2. The text is written to opened.tmp and renamed
    // within the same folder, so a test that sees opened.txt sees it whole.
    qst::test::WriteFile(script_, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + dir_.path() +
                                      "/opened.tmp' && mv '" + dir_.path() + "/opened.tmp' '" + dir_.path() +
                                      "/opened.txt'\n");
    ::chmod(script_.c_str(), 0755);
    SetShellOpenProgram(script_);
  }
  ~RecordingOpener() { SetShellOpenProgram(""); }

  // What the opener was given, once it has run and been reaped.
  std::string AwaitOpened() {
    // The script writes its file before it exits, so the file alone would not show that the
    // process was reaped.
    bool done = Await([&] { return qst::test::Exists(dir_ / "opened.txt") && !OpenerIsOurChild(); });
    return done ? qst::test::ReadFile(dir_ / "opened.txt") : "(not opened)";
  }
  bool Opened() const { return qst::test::Exists(dir_ / "opened.txt"); }

 private:
  template <typename Condition>
  static bool Await(Condition condition) {
    // The steady clock keeps the 20-second limit independent of changes to the system time.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  // True while a child of ours named like the opener exists, running or as an unreaped zombie.
  static bool OpenerIsOurChild() {
    DIR* proc = ::opendir("/proc");
    if (!proc) return false;
    bool found = false;
    while (dirent* entry = ::readdir(proc)) {
      if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
      std::string stat = qst::test::ReadFile(std::string("/proc/") + entry->d_name + "/stat");
      // The process name sits in brackets and may itself contain ")", so the last one ends it. In
      // "812 (qst-opener) S 77 ..." the parent's number starts four characters after that bracket,
      // giving 77.
      auto close = stat.rfind(')');
      auto open = stat.find('(');
      if (close == std::string::npos || open == std::string::npos) continue;
      std::string comm = stat.substr(open + 1, close - open - 1);
      int parent = std::atoi(stat.c_str() + close + 4);  // ") S <ppid>"
      if (comm == "qst-opener" && parent == ::getpid()) found = true;
    }
    ::closedir(proc);
    return found;
  }

  TempDir dir_;
  std::string script_;
};

TEST(ShellTest, OpenGivesTheOpenerOneArgumentAndReapsIt) {
  const std::string targets[] = {"https://example.invalid/a b?c=\"d\"", "steam://open/bigpicture"};
  for (const std::string& target : targets) {
    RecordingOpener opener;
    ASSERT_TRUE(ShellOpen(target));
    EXPECT_EQ(opener.AwaitOpened(), "1\n" + target + "\n");
  }
}

TEST(ShellTest, RefusedTargetsStartNothing) {
  RecordingOpener opener;
  for (const std::string target : {"--help", "-x", "notes.txt", "/no/such/file", "mailto:a@example.invalid"}) {
    EXPECT_FALSE(ShellOpen(target)) << target;
  }
  EXPECT_FALSE(RevealInFileManager("relative/file.txt"));
  EXPECT_FALSE(RevealInFileManager(""));
  EXPECT_FALSE(opener.Opened());
}

TEST(ShellTest, RevealOpensTheFolderThatHoldsTheFile) {
  RecordingOpener opener;
  TempDir dir;
  qst::test::WriteFile(dir / "backups/save 1.zip", "zip");
  ASSERT_TRUE(RevealInFileManager(dir / "backups/save 1.zip"));
  // The space in the file's name and the name itself must not reach the opener: only the folder
  // arrives, as a single argument.
  EXPECT_EQ(opener.AwaitOpened(), "1\n" + (dir / "backups") + "\n");
}

}  // namespace
}  // namespace qst::plat
