/*
 * Checks the file names built from a program's stem for Linux and for Windows, first with the
 * system passed in and then with the default, which has to be the system of this build.
 */
#include "platform/platform_names.h"

#include <gtest/gtest.h>

#include <string>

namespace qst::plat {
namespace {

TEST(PlatformNamesTest, PatternsAndProgramNamesOfBothPlatforms) {
  struct Case {
    TargetOs os;
    std::string stem;
    std::string asset_glob;
    std::string any_asset_glob;
    std::string program;
  };
  // The release pattern puts a star where the version goes, between the stem and the platform. The
  // pattern for any release begins with a star and does not depend on the stem. Only the Windows
  // program name gets an ending, ".exe".
  const Case cases[] = {
      {TargetOs::Linux, "TobbleSkidorama", "TobbleSkidorama-*-linux-x64.zip", "*linux-x64.zip", "TobbleSkidorama"},
      {TargetOs::Windows, "TobbleSkidorama", "TobbleSkidorama-*-windows-x64.zip", "*windows-x64.zip",
       "TobbleSkidorama.exe"},
      {TargetOs::Linux, "Tobble_Skidorama_Recompiled", "Tobble_Skidorama_Recompiled-*-linux-x64.zip",
       "*linux-x64.zip", "Tobble_Skidorama_Recompiled"},
      {TargetOs::Windows, "gorlath", "gorlath-*-windows-x64.zip", "*windows-x64.zip", "gorlath.exe"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReleaseAssetGlob(c.stem, c.os), c.asset_glob);
    EXPECT_EQ(AnyReleaseAssetGlob(c.os), c.any_asset_glob);
    EXPECT_EQ(ProgramFileName(c.stem, c.os), c.program);
  }
}

TEST(PlatformNamesTest, ThisBuildIsTheLinuxOne) {
  EXPECT_EQ(ThisOs(), TargetOs::Linux);
  EXPECT_EQ(ReleaseAssetGlob("TobbleSkidorama"), "TobbleSkidorama-*-linux-x64.zip");
  EXPECT_EQ(ProgramFileName("TobbleSkidorama"), "TobbleSkidorama");
}

}  // namespace
}  // namespace qst::plat
