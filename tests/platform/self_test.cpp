#include "platform/self.h"

#include <unistd.h>

#include <climits>

#include <gtest/gtest.h>

namespace qst::plat {
namespace {

TEST(SelfTest, ThePathAndArgumentsAreKeptAsTheyWereAtStart) {
  char own[PATH_MAX + 1];
  ssize_t n = ::readlink("/proc/self/exe", own, PATH_MAX);
  ASSERT_GT(n, 0);
  std::string program(own, static_cast<std::size_t>(n));
  char arg0[] = "launcher";
  char arg1[] = "--view";
  char arg2[] = "two words";
  char* argv[] = {arg0, arg1, arg2, nullptr};
  CacheProgramIdentity(3, argv);
  EXPECT_EQ(ProgramPath(), program);
  EXPECT_EQ(CommandLineArguments(), (std::vector<std::string>{"--view", "two words"}));
  // The cache holds copies: later changes to the caller's texts do not reach it.
  arg2[0] = 'X';
  EXPECT_EQ(CommandLineArguments().back(), "two words");
}

}  // namespace
}  // namespace qst::plat
