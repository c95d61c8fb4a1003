#pragma once
// The launcher's command-line switches.
#include <string>
#include <string_view>
#include <vector>

#include "core/launcher_options.h"

namespace qst::hub {

// The whole command line: the App's options plus what only the run loop uses.
struct CommandLine {
  LauncherOptions options;
  std::string screenshot_path;  // empty: no screenshot mode
  std::vector<int> presses;     // navigation actions to replay (screenshot mode only)
  bool has_release_server = false;
  std::string release_server;
};

// The release service's address: the value of the environment variable `env_name` (when the name is not empty and
// the variable is set), replaced by a `--release-server` switch of the command line.
std::string ReleaseServerFrom(const std::string& env_name, const CommandLine& line);

// Reads the arguments after the program name. Switches are compared whole and case-sensitively; a switch whose
// values are missing is skipped as a whole; unknown words are ignored.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// Which replayed action (an index into CommandLine::presses) is pressed before the frame that follows
// `frames_drawn` drawn frames, or -1: the first after 12 frames, each further one 6 frames later.
int ReplayIndex(int frames_drawn);

// The navigation action named by a `--press` word ("up" ... "start"), or -1.
int NavActionFromWord(std::string_view word);

// The number written by the leading decimal digits of `text`, after an optional sign; 0 without digits.
// Values beyond the int range saturate.
int LeadingInt(std::string_view text);

}  // namespace qst::hub
