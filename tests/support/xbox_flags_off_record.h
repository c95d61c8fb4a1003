#pragma once
// The Xbox 360 test record (xbox_test_record.h) with its five Xbox 360 feature flags off: the same build, games
// and settings-key prefix, for the port that has no frame-rate caps, no render-quality choice, no Controller
// section, no achievement notifications and no video modes. Between the two records every row that a flag
// switches is seen both ways.
//
// How tests reach it: `hub::GetHubConfig() = test::MakeXboxFlagsOffTestHubConfig();` in unit tests, and end to
// end the test-only program `xbox_flags_off_launcher` (tests/tools/xbox_flags_off_launcher.cpp; the program file
// is "Harrowmere" as well, in the build's tests/flags-off folder), found through QST_XBOX_FLAGS_OFF_LAUNCHER.
#include "core/hub_config.h"

namespace qst::test {

hub::HubConfig MakeXboxFlagsOffTestHubConfig();

}  // namespace qst::test
