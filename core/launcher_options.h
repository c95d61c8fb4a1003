#pragma once
// The launcher's switches as the App and its screens read them.
#include <string>

namespace qst::hub {

// What the App receives from the command line.
struct LauncherOptions {
  std::string view = "home";  // the first view (see App's view words)
  int hover = -1;             // home-screen game card focused at start
  bool offline = false;
  int frames = 45;            // frames drawn before the screenshot
  int test_install = -1;      // game index
  int test_play = -1;         // game index
  int test_download = -1;     // game index
  std::string test_install_path;
};

}  // namespace qst::hub
