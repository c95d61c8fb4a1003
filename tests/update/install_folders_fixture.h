#pragma once
// What the tests of the install's steps share: a game folder and an update folder of the test's own, the lines
// the install logs, and the step hook taken off again at the end.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "update/install_files.h"

namespace qst::test {

class InstallFoldersTest : public ::testing::Test {
 protected:
  TempDir dir;
  const std::string game = dir / "game";
  const std::string update = dir / "update";
  std::vector<std::string> lines;
  InstallLog log = [this](const std::string& line) { lines.push_back(line); };

  void SetUp() override {
    std::filesystem::create_directories(game);
    std::filesystem::create_directories(update);
  }
  void TearDown() override { SetInstallStepHookForTesting(nullptr); }
};

}  // namespace qst::test
