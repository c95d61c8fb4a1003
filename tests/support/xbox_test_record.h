#pragma once
// The Xbox 360 test record: the game-definition record of an Xbox 360 build, which the shipped record
// (core/hub_config.cpp, one PlayStation game) is not, so that every Xbox 360 road of the launcher can be run: the
// install jobs, the install screen with both of its Xbox 360 faces, the Xbox 360 settings sections and the PC
// searches. This header is the one place that describes it.
//
// How tests reach it:
// - Unit tests: `hub::GetHubConfig() = test::MakeXboxTestHubConfig();`, and MakeHubConfig() back at the end.
// - End to end: the test-only program `xbox_test_launcher` (tests/tools/xbox_test_launcher.cpp, program file
//   "Harrowmere") is the launcher itself with this record in place of the shipped one. It is built only with the
//   tests (QST_TESTS), beside them in the build's tests folder, and is never installed or shipped; the tests
//   find it through the variable QST_XBOX_LAUNCHER. `xbox_fixtures record` (tests/tools/xbox_fixtures.cpp,
//   QST_XBOX_FIXTURES) prints the games' rows for python tests, so they read these values from here too.
//
// What it holds (every name, number and address invented, in the shipped record's style):
// - The build: "Harrowmere Diroduredi", id "harrowmere", version "1.0.0", platform "Xbox 360", region "USA",
//   made by "Saltmarsh Works, 2008", repository Quarrystone/harrowmere-recompiled (tag prefix "packages-v",
//   assets "HarrowmereRecompiled-*"), settings keys prefixed "hwm_", the variables HWM_RELEASE_SERVER and
//   HWM_TEST_BACKGROUND, no extra port argument, and all five Xbox 360 feature flags on (frame-rate caps, render
//   quality, Controller section, achievement notifications, video modes): a test that needs one off turns it off,
//   and xbox_flags_off_record.h is the same record with all five off (a unit-test record and a test launcher).
// - Game 0, "Harrowmere" (id "harrowmere", port "Harrowmere_Recompiled"): installed from a disc image (source
//   kind 0), title id 515807D1, a mouse-sensitivity setting, base video heights 720 and 1080, the tested disc's
//   texts on the install screen.
// - Game 1, "Harrowmere Sprint" (id "harrowmere_sprint", port "Harrowmere_Sprint_Recompiled"): installed from an
//   Xbox Live Arcade package or a folder it was extracted to (source kind 1), title id 515807E2, no
//   mouse-sensitivity setting, the default video height (720), the tested package's texts.
// Neither game has PlayStation discs or port options: those rows serve the PlayStation port's files alone.
#include <cstdint>

#include "core/hub_config.h"

namespace qst::test {

inline constexpr int kXboxTestDiscGame = 0;
inline constexpr int kXboxTestPackageGame = 1;
inline constexpr std::uint32_t kXboxTestDiscTitleId = 0x515807D1;
inline constexpr std::uint32_t kXboxTestPackageTitleId = 0x515807E2;

hub::HubConfig MakeXboxTestHubConfig();

}  // namespace qst::test
