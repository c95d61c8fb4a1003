/*
 * Pins what the updater's records hold before anyone fills them, how log lines reach the hook, and
 * when CanUpdate says yes. The state test starts from a fresh record, adds a release and then
 * turns on one obstacle at a time.
 */
#include "update/updater_config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qst {
namespace {

TEST(UpdaterConfigTest, DefaultsAskTheStableChannelForThisPlatformsZips) {
  UpdaterConfig config;
  EXPECT_EQ(config.repo, "");
  EXPECT_EQ(config.beta_repo, "");
  EXPECT_EQ(config.current_version, "");
  EXPECT_EQ(config.asset_glob, "*linux-x64.zip");
  EXPECT_EQ(config.game_folder, "");
  EXPECT_EQ(config.program_file, "");
  EXPECT_EQ(config.manifest_name, "update-files.txt");
  EXPECT_EQ(config.retired_name, "update-retired.txt");
  EXPECT_TRUE(config.protected_paths.empty());
  EXPECT_EQ(config.temp_dir, "");
  EXPECT_EQ(config.state_file, "");
  EXPECT_EQ(config.tag_prefix, "v");
  EXPECT_EQ(config.api_base, "https://api.github.com");
  EXPECT_FALSE(config.fetch);
  EXPECT_FALSE(config.unpack);
  EXPECT_FALSE(config.log);
}

TEST(UpdaterConfigTest, LogLinesGainThePrefixAndGoNowhereWithoutAHook) {
  UpdaterConfig config;
  // No hook is set yet, so Log has to return without calling one.
  config.Log("nobody hears this");

  std::vector<std::string> lines;
  config.log = [&lines](const std::string& line) { lines.push_back(line); };
  config.Log("stable: stable none, beta not asked, this is 1.0");

  // A copy carries its hooks with it.
  UpdaterConfig copy = config;
  // Both hooks hold a reference to the same `lines`, so the copy's line lands after the
  // original's. An empty text still gives a line, the bare prefix.
  copy.Log("");
  EXPECT_EQ(lines, (std::vector<std::string>{"update: stable: stable none, beta not asked, this is 1.0", "update: "}));
}

TEST(UpdatesStateTest, StartsEmptyAndCanUpdateOnlyWithAFoundRelease) {
  UpdatesState state;
  EXPECT_FALSE(state.check.release.has_value());
  EXPECT_EQ(state.check.message, "");
  EXPECT_FALSE(state.report.installed);
  EXPECT_EQ(state.report.files_installed, 0);
  EXPECT_EQ(state.report.files_retired, 0);
  EXPECT_EQ(state.report.message, "");
  EXPECT_FALSE(state.checking || state.updating || state.installed);
  EXPECT_EQ(state.task.state.load(), Task::kIdle);
  EXPECT_FALSE(state.CanUpdate());

  ReleaseInfo release;
  release.version = "1.2.0";
  release.asset_name = "Tobble-windows-x64.zip";
  state.check.release = release;
  // From this allowed state each step below changes one thing and puts it back before the next, so
  // a refusal can come only from that one.
  EXPECT_TRUE(state.CanUpdate());
  state.updating = true;
  EXPECT_FALSE(state.CanUpdate());
  state.updating = false;
  state.installed = true;
  EXPECT_FALSE(state.CanUpdate());
  state.installed = false;
  // No worker runs in this test; the task's state is written directly to stand for one.
  state.task.state = Task::kRunning;  // as the worker leaves it while a job runs
  EXPECT_FALSE(state.CanUpdate());
  state.task.state = Task::kDone;
  // A finished job doesn't block the next update; the task need not be back at idle.
  EXPECT_TRUE(state.CanUpdate());
  state.task.state = Task::kIdle;
}

TEST(ReleaseInfoTest, EmptyRecords) {
  ReleaseInfo release;
  EXPECT_EQ(release.size, 0u);
  // Joined, the six texts equal "" only if each of them is empty.
  EXPECT_EQ(release.version + release.channel + release.page_url + release.download_url + release.asset_name +
                release.sha256sums_url,
            "");
  UpdateReport report;
  EXPECT_FALSE(report.installed);
  EXPECT_EQ(report.files_installed + report.files_retired, 0);
}

}  // namespace
}  // namespace qst
