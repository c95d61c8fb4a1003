// An install killed at every step it takes, then the clean-up that the next start runs: the folder must hold
// one whole version, old or new, and its program must run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "support/game_folder.h"
#include "support/temp_dir.h"
#include "update/cleanup_old_files.h"
#include "update/install_files.h"
#include "update/manifest.h"
#include "update/updater_config.h"

namespace qst {
namespace {

namespace fs = std::filesystem;
using test::FileTable;
using test::ReadFile;
using test::RunShell;
using test::RunShellOutput;
using test::TempDir;
using test::WriteFile;

constexpr const char* kList = "update-files.txt";
constexpr const char* kProgram = "Port.exe";

struct Event {
  InstallStep step;
  std::size_t index;
};

const char* StepName(InstallStep step) {
  switch (step) {
    case InstallStep::kNewCopyWritten: return "new copy written";
    case InstallStep::kMovedAside: return "moved aside";
    case InstallStep::kMovedIn: return "moved in";
    case InstallStep::kOldRemoved: return "old copy removed";
  }
  return "?";
}

class InstallKillTest : public ::testing::Test {
 protected:
  TempDir dir;
  const std::string pristine = dir / "pristine";  // version 1 as installed
  const std::string update = dir / "update";      // version 2 as unpacked
  std::string old_list;
  std::string new_list;
  std::vector<std::string> plan;

  static FileTable Version(int v) {
    FileTable files = {
        {kProgram, "#!/bin/sh\necho version " + std::to_string(v) + "\n"},
        {"data/common.bin", test::RandomBytes(3000, 7)},
        {"data/level1.bin", test::RandomBytes(5000 + v, 10 + v)},
    };
    if (v == 1) files.push_back({"dropped.txt", "only in version 1"});
    if (v == 2) {
      files.push_back({"data/new/level2.bin", test::RandomBytes(4000, 20)});
      files.push_back({"readme.txt", "version 2 notes"});
    }
    return files;
  }

  static std::vector<std::string> Paths(const FileTable& files) {
    std::vector<std::string> paths;
    for (const auto& file : files) paths.push_back(file.first);
    return paths;
  }

  void SetUp() override {
    test::WriteTree(pristine, Version(1));
    ::chmod((pristine + "/" + kProgram).c_str(), 0755);
    old_list = test::FileListFor(pristine, Paths(Version(1)), "1.0.0");
    WriteFile(pristine + "/" + kList, old_list);
    test::WriteTree(update, Version(2));
    new_list = test::FileListFor(update, Paths(Version(2)), "2.0.0");
    WriteFile(update + "/" + kList, new_list);

    auto manifest = ParseManifest(new_list, nullptr);
    ASSERT_TRUE(manifest);
    plan = PlanInstall(pristine, *manifest, {}, std::numeric_limits<std::uint64_t>::max());
    plan.push_back(kList);
  }

  void TearDown() override { SetInstallStepHookForTesting(nullptr); }

  std::string FreshCopy(const std::string& name) {
    const std::string folder = dir / name;
    EXPECT_EQ(RunShell("cp -a '" + pristine + "' '" + folder + "'"), 0);
    return folder;
  }

  // Every step an undisturbed install takes, in order.
  std::vector<Event> Steps() {
    const std::string folder = FreshCopy("dry-run");
    std::vector<Event> events;
    SetInstallStepHookForTesting([&](InstallStep step, std::size_t index) { events.push_back({step, index}); });
    EXPECT_EQ(InstallFiles(update, folder, plan, nullptr, kProgram).code, kInstalled);
    SetInstallStepHookForTesting(nullptr);
    return events;
  }

  // Installs into `folder` in a child process that is killed the moment it reaches `at`.
  void InstallKilledAt(const std::string& folder, Event at) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      SetInstallStepHookForTesting([at](InstallStep step, std::size_t index) {
        if (step == at.step && index == at.index) ::kill(::getpid(), SIGKILL);
      });
      InstallFiles(update, folder, plan, nullptr, kProgram);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the install was not killed";
  }

  // What the launcher does first at its next start.
  static void StartAgain(const std::string& folder) {
    UpdaterConfig config;
    config.game_folder = folder;
    config.program_file = kProgram;
    CleanupOldFiles(config);
  }

  // The folder holds one version whole and its program runs; returns that version's number, 0 for neither.
  int WholeVersion(const std::string& folder) {
    EXPECT_EQ(test::SideFiles(folder), std::vector<std::string>{});
    const std::string list = ReadFile(folder + "/" + kList);
    int version = list == old_list ? 1 : list == new_list ? 2 : 0;
    if (version == 0 || !test::TreeMatchesList(folder, list)) return 0;
    std::string said = RunShellOutput("'" + folder + "/" + kProgram + "'");
    return said == "version " + std::to_string(version) + "\n" ? version : 0;
  }
};

TEST_F(InstallKillTest, EveryKillLeavesOneWholeVersionThatRuns) {
  const std::vector<Event> events = Steps();
  // Five files: three passes of five, three and five steps, plus the three old copies removed.
  ASSERT_EQ(plan.size(), 5u);
  ASSERT_EQ(events.size(), 5u + 3u + 5u + 3u);
  const std::size_t list_index = plan.size() - 1;

  int n = 0;
  for (const Event& event : events) {
    SCOPED_TRACE(std::string("killed after: ") + StepName(event.step) + " of " + plan[event.index]);
    const std::string folder = FreshCopy("kill" + std::to_string(n++));
    InstallKilledAt(folder, event);
    StartAgain(folder);
    // Until the file list itself is in place the old version stands; from then on the new one.
    bool list_in = event.step == InstallStep::kOldRemoved ||
                   (event.step == InstallStep::kMovedIn && event.index == list_index);
    EXPECT_EQ(WholeVersion(folder), list_in ? 2 : 1);
  }
}

TEST_F(InstallKillTest, AKillWhileTheListCopyWasWrittenLeavesTheOldVersion) {
  // The list's copy is the first one written; killed while it was written, what reached the disk of it is cut
  // in the middle of a line, and no other copy exists yet.
  const std::string folder = FreshCopy("cut");
  InstallKilledAt(folder, {InstallStep::kNewCopyWritten, plan.size() - 1});
  ASSERT_EQ(test::SideFiles(folder), (std::vector<std::string>{"./update-files.txt.new"}));
  WriteFile(folder + "/" + kList + ".new", new_list.substr(0, new_list.size() - 12));
  StartAgain(folder);
  EXPECT_EQ(WholeVersion(folder), 1);
}

TEST_F(InstallKillTest, AnInstallAfterAKillCompletesTheNewVersion) {
  const std::string folder = FreshCopy("again");
  InstallKilledAt(folder, {InstallStep::kMovedIn, 2});
  StartAgain(folder);
  auto manifest = ParseManifest(new_list, nullptr);
  ASSERT_TRUE(manifest);
  std::vector<std::string> again = PlanInstall(folder, *manifest, {}, std::numeric_limits<std::uint64_t>::max());
  again.push_back(kList);
  EXPECT_EQ(InstallFiles(update, folder, again, nullptr, kProgram).code, kInstalled);
  EXPECT_EQ(WholeVersion(folder), 2);
}

}  // namespace
}  // namespace qst
