#pragma once
// The base folder is the test program's own folder, shared by every test process: a test of the install layout
// works on games of a name of its own (a PlayStation game with two discs and an Xbox 360 game, both in one game
// folder) and removes that folder before and after it runs.
#include <gtest/gtest.h>

#include <string>

#include "core/hub_config.h"

namespace qst::test {

class OwnGameFolderTest : public ::testing::Test {
 protected:
  explicit OwnGameFolderTest(const std::string& name);
  void SetUp() override;
  void TearDown() override;

  std::string id_;  // `name` and this process's id
  hub::GameInfo psx_;
  hub::GameInfo xbox_;
};

}  // namespace qst::test
