#include "install/install_state.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/install_layout.h"
#include "support/own_game_folder.h"
#include "support/temp_dir.h"

namespace qst::hub {
namespace {

namespace fs = std::filesystem;
using test::WriteFile;

const std::string kDigest = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

class InstallStateTest : public test::OwnGameFolderTest {
 protected:
  InstallStateTest() : OwnGameFolderTest("install_state_test") {}
};

TEST_F(InstallStateTest, PlayStationInstallState) {
  const std::string game = GameDir(psx_);
  // Nothing installed.
  EXPECT_EQ(InstallState(psx_), kNotInstalled);
  EXPECT_EQ(GameExePath(psx_), game + "/usa/Port.exe");

  // The port in the first disc's region folder, no disc record: the program is there, the data is not.
  WriteFile(game + "/usa/Port.exe", "program");
  EXPECT_EQ(InstallState(psx_), kNeedsGameData);

  // A record naming a disc the game does not support still reads as no disc.
  WriteFile(game + "/game/disc.txt", "SLUS-99999\nGame (USA).cue\n");
  WriteFile(game + "/game/Game (USA).cue", "FILE \"Game (USA).bin\" BINARY\n");
  EXPECT_EQ(InstallState(psx_), kNeedsGameData);
  EXPECT_EQ(GameExePath(psx_), game + "/usa/Port.exe");

  // A supported disc whose cue sheet is missing is no disc either.
  WriteFile(game + "/game/disc.txt", "SLUS-90001\nmissing.cue\n");
  EXPECT_EQ(InstallState(psx_), kNeedsGameData);

  // The first disc, recorded with its sheet: ready.
  WriteFile(game + "/game/disc.txt", "SLUS-90001\nGame (USA).cue\n");
  EXPECT_EQ(InstallState(psx_), kReadyToPlay);

  // The second disc runs the port of its own region, which is not there yet.
  WriteFile(game + "/game/disc.txt", "SLES-90002\r\nGame (USA).cue\r\n");
  EXPECT_EQ(GameExePath(psx_), game + "/eur/Port.exe");
  EXPECT_EQ(InstallState(psx_), kNotInstalled);
  WriteFile(game + "/eur/Port.exe", "program");
  EXPECT_EQ(InstallState(psx_), kReadyToPlay);
}

TEST_F(InstallStateTest, PlayStationGameWithoutDiscsUsesTheGameFolder) {
  psx_.discs.clear();
  EXPECT_EQ(GameExePath(psx_), GameDir(psx_) + "/Port.exe");
}

TEST_F(InstallStateTest, XboxInstallState) {
  const std::string game = GameDir(xbox_);
  EXPECT_EQ(GameExePath(xbox_), game + "/port.exe");
  EXPECT_EQ(InstallState(xbox_), kNotInstalled);
  WriteFile(game + "/port.exe", "program");
  EXPECT_EQ(InstallState(xbox_), kNeedsGameData);
  fs::create_directories(game + "/game/default.xex");  // any kind of entry counts
  EXPECT_EQ(InstallState(xbox_), kReadyToPlay);
  fs::remove_all(game + "/port.exe");
  EXPECT_EQ(InstallState(xbox_), kNotInstalled);
}

TEST_F(InstallStateTest, InstalledVersion) {
  const std::string list = GameDir(psx_) + "/update-files.txt";
  EXPECT_EQ(InstalledVersion(psx_), "");
  WriteFile(list, "# installed by the launcher\nversion 1.4.2\n" + kDigest + " 7 usa/Port.exe\n");
  EXPECT_EQ(InstalledVersion(psx_), "1.4.2");
  WriteFile(list, "version 1.4.2\n" + kDigest + " 7 ../Port.exe\n");
  EXPECT_EQ(InstalledVersion(psx_), "");
}

}  // namespace
}  // namespace qst::hub
