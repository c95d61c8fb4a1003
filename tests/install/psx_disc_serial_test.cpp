/*
 * Follows a PlayStation disc from its boot text to its game: SYSTEM.CNF text gives a serial, a cue
 * sheet or image on disk gives the same serial, and that serial leads to a disc record, a
 * description and a run folder. The fixture rebuilds the global hub config before each test, so
 * the expectations rest on its first game and a test may add games of its own.
 */
#include "install/psx_disc_serial.h"

#include <gtest/gtest.h>

#include "core/install_layout.h"
#include "support/psx_disc_builder.h"
#include "support/temp_dir.h"

namespace qst::hub {
namespace {

using test::TempDir;
using test::WriteFile;

class PsxDiscSerialTest : public ::testing::Test {
 protected:
  // DescribePsxSerialNamesAnyGameOfTheRecord appends a game to the global config; without a fresh
  // copy here that game would still be there for later tests.
  void SetUp() override { GetHubConfig() = MakeHubConfig(); }
  void TearDown() override { GetHubConfig() = HubConfig(); }
  const GameInfo& game() { return Games().front(); }
};

TEST_F(PsxDiscSerialTest, BootLineGrammar) {
  struct Case {
    const char* text;
    const char* serial;
  };
  // The first line whose key is BOOT in any case and that has an equals sign wins. Its value is
  // cut to what follows the last backslash, slash or colon and ends at the first semicolon; then
  // the underscore becomes a hyphen, dots go and letters turn upper case, so a_b.c.d;1 gives
  // A-BCD.
  const Case cases[] = {
      {"BOOT = cdrom:\\SLPS_111.11;1\r\nTCB = 4\r\n", "SLPS-11111"},
      {"BOOT=cdrom:SLES_999.99;1", "SLES-99999"},
      {"boot = cdrom:\\qrsu_004.17;1\n", "QRSU-00417"},
      {"BOOT2 = cdrom0:\\SLPS_111.11;1\n", ""},
      {"BOOT2 = cdrom0:\\SLPS_111.11;1\nBOOT = cdrom:\\QRSE_006.52;1\n", "QRSE-00652"},
      {"  BoOt \t=\t cdrom:\\DATA\\SUB/QRSU_004.17;1  \r\n", "QRSU-00417"},
      {"BOOT = cdrom:\\QRSU_004.17;1\nBOOT = cdrom:\\QRSE_006.52;1\n", "QRSU-00417"},
      {"BOOT cdrom:\\QRSU_004.17;1\nBOOT = QRSE_006.52\n", "QRSE-00652"},
      {"TCB = 4\nEVENT = 10\n", ""},
      {"", ""},
      {"BOOT = cdrom:\\\n", ""},
      {"BOOT = cdrom:\\QRSU_004.17;1;2\n", "QRSU-00417"},
      {"REM = x\nBOOT = cdrom:\\a_b.c.d;1\n", "A-BCD"},
      {"BOOT = cdrom:\\QRSU_004.17;1 = extra\n", "QRSU-00417"},
  };
  for (const Case& c : cases) EXPECT_EQ(SerialFromSystemCnf(c.text), c.serial) << c.text;
}

TEST_F(PsxDiscSerialTest, ReadDiscSerialFollowsTheSheetToItsDataTrack) {
  TempDir dir;
  test::PsxDiscSpec spec;
  spec.serial = "QRSE-00652";
  test::PsxDisc raw = test::WritePsxDisc(dir / "raw", spec);
  EXPECT_EQ(ReadDiscSerial(raw.cue_path), "QRSE-00652");
  EXPECT_EQ(ReadDiscSerial(raw.image_path), "QRSE-00652");

  spec.layout = test::SectorLayout::kPlain2048;
  spec.image_name = "disc.iso";
  test::PsxDisc plain = test::WritePsxDisc(dir / "plain", spec);
  EXPECT_EQ(ReadDiscSerial(plain.image_path), "QRSE-00652");

  // A sheet without a FILE line, or one naming a missing file, gives an empty serial.
  WriteFile(dir / "raw/empty.cue", "REM nothing here\n");
  EXPECT_EQ(ReadDiscSerial(dir / "raw/empty.cue"), "");
  WriteFile(dir / "raw/gone.cue", "FILE \"gone.bin\" BINARY\n");
  EXPECT_EQ(ReadDiscSerial(dir / "raw/gone.cue"), "");
  // A name that climbs out of the sheet's folder gives nothing, even though it leads back into
  // that same folder.
  WriteFile(dir / "raw/up.cue", "FILE \"../raw/disc.bin\" BINARY\n");
  EXPECT_EQ(ReadDiscSerial(dir / "raw/up.cue"), "");
}

TEST_F(PsxDiscSerialTest, FindDiscBySerialIsExact) {
  ASSERT_EQ(game().discs.size(), 2u);
  EXPECT_EQ(FindDiscBySerial(game(), game().discs[0].serial), &game().discs[0]);
  EXPECT_EQ(FindDiscBySerial(game(), game().discs[1].serial), &game().discs[1]);
  // The lookup neither folds case nor trims, so callers must pass the form that
  // SerialFromSystemCnf returns.
  EXPECT_EQ(FindDiscBySerial(game(), "qrsu-00417"), nullptr);
  EXPECT_EQ(FindDiscBySerial(game(), "QRSU-00417 "), nullptr);
  EXPECT_EQ(FindDiscBySerial(game(), ""), nullptr);
}

TEST_F(PsxDiscSerialTest, DescribePsxSerialNamesAnyGameOfTheRecord) {
  EXPECT_EQ(DescribePsxSerial("QRSE-00652"), "the Europe disc of Tobble Skidorama");
  EXPECT_EQ(DescribePsxSerial("ABCD-12345"), "a PlayStation disc of another game (ABCD-12345)");

  GameInfo other;
  other.title = "Brummock Rally";
  other.source_kind = 2;
  other.discs = {{"QRSJ-00918", "Japan", "jpn", "Brummock Rally (Japan).cue", "", "", "", ""}};
  GetHubConfig().games.push_back(other);
  EXPECT_EQ(DescribePsxSerial("QRSJ-00918"), "the Japan disc of Brummock Rally");
}

TEST_F(PsxDiscSerialTest, RunFolderIsTheRegionsBuild) {
  const DiscInfo& usa = game().discs[0];
  EXPECT_EQ(PsxRunDir(game(), usa), GameDir(game()) + "/usa");
  EXPECT_EQ(PsxExePath(game(), usa), GameDir(game()) + "/usa/Tobble_Skidorama_Recompiled");
  EXPECT_EQ(PsxExePath(game(), game().discs[1]), GameDir(game()) + "/eur/Tobble_Skidorama_Recompiled");
}

}  // namespace
}  // namespace qst::hub
