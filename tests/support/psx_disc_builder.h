#pragma once
// PlayStation disc images for tests: a SYSTEM.CNF and other files laid out by genisoimage as ISO 9660, stored as
// plain 2048-byte sectors or converted here to raw 2352-byte CD sectors (mode 1, or mode 2 form 1) with sync,
// header, EDC and ECC, and a cue sheet beside the image.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qst::test {

enum class SectorLayout { kPlain2048, kRawMode1, kRawMode2 };

struct PsxDiscSpec {
  std::string serial{};              // written as the BOOT line of a usual SYSTEM.CNF
  std::string system_cnf{};          // when not empty: the SYSTEM.CNF's bytes instead of the usual one
  bool has_system_cnf = true;        // false: the disc holds no SYSTEM.CNF at all
  std::vector<std::pair<std::string, std::string>> files{};  // further root files (ISO names such as "DATA.BIN")
  int filler_before = 0;             // empty root files named before SYSTEM.CNF, to lengthen the root directory
  int filler_after = 0;              // the same, named after it
  SectorLayout layout = SectorLayout::kRawMode2;
  std::string image_name = "disc.bin";
  std::string cue_name = "disc.cue";  // empty: no cue sheet is written
  std::uint64_t pad_to = 0;           // when larger than the image, zero bytes are appended up to this size
};

struct PsxDisc {
  std::string image_path;
  std::string cue_path;               // empty when no cue sheet was written
  std::string iso;                    // the 2048-byte-sector image the raw one was made from
  std::uint32_t root_sector = 0;      // where the root directory starts, as isoinfo lists it
  std::uint64_t root_bytes = 0;       // the root directory's length, as isoinfo lists it
  std::uint32_t system_cnf_sector = 0;  // where SYSTEM.CNF's data starts, as isoinfo lists it (0 when none)
};

// Bytes per stored sector and where the 2048 data bytes start inside one.
std::uint64_t SectorSize(SectorLayout layout);
std::uint64_t DataOffset(SectorLayout layout);

// "BOOT = cdrom:\SLUS_123.45;1" and the usual lines after it, for the serial "SLUS-12345"; CR LF line ends.
std::string SystemCnfFor(const std::string& serial);
// The boot program's ISO name for a serial: "SLUS-12345" gives "SLUS_123.45".
std::string BootFileFor(const std::string& serial);

// 2048-byte sectors to raw 2352-byte ones; sector i gets the address of i + 150 frames (the usual 2-second lead).
std::string ToRawSectors(const std::string& iso, SectorLayout layout);
// The one-track cue sheet of a data image as CD tools write it: FILE, TRACK 01 and INDEX 01 lines, CR LF.
std::string CueSheetFor(const std::string& image_name, SectorLayout layout);

// Writes the image (and its cue sheet) into `folder`, creating the folder. Aborts the test program on failure.
PsxDisc WritePsxDisc(const std::string& folder, const PsxDiscSpec& spec);

}  // namespace qst::test
