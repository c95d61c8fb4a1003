// The disc fixtures are checked by CD tools of their own, so that the readers' tests stand on images that other
// programs read the same way.
#include "support/psx_disc_builder.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace qst::test {
namespace {

// Pairs a raw layout with the words two CD tools use for it. cd_read_mode is passed to cd-read and
// also names the test instance, so it must stay unique and alphanumeric.
struct LayoutCase {
  SectorLayout layout;
  const char* cd_info_mode;  // how cd-info names the disc's mode
  const char* cd_read_mode;  // cd-read's word for the sectors' form
};

const LayoutCase kRawLayouts[] = {
    {SectorLayout::kRawMode1, "CD-DATA (Mode 1)", "m1f1"},
    {SectorLayout::kRawMode2, "CD DATA (Mode 2)", "m2f1"},
};

// Each CD tool reads a raw image of each layout, written afresh for the test.
class PsxDiscBuilderRawTest : public ::testing::TestWithParam<LayoutCase> {
 protected:
  void SetUp() override {
    PsxDiscSpec spec;
    spec.serial = "QRSU-00417";
    spec.layout = GetParam().layout;
    disc_ = WritePsxDisc(dir_.path(), spec);
  }

  // The commands use relative names such as disc.cue, so they depend on the cd; && keeps a command
  // from running elsewhere when the cd fails.
  std::string In(const std::string& command) const { return "cd '" + dir_.path() + "' && " + command; }

  TempDir dir_;
  PsxDisc disc_;
};

INSTANTIATE_TEST_SUITE_P(Layouts, PsxDiscBuilderRawTest, ::testing::ValuesIn(kRawLayouts),
                         [](const auto& info) { return std::string(info.param.cd_read_mode); });

TEST_P(PsxDiscBuilderRawTest, BchunkGetsTheIsoImageBackFromTheRawOne) {
  EXPECT_EQ(disc_.iso.size() % 2048, 0u);
  // 2048 bytes of user data become one raw sector of 2352, so 10 sectors are 20480 bytes in the
  // ISO image and 23520 in the raw one.
  EXPECT_EQ(ReadFile(disc_.image_path).size(), disc_.iso.size() / 2048 * 2352);

  ASSERT_EQ(RunShell(In("bchunk disc.bin disc.cue track >/dev/null 2>&1")), 0);
  // Comparing inside EXPECT_TRUE keeps two binary images out of the failure message.
  EXPECT_TRUE(ReadFile(dir_ / "track01.iso") == disc_.iso);
}

TEST_P(PsxDiscBuilderRawTest, CdInfoReadsTheCueSheetAndTheFileSystem) {
  std::string info = RunShellOutput(In("cd-info --no-header --no-device-info --iso9660 -c disc.cue 2>&1"));
  EXPECT_NE(info.find(std::string("Disc mode is listed as: ") + GetParam().cd_info_mode), std::string::npos) << info;
  EXPECT_NE(info.find("CD-ROM with ISO 9660 filesystem"), std::string::npos) << info;
  char listed[64];
  // The number is right-aligned to six places: sector 23 would be listed as "[LSN     23]".
  std::snprintf(listed, sizeof listed, "[LSN %6u]", disc_.system_cnf_sector);
  const auto line = info.find(listed);
  ASSERT_NE(line, std::string::npos) << info;
  EXPECT_NE(info.find("system.cnf", line), std::string::npos) << info;
}

TEST_P(PsxDiscBuilderRawTest, CdReadFindsSystemCnfInItsSectorsUserData) {
  ASSERT_EQ(RunShell(In(std::string("cd-read --no-header -c disc.cue -m ") + GetParam().cd_read_mode + " -s " +
                        std::to_string(disc_.system_cnf_sector) + " -n 1 -o sector >/dev/null 2>&1")),
            0);
  const std::string sector = ReadFile(dir_ / "sector");
  const std::string expected = SystemCnfFor("QRSU-00417");
  ASSERT_GE(sector.size(), expected.size());
  EXPECT_EQ(sector.substr(0, expected.size()), expected);
}

TEST(PsxDiscBuilderTest, RawSectorsCarrySyncAndTheirAddress) {
  std::string iso(3 * 2048, 'x');
  std::string raw = ToRawSectors(iso, SectorLayout::kRawMode2);
  ASSERT_EQ(raw.size(), 3u * 2352);
  // Sector 2 is frame 152: 00:02:02.
  const std::string header = raw.substr(2 * 2352, 16);
  // Twelve sync bytes, then minute, second and frame, then mode 2. Sector 0 sits at two seconds,
  // which is 150 frames, hence 152. The explicit length is needed because the literal begins with
  // a zero byte, where a plain C string would end.
  EXPECT_EQ(header, std::string("\x00\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x00\x00\x02\x02\x02", 16));
}

TEST(PsxDiscBuilderTest, BootFileAndSystemCnfFollowTheSerial) {
  EXPECT_EQ(BootFileFor("QRSU-00417"), "QRSU_004.17");
  EXPECT_EQ(SystemCnfFor("QRSU-00417").substr(0, 30), "BOOT = cdrom:\\QRSU_004.17;1\r\nT");
}

}  // namespace
}  // namespace qst::test
