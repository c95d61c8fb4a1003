#pragma once
// What the tests of the two searches of the PC share: a home of the test's own (its known folders), one folder
// that stands in for the fixed drives, a record chosen by the test and put back at the end, and a bounded wait
// for a search's end.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "core/hub_config.h"
#include "platform/known_folders.h"
#include "support/scoped_home.h"
#include "support/temp_dir.h"
#include "update/scoped_env.h"

namespace qst::test {

class PcSearchTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_record_ = hub::GetHubConfig(); }
  void TearDown() override { hub::GetHubConfig() = saved_record_; }

  std::string Home(const std::string& relative) const { return home_.dir() / relative; }
  std::string Drive(const std::string& relative) const { return drive_ / relative; }

  // True once the search has ended; false when it had not after a minute (a hung search, not a slow one).
  template <typename Search>
  static bool Ends(const Search& search) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!search.done.load() || search.scanning.load()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // Runs the search again and waits for its end.
  template <typename Search>
  static void SearchAgain(Search& search) {
    search.Restart();
    ASSERT_TRUE(Ends(search));
  }

  ScopedHome home_;
  TempDir drive_;
  ScopedEnv drives_{plat::kFixedDrivesVariable, drive_.path().c_str()};

 private:
  hub::HubConfig saved_record_;
};

}  // namespace qst::test
