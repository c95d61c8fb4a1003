/*
 * Turns the program's arguments into one CommandLine in a single pass from left to right, so a
 * repeated switch keeps its last value. Words given to the press switch become action numbers
 * during the parse; the frame loop later passes its count of drawn frames to ReplayIndex to learn
 * which of them is due. ReleaseServerFrom needs the parsed line and so runs after the parse. Bad
 * input is not reported: text without digits reads as 0 and an unknown press word is dropped.
 */
#include "app/command_line.h"

#include <climits>
#include <cstdint>
#include <cstdlib>

namespace qst::hub {

namespace {

constexpr int kReplayFirstFrame = 10;
constexpr int kReplayEvery = 6;
constexpr int kReplaySkip = 2;

// A word's position is its action number ("up" is 0, "a" is 4), so reordering the list changes
// what a press does.
constexpr std::string_view kNavWords[] = {"up", "down", "left", "right", "a", "b",
                                          "x",  "y",    "lb",   "rb",    "start"};

// Empty and unknown words are skipped: "up,,a" gives 0 and 4, and an empty list gives no actions.
std::vector<int> ParsePressList(const std::string& list) {
  std::vector<int> actions;
  std::size_t begin = 0;
  while (begin <= list.size()) {
    std::size_t end = list.find(',', begin);
    if (end == std::string::npos) end = list.size();
    const int action = NavActionFromWord(std::string_view(list).substr(begin, end - begin));
    if (action >= 0) actions.push_back(action);
    begin = end + 1;
  }
  return actions;
}

}  // namespace

int ReplayIndex(int frames_drawn) {
  // 12 is the first multiple of 6 that passes: 12 / 6 - 2 = 0, then 18 gives 1.
  if (frames_drawn < kReplayFirstFrame || frames_drawn % kReplayEvery != 0) return -1;
  return frames_drawn / kReplayEvery - kReplaySkip;
}

int NavActionFromWord(std::string_view word) {
  for (int i = 0; i < static_cast<int>(std::size(kNavWords)); ++i) {
    if (kNavWords[i] == word) return i;
  }
  return -1;
}

int LeadingInt(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Clamping after each digit keeps long input from overflowing. The limit is one above INT_MAX
    // so that -2147483648 can still be reached.
    if (value > static_cast<std::int64_t>(INT_MAX) + 1) value = static_cast<std::int64_t>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

std::string ReleaseServerFrom(const std::string& env_name, const CommandLine& line) {
  std::string address;
  if (!env_name.empty()) {
    if (const char* value = std::getenv(env_name.c_str())) address = value;
  }
  // The flag decides, not the text, so an empty address given by the switch still replaces the
  // environment's.
  if (line.has_release_server) address = line.release_server;
  return address;
}

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  LauncherOptions& o = line.options;
  const std::size_t count = arguments.size();
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& a = arguments[i];
    // How many values follow the switch at i.
    auto has = [&](std::size_t values) { return i + values < count; };
    if (a == "--screenshot" && has(1)) {
      line.screenshot_path = arguments[++i];
    } else if (a == "--view" && has(1)) {
      o.view = arguments[++i];
    } else if (a == "--hover" && has(1)) {
      o.hover = LeadingInt(arguments[++i]);
    } else if (a == "--offline") {
      o.offline = true;
    } else if (a == "--press" && has(1)) {
      line.presses = ParsePressList(arguments[++i]);
    } else if (a == "--frames" && has(1)) {
      o.frames = LeadingInt(arguments[++i]);
    } else if (a == "--test-play" && has(1)) {
      o.test_play = LeadingInt(arguments[++i]);
      o.offline = true;
    } else if (a == "--release-server" && has(1)) {
      line.has_release_server = true;
      line.release_server = arguments[++i];
    } else if (a == "--test-download" && has(1)) {
      o.test_download = LeadingInt(arguments[++i]);
      o.offline = true;
    } else if (a == "--test-install" && has(2)) {
      // Both values are read by offset before i moves past them.
      o.test_install = LeadingInt(arguments[i + 1]);
      o.test_install_path = arguments[i + 2];
      o.offline = true;
      i += 2;
    }
  }
  return line;
}

}  // namespace qst::hub
