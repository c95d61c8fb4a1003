/*
 * Gives a test two game descriptions under one id and removes the PlayStation game's folder before
 * and after it.
 */
#include "support/own_game_folder.h"

#include <unistd.h>

#include <filesystem>

#include "core/install_layout.h"

namespace qst::test {

// The process id keeps two test processes apart that run at the same time with the same `name`.
OwnGameFolderTest::OwnGameFolderTest(const std::string& name) : id_(name + "_" + std::to_string(::getpid())) {
  psx_.id = id_.c_str();
  psx_.exe = "Port.exe";
  psx_.source_kind = hub::kPlayStationSource;
  psx_.discs = {hub::DiscInfo{"SLUS-90001", "USA", "usa", "Game (USA).cue"},
                hub::DiscInfo{"SLES-90002", "Europe", "eur", "Game (Europe).cue"}};
  xbox_.id = id_.c_str();
  xbox_.exe = "port.exe";
  xbox_.source_kind = 0;
}

void OwnGameFolderTest::SetUp() { std::filesystem::remove_all(hub::GameDir(psx_)); }

void OwnGameFolderTest::TearDown() { std::filesystem::remove_all(hub::GameDir(psx_)); }

}  // namespace qst::test
