/*
 * Checks the requests sent to Steam through the desktop's opener, the environment test for having
 * been started by Steam, and the search for a running client. The first test records addresses
 * instead of opening them, the second sets the variables per case, and the third runs a real child
 * process under Steam's name.
 */
#include "integration/steam_control.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "platform/process.h"
#include "support/recording_opener.h"
#include "support/temp_dir.h"
#include "update/scoped_env.h"

namespace qst {
namespace {

using test::RecordingOpener;
using test::ScopedEnv;

TEST(SteamControl, ExitAndLibraryAreSteamAddressesForTheDesktopsOpener) {
  RecordingOpener opener;
  AskSteamToExit();
  EXPECT_EQ(opener.AwaitOpened(1), std::vector<std::string>{"steam://exit"});
  OpenSteamLibrary();
  // The recorder keeps what it saw before, so the second wait is for two addresses in all.
  EXPECT_EQ(opener.AwaitOpened(2), (std::vector<std::string>{"steam://exit", "steam://open/games"}));
}

TEST(SteamControl, LaunchedFromSteamWhenEitherVariableHoldsSomething) {
  struct Case {
    const char* game_id;
    const char* app_id;
    bool launched;
  };
  // A null pointer stands for an unset variable and counts the same as an empty one. Any text is
  // enough, even "0".
  const Case cases[] = {
      {nullptr, nullptr, false}, {"", "", false},       {"3000000001", nullptr, true},
      {nullptr, "0", true},      {"", "480", true},     {"12", "", true},
  };
  for (const Case& c : cases) {
    // Both variables are set or cleared in each round, so values inherited from the shell cannot
    // decide a case.
    ScopedEnv game("SteamGameId", c.game_id);
    ScopedEnv app("SteamAppId", c.app_id);
    EXPECT_EQ(LaunchedFromSteam(), c.launched) << (c.game_id ? c.game_id : "(unset)") << " "
                                               << (c.app_id ? c.app_id : "(unset)");
  }
}

TEST(SteamControl, ARunningSteamClientIsSeenByItsProcessName) {
  test::TempDir dir;
  const std::string steam = dir / "steam";
  // The process takes its name from the file it was started from, so a copy of sleep called
  // "steam" looks like the client.
  std::filesystem::copy_file("/bin/sleep", steam);
  std::filesystem::permissions(steam, std::filesystem::perms::owner_all);
  plat::ProcessSpec spec;
  spec.program = steam;
  // Longer than the 20-second deadline below, so the child cannot end by itself while the test
  // still looks for it.
  spec.arguments = {"30"};
  plat::Process process;
  std::string error;
  ASSERT_TRUE(process.Start(spec, &error)) << error;
  // The name is the client's only once the child has run exec.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!IsSteamRunning() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // EXPECT rather than ASSERT, so the child is killed even when it was never seen.
  EXPECT_TRUE(IsSteamRunning());
  process.Kill();
}

}  // namespace
}  // namespace qst
