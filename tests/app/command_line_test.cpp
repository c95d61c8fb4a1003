/*
 * Runs argument lists through ParseCommandLine and compares the result field by field, so a switch
 * that changes something it should not shows up as well as one that does nothing. Number reading
 * (LeadingInt) and the timing of replayed presses (ReplayIndex) are called directly with their
 * edge values. The last test feeds a parsed line to ReleaseServerFrom together with an environment
 * variable that it sets and clears itself.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace qst::hub {
namespace {

TEST(LauncherOptionsTest, DefaultsWithoutArguments) {
  const CommandLine line = ParseCommandLine({});
  EXPECT_EQ(line.options.view, "home");
  EXPECT_EQ(line.options.hover, -1);
  EXPECT_FALSE(line.options.offline);
  EXPECT_EQ(line.options.frames, 45);
  // -1 means the switch was not given. It cannot be 0, because the table below passes 0 to these
  // switches as a real value.
  EXPECT_EQ(line.options.test_install, -1);
  EXPECT_EQ(line.options.test_play, -1);
  EXPECT_EQ(line.options.test_download, -1);
  EXPECT_EQ(line.options.test_install_path, "");
  EXPECT_EQ(line.screenshot_path, "");
  EXPECT_TRUE(line.presses.empty());
  EXPECT_FALSE(line.has_release_server);
}

// What one command line should give; fields not named keep their defaults.
struct Case {
  const char* name;
  std::vector<std::string> arguments;
  std::string view = "home";
  int hover = -1;
  bool offline = false;
  int frames = 45;
  int test_install = -1;
  int test_play = -1;
  int test_download = -1;
  std::string test_install_path{};
  std::string screenshot{};
  std::vector<int> presses{};
  // Kept apart from the address because an empty address that was given differs from none: in the
  // last test an empty switch value still overrides the variable.
  bool has_release_server = false;
  std::string release_server{};
};

TEST(LauncherOptionsTest, CommandLineTable) {
  std::vector<Case> cases;
  // Each block sets only the fields that differ from the defaults and adds its case; all cases are
  // then checked by the one loop at the end.
  auto add = [&](Case c) { cases.push_back(std::move(c)); };
  {
    Case c{"screenshot and frames", {"--screenshot", "out.bmp", "--frames", "3"}};
    c.screenshot = "out.bmp";
    c.frames = 3;
    add(c);
  }
  {
    // The switch needs two values. With only "0" present, test_install stays -1 and offline stays
    // false, so no half of it takes effect.
    Case c{"test-install without its path is ignored whole", {"--test-install", "0"}};
    add(c);
  }
  {
    Case c{"test-install with both values", {"--test-install", "0", "/tmp/disc.cue"}};
    c.test_install = 0;
    c.test_install_path = "/tmp/disc.cue";
    // No --offline is among the arguments: the test switch turns it on by itself.
    c.offline = true;
    add(c);
  }
  {
    // The list splits into "a", an empty piece, "b" and "jump". Only a and b are known words, and
    // they become 4 and 5, their places in the full list of the next case.
    Case c{"press list drops empty and unknown pieces", {"--press", "a,,b,jump"}};
    c.presses = {4, 5};
    add(c);
  }
  {
    // Pins the number of each word: up is 0, a is 4, start is 10.
    Case c{"every press word", {"--press", "up,down,left,right,a,b,x,y,lb,rb,start"}};
    c.presses = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    add(c);
  }
  {
    Case c{"press words are case-sensitive", {"--press", "A,Start,start"}};
    c.presses = {10};
    add(c);
  }
  {
    // Reading stops at the first character that is no digit, so "12abc" gives 12, and "-3x" keeps
    // its sign and gives -3.
    Case c{"numbers are their leading digits", {"--frames", "12abc", "--hover", "-3x"}};
    c.frames = 12;
    c.hover = -3;
    add(c);
  }
  {
    // The value was given, so it replaces the default: the result is 0 and not 45.
    Case c{"a number without digits is 0", {"--frames", "abc"}};
    c.frames = 0;
    add(c);
  }
  {
    Case c{"a plus sign is read", {"--hover", "+2"}};
    c.hover = 2;
    add(c);
  }
  {
    // Twenty digits do not fit an int; the value stops at INT_MAX instead of wrapping round.
    Case c{"huge numbers saturate", {"--frames", "99999999999999999999"}};
    c.frames = INT_MAX;
    add(c);
  }
  {
    // Nothing follows --view, so view stays "home", while the --offline before it still counts.
    Case c{"switch with a missing value at the end", {"--offline", "--view"}};
    c.offline = true;
    add(c);
  }
  {
    // The second word is used up as the value of --view and is not read again as a switch, so
    // offline stays false.
    Case c{"a value is taken even when it looks like a switch", {"--view", "--offline"}};
    c.view = "--offline";
    add(c);
  }
  {
    // Switches are matched as whole words, which is why "--view=settings" is unknown and view
    // stays "home".
    Case c{"unknown words and wrong case are ignored", {"--OFFLINE", "-offline", "offline", "--view=settings"}};
    add(c);
  }
  {
    Case c{"test-play and test-download go offline", {"--test-play", "0", "--test-download", "1"}};
    c.test_play = 0;
    c.test_download = 1;
    c.offline = true;
    add(c);
  }
  {
    Case c{"release server", {"--release-server", "http://127.0.0.1:9/"}};
    c.has_release_server = true;
    c.release_server = "http://127.0.0.1:9/";
    add(c);
  }
  {
    Case c{"the last of a repeated switch wins", {"--view", "projects", "--view", "game:0:Display"}};
    c.view = "game:0:Display";
    add(c);
  }
  {
    Case c{"view and hover", {"--view", "hub:0", "--hover", "0"}};
    c.view = "hub:0";
    c.hover = 0;
    add(c);
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CommandLine line = ParseCommandLine(c.arguments);
    EXPECT_EQ(line.options.view, c.view);
    EXPECT_EQ(line.options.hover, c.hover);
    EXPECT_EQ(line.options.offline, c.offline);
    EXPECT_EQ(line.options.frames, c.frames);
    EXPECT_EQ(line.options.test_install, c.test_install);
    EXPECT_EQ(line.options.test_play, c.test_play);
    EXPECT_EQ(line.options.test_download, c.test_download);
    EXPECT_EQ(line.options.test_install_path, c.test_install_path);
    EXPECT_EQ(line.screenshot_path, c.screenshot);
    EXPECT_EQ(line.presses, c.presses);
    EXPECT_EQ(line.has_release_server, c.has_release_server);
    EXPECT_EQ(line.release_server, c.release_server);
  }
}

// From frame 12 on, each multiple of 6 replays the action at (frames - 12) / 6, so 18 gives 1 and
// 60 gives 8. Frame 6 is a multiple too but comes too early, and frames in between give -1.
TEST(LauncherOptionsTest, ReplayedActionsStartAfterTwelveFramesAndFollowEverySix) {
  struct ReplayCase {
    int frames_drawn;
    int index;  // -1: nothing is replayed before the next frame
  };
  const ReplayCase cases[] = {{0, -1},  {1, -1},  {6, -1}, {10, -1}, {11, -1}, {12, 0},
                              {13, -1}, {17, -1}, {18, 1}, {24, 2},  {25, -1}, {60, 8}};
  for (const ReplayCase& c : cases) {
    SCOPED_TRACE(c.frames_drawn);
    EXPECT_EQ(ReplayIndex(c.frames_drawn), c.index);
  }
}

// Leading spaces are not skipped, so " 5" gives 0. A sign without digits is 0, and values outside
// the range of int stop at INT_MIN or INT_MAX.
TEST(LauncherOptionsTest, LeadingInt) {
  struct IntCase {
    const char* text;
    int expected;
  };
  const IntCase cases[] = {
      {"", 0},       {"7", 7},         {"07", 7},          {"-0", 0},       {"-12", -12},
      {"+", 0},      {"-", 0},         {"3:Display", 3},   {" 5", 0},       {"2147483647", INT_MAX},
      {"-2147483648", INT_MIN},        {"-99999999999", INT_MIN},           {"1e3", 1},
  };
  for (const IntCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(LeadingInt(c.text), c.expected);
  }
}

}  // namespace
}  // namespace qst::hub

namespace qst::hub {
namespace {

TEST(LauncherOptionsTest, ReleaseServerFromVariableThenSwitch) {
  // A name used only for this test, so a setting of the person running it cannot change the
  // result.
  const std::string var = "QST_TEST_RELEASE_SERVER_VARIABLE";
  unsetenv(var.c_str());
  struct Case {
    const char* name;
    const char* env;  // null: unset
    std::vector<std::string> arguments;
    std::string variable_name;
    std::string expected;
  };
  const Case cases[] = {
      {"neither", nullptr, {}, var, ""},
      {"variable only", "http://127.0.0.1:8001", {}, var, "http://127.0.0.1:8001"},
      {"switch wins", "http://127.0.0.1:8001", {"--release-server", "http://127.0.0.1:8002"}, var,
       "http://127.0.0.1:8002"},
      {"an empty switch value still replaces", "http://127.0.0.1:8001", {"--release-server", ""}, var, ""},
      {"switch without value is ignored", "http://127.0.0.1:8001", {"--release-server"}, var,
       "http://127.0.0.1:8001"},
      {"no variable named", "http://127.0.0.1:8001", {}, "", ""},
      {"variable set but empty", "", {}, var, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The 1 lets setenv overwrite the value of the row before; a null row has to remove that
    // value, or it would carry over.
    if (c.env) setenv(var.c_str(), c.env, 1);
    else unsetenv(var.c_str());
    // In the row without a variable name the variable is still set, yet the answer is empty: the
    // name passed in decides whether the environment counts.
    EXPECT_EQ(ReleaseServerFrom(c.variable_name, ParseCommandLine(c.arguments)), c.expected);
  }
  unsetenv(var.c_str());
}

}  // namespace
}  // namespace qst::hub
