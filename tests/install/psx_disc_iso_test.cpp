#include "install/psx_disc_iso.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "support/psx_disc_builder.h"
#include "support/temp_dir.h"

namespace qst::hub {
namespace {

using test::PsxDisc;
using test::PsxDiscSpec;
using test::SectorLayout;
using test::TempDir;
using test::WriteFile;

constexpr SectorLayout kLayouts[] = {SectorLayout::kPlain2048, SectorLayout::kRawMode1, SectorLayout::kRawMode2};

const char* NameOf(SectorLayout layout) {
  switch (layout) {
    case SectorLayout::kPlain2048: return "plain 2048";
    case SectorLayout::kRawMode1: return "raw mode 1";
    case SectorLayout::kRawMode2: return "raw mode 2";
  }
  return "";
}

PsxDisc MakeDisc(const TempDir& dir, SectorLayout layout, PsxDiscSpec spec = {}) {
  if (spec.serial.empty()) spec.serial = "QRSU-00417";
  spec.layout = layout;
  spec.image_name = layout == SectorLayout::kPlain2048 ? "disc.iso" : "disc.bin";
  spec.cue_name = "";
  return test::WritePsxDisc(dir.path(), spec);
}

void PutLittle32(std::string& bytes, std::uint64_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

TEST(ReadSystemCnfTest, ReadsEveryLayout) {
  for (SectorLayout layout : kLayouts) {
    SCOPED_TRACE(NameOf(layout));
    TempDir dir;
    PsxDisc disc = MakeDisc(dir, layout);
    EXPECT_EQ(ReadSystemCnf(disc.image_path), test::SystemCnfFor("QRSU-00417"));
    EXPECT_EQ(HasRawSectors(disc.image_path), layout != SectorLayout::kPlain2048);
  }
  TempDir dir;
  EXPECT_FALSE(HasRawSectors(dir / "missing.bin"));
}

TEST(ReadSystemCnfTest, LongSystemCnfIsCutTo2048Bytes) {
  TempDir dir;
  PsxDiscSpec spec;
  spec.system_cnf = "BOOT = cdrom:\\QRSU_004.17;1\r\n" + std::string(3000, '#');
  PsxDisc disc = MakeDisc(dir, SectorLayout::kRawMode2, spec);
  EXPECT_EQ(ReadSystemCnf(disc.image_path), spec.system_cnf.substr(0, kMaxSystemCnfBytes));
}

TEST(ReadSystemCnfTest, OnlyTheFirst16RootSectorsAreSearched) {
  struct Case {
    int before;  // empty files listed before SYSTEM.CNF
    int after;   // and after it
    bool found;
  };
  // 800 records of 44 bytes fill more than 17 sectors of 46 records.
  const Case cases[] = {{0, 800, true}, {800, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    TempDir dir;
    PsxDiscSpec spec;
    spec.filler_before = c.before;
    spec.filler_after = c.after;
    PsxDisc disc = MakeDisc(dir, SectorLayout::kRawMode2, spec);
    ASSERT_GT(disc.root_bytes, kMaxRootDirectorySectors * 2048);
    EXPECT_EQ(ReadSystemCnf(disc.image_path).empty(), !c.found);
  }
}

TEST(ReadSystemCnfTest, TruncatedImagesGiveNothing) {
  for (SectorLayout layout : kLayouts) {
    SCOPED_TRACE(NameOf(layout));
    TempDir dir;
    PsxDisc disc = MakeDisc(dir, layout);
    const std::string image = test::ReadFile(disc.image_path);
    const std::uint64_t size = test::SectorSize(layout);
    const std::uint64_t data = test::DataOffset(layout);
    // Each place the reader needs, ending one byte early.
    struct Cut {
      const char* what;
      std::uint64_t length;
      bool found;
    };
    std::vector<Cut> cuts = {
        {"empty", 0, false},
        {"volume descriptor", 16 * size + data + 2048 - 1, false},
        {"root directory", disc.root_sector * size + data + 2048 - 1, false},
        {"system.cnf", disc.system_cnf_sector * size + data + 2048 - 1, false},
        {"whole system.cnf sector", disc.system_cnf_sector * size + data + 2048, true},
    };
    if (layout != SectorLayout::kPlain2048) cuts.push_back({"sync and header", 16 * 2352 + 16 - 1, false});
    for (const Cut& cut : cuts) {
      SCOPED_TRACE(cut.what);
      ASSERT_LE(cut.length, image.size());
      WriteFile(dir / "cut.bin", image.substr(0, cut.length));
      EXPECT_EQ(!ReadSystemCnf(dir / "cut.bin").empty(), cut.found);
    }
  }
}

TEST(ReadSystemCnfTest, OnlyRegularFilesAreOpened) {
  TempDir dir;
  EXPECT_EQ(ReadSystemCnf(dir / "missing.bin"), "");
  std::filesystem::create_directory(dir / "folder.bin");
  EXPECT_EQ(ReadSystemCnf(dir / "folder.bin"), "");
  // Nobody writes to this FIFO: opening it for reading the usual way would wait for ever.
  ASSERT_EQ(mkfifo((dir / "fifo.bin").c_str(), 0600), 0);
  EXPECT_EQ(ReadSystemCnf(dir / "fifo.bin"), "");
}

TEST(ReadSystemCnfTest, NotAnIsoVolume) {
  TempDir dir;
  PsxDisc disc = MakeDisc(dir, SectorLayout::kPlain2048);
  std::string image = disc.iso;
  image[16 * 2048] = 2;  // a supplementary descriptor, not the primary one
  WriteFile(dir / "a.iso", image);
  EXPECT_EQ(ReadSystemCnf(dir / "a.iso"), "");
  image = disc.iso;
  image[16 * 2048 + 5] = '2';
  WriteFile(dir / "b.iso", image);
  EXPECT_EQ(ReadSystemCnf(dir / "b.iso"), "");
  WriteFile(dir / "c.iso", test::RandomBytes(400 * 2048, 3));
  EXPECT_EQ(ReadSystemCnf(dir / "c.iso"), "");
}

TEST(ReadSystemCnfTest, ExtentsAndLengthsAreWorkedOutIn64Bits) {
  TempDir dir;
  PsxDisc disc = MakeDisc(dir, SectorLayout::kRawMode2);
  const std::string raw = test::ReadFile(disc.image_path);
  const std::uint64_t descriptor = 16 * 2352 + 24;

  // An extent 2^28 sectors further on is 147 * 2^32 bytes further on: 32-bit arithmetic would land on the real
  // root directory again.
  std::string image = raw;
  PutLittle32(image, descriptor + 156 + 2, disc.root_sector + (1u << 28));
  WriteFile(dir / "far.bin", image);
  EXPECT_EQ(ReadSystemCnf(dir / "far.bin"), "");

  // The largest length rounds up to 2^21 sectors, not to 0; only 16 of them are searched.
  image = raw;
  PutLittle32(image, descriptor + 156 + 10, 0xFFFFFFFFu);
  WriteFile(dir / "long.bin", image);
  EXPECT_EQ(ReadSystemCnf(dir / "long.bin"), test::SystemCnfFor("QRSU-00417"));
}

// A hand-made volume of 2048-byte sectors: the primary descriptor at 16, the root directory at 18, and one
// directory sector laid out by the test.
std::string HandMadeVolume(const std::string& root_sector, std::uint32_t root_length, const std::string& file_sector) {
  std::string image(21 * 2048, '\0');
  image[16 * 2048] = 1;
  std::memcpy(image.data() + 16 * 2048 + 1, "CD001", 5);
  PutLittle32(image, 16 * 2048 + 156 + 2, 18);
  PutLittle32(image, 16 * 2048 + 156 + 10, root_length);
  image.replace(18 * 2048, root_sector.size(), root_sector);
  image.replace(20 * 2048, file_sector.size(), file_sector);
  return image;
}

// A directory record at `start` of `sector` naming `identifier`, whose file starts at sector 20.
void PutRecord(std::string& sector, std::size_t start, std::uint8_t length, std::uint8_t identifier_length,
               const std::string& identifier, std::uint32_t file_length) {
  sector[start] = static_cast<char>(length);
  PutLittle32(sector, start + 2, 20);
  PutLittle32(sector, start + 10, file_length);
  sector[start + 32] = static_cast<char>(identifier_length);
  const std::string fits = identifier.substr(0, sector.size() - start - 33);
  sector.replace(start + 33, fits.size(), fits);
}

TEST(ReadSystemCnfTest, RecordWalkStaysInsideTheSector) {
  const std::string cnf = "BOOT=cdrom:QRSU_004.17;1\n";
  struct Case {
    const char* what;
    std::size_t start;           // where the SYSTEM.CNF record starts, after one record that jumps there
    std::uint8_t identifier_length;
    std::string identifier;
    bool found;
  };
  const Case cases[] = {
      {"identifier longer than the sector is cut", 2000, 255, "system.cnf;1xyz", true},
      {"no version suffix", 100, 10, "SYSTEM.CNF", true},
      {"another name", 100, 12, "SYSTEM.CNG;1", false},
      {"fixed part ends at byte 2047, one identifier byte is left", 2014, 12, "SYSTEM.CNF;1", false},
      {"fixed part would pass byte 2047", 2015, 12, "SYSTEM.CNF;1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string root(2048, '\0');
    PutRecord(root, 0, static_cast<std::uint8_t>(std::min<std::size_t>(c.start, 255)), 1, "\x00", 0);
    // Further jumping records up to the start.
    for (std::size_t at = 255; at < c.start; at += 255) {
      PutRecord(root, at, static_cast<std::uint8_t>(std::min<std::size_t>(c.start - at, 255)), 1, "\x01", 0);
    }
    PutRecord(root, c.start, 34, c.identifier_length, c.identifier, static_cast<std::uint32_t>(cnf.size()));
    TempDir dir;
    WriteFile(dir / "hand.iso", HandMadeVolume(root, 2048, cnf));
    EXPECT_EQ(ReadSystemCnf(dir / "hand.iso"), c.found ? cnf : "");
  }
}

TEST(ReadSystemCnfTest, ZeroLengthRecordEndsTheSector) {
  const std::string cnf = "BOOT=cdrom:QRSU_004.17;1\n";
  std::string root(2 * 2048, '\0');
  // Sector one starts with a zero length byte, which hides the record after it (it would give 5 bytes); sector
  // two holds the real one.
  PutRecord(root, 40, 34, 12, "SYSTEM.CNF;1", 5);
  PutRecord(root, 2048, 46, 12, "SYSTEM.CNF;1", static_cast<std::uint32_t>(cnf.size()));
  TempDir dir;
  WriteFile(dir / "hand.iso", HandMadeVolume(root, 2 * 2048, cnf));
  EXPECT_EQ(ReadSystemCnf(dir / "hand.iso"), cnf);
  // With a one-sector root the second sector is never read.
  WriteFile(dir / "short.iso", HandMadeVolume(root, 2048, cnf));
  EXPECT_EQ(ReadSystemCnf(dir / "short.iso"), "");
}

}  // namespace
}  // namespace qst::hub
