/*
 * Builds a disc image in steps: the files go into a scratch folder, genisoimage turns that into an
 * ISO, and each 2048-byte block is wrapped into a raw CD sector unless the layout is plain. The
 * checksum and parity tables are built on first use and shared by all sectors. The directory and
 * file positions handed back are read from isoinfo's listing of the same ISO, so they do not rest
 * on code written here. Failures detected on the way abort the process.
 */
#include "support/psx_disc_builder.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace qst::test {
namespace {

constexpr std::size_t kUserBytes = 2048;
constexpr std::size_t kRawBytes = 2352;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "disc fixture: %s\n", what.c_str());
  std::abort();
}

// CD-ROM error detection: a CRC-32 over the sector's bytes with the reflected polynomial 0xD8018001.
struct EdcTable {
  std::array<std::uint32_t, 256> crc{};
  EdcTable() {
    // Entry i is what byte i leaves after eight single-bit steps, which lets EdcOf take a whole
    // byte per lookup.
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t edc = i;
      for (int j = 0; j < 8; ++j) edc = (edc >> 1) ^ ((edc & 1) ? 0xD8018001u : 0);
      crc[i] = edc;
    }
  }
};

// CD-ROM error correction: Reed-Solomon products over GF(2^8) with the polynomial x^8 + x^4 + x^3 + x^2 + 1.
struct EccTables {
  std::array<std::uint8_t, 256> forward{};
  std::array<std::uint8_t, 256> backward{};
  EccTables() {
    for (std::uint32_t i = 0; i < 256; ++i) {
      // Doubles i in the field: when the top bit is shifted out, 0x11D folds it back in, so 0x80
      // gives 0x100 ^ 0x11D = 0x1D.
      std::uint32_t j = (i << 1) ^ ((i & 0x80) ? 0x11D : 0);
      forward[i] = static_cast<std::uint8_t>(j);
      // i ^ j is i times 3, so `backward` divides by 3. Tripling maps no two bytes to the same
      // one, hence all 256 entries get filled.
      backward[i ^ j] = static_cast<std::uint8_t>(i);
    }
  }
};

const EdcTable& Edc() {
  static const EdcTable table;
  return table;
}

const EccTables& Ecc() {
  static const EccTables tables;
  return tables;
}

std::uint32_t EdcOf(const std::uint8_t* bytes, std::size_t count) {
  std::uint32_t edc = 0;
  // Starts from zero and has no final inversion, unlike the CRC-32 that PNG uses.
  for (std::size_t i = 0; i < count; ++i) edc = (edc >> 8) ^ Edc().crc[(edc ^ bytes[i]) & 0xFF];
  return edc;
}

void PutLittle32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// One of the two ECC codes (P or Q) over the 2340 bytes from the header on.
void EccBlock(const std::uint8_t* src, std::size_t major_count, std::size_t minor_count, std::size_t major_mult,
              std::size_t minor_inc, std::uint8_t* dest) {
  const std::size_t size = major_count * minor_count;
  for (std::size_t major = 0; major < major_count; ++major) {
    // Even and odd bytes form separate codewords, and the low bit of `major` picks which. For P
    // the start is simply `major`; for Q, major 3 starts at 1 * 86 + 1 = 87.
    std::size_t index = (major >> 1) * major_mult + (major & 1);
    std::uint8_t a = 0;
    std::uint8_t b = 0;
    for (std::size_t minor = 0; minor < minor_count; ++minor) {
      std::uint8_t value = src[index];
      index += minor_inc;
      // Q runs diagonally and wraps within its 52 * 43 = 2236 bytes: major 51 starts at 2151, and
      // the next step to 2239 becomes 3.
      if (index >= size) index -= size;
      a ^= value;
      b ^= value;
      // `a` is doubled after each byte, so earlier bytes weigh more, while `b` stays the plain XOR
      // of them all.
      a = Ecc().forward[a];
    }
    // Solves for the two parity bytes: the first is (2a + b) / 3 in the field, and the second is
    // that XOR b. With both appended, the plain sum and the weighted sum of the codeword come to
    // zero.
    a = Ecc().backward[Ecc().forward[a] ^ b];
    dest[major] = a;
    dest[major + major_count] = a ^ b;
  }
}

void EccSector(std::uint8_t* sector) {
  // P has to come before Q: its 172 parity bytes at 0x81C directly follow the 2064 bytes it
  // covers, and Q covers both, 2236 bytes in all.
  EccBlock(sector + 0xC, 86, 24, 2, 86, sector + 0x81C);
  EccBlock(sector + 0xC, 52, 43, 86, 88, sector + 0x8C8);
}

// Holds for 0 to 99, one decimal digit per half byte: 59 becomes 0x59.
std::uint8_t Bcd(unsigned value) { return static_cast<std::uint8_t>(((value / 10) << 4) | (value % 10)); }

void RawSector(const std::uint8_t* user, std::uint32_t index, SectorLayout layout, std::uint8_t* out) {
  // Bytes not set below must be zero, such as the eight between EDC and ECC in mode 1, because the
  // parity is computed over them too.
  std::memset(out, 0, kRawBytes);
  out[0] = 0x00;
  std::memset(out + 1, 0xFF, 10);
  out[11] = 0x00;
  // Minutes, seconds and frames at 75 frames a second: sector 16 is frame 166, which is written as
  // 00:02:16.
  const std::uint32_t frames = index + 150;
  out[12] = Bcd(frames / (60 * 75));
  out[13] = Bcd((frames / 75) % 60);
  out[14] = Bcd(frames % 75);
  if (layout == SectorLayout::kRawMode1) {
    out[15] = 1;
    std::memcpy(out + 16, user, kUserBytes);
    // In mode 1 the EDC covers sync, header and data, 16 + 2048 = 0x810 bytes. It must be in place
    // before EccSector, which covers it as well.
    PutLittle32(out + 0x810, EdcOf(out, 0x810));
    EccSector(out);
    return;
  }
  out[15] = 2;
  // Form 1 subheader, twice: file 0, channel 0, submode "data", coding 0.
  const std::uint8_t subheader[4] = {0, 0, 0x08, 0};
  std::memcpy(out + 16, subheader, 4);
  std::memcpy(out + 20, subheader, 4);
  std::memcpy(out + 24, user, kUserBytes);
  // In mode 2 form 1 the EDC starts at the subheader, 8 + 2048 = 0x808 bytes, and so leaves the
  // sector's address out.
  PutLittle32(out + 0x818, EdcOf(out + 16, 0x808));
  // Mode 2 ECC is computed as though the header were zero, so that it survives relocation.
  std::uint8_t header[4];
  std::memcpy(header, out + 12, 4);
  std::memset(out + 12, 0, 4);
  EccSector(out);
  std::memcpy(out + 12, header, 4);
}

// The line of isoinfo's listing for one name: "----------   0    0    0    68 Dec 31 2026 [     27 00]  SYSTEM.CNF;1".
std::string ListedLine(const std::string& listing, const std::string& name) {
  std::istringstream lines(listing);
  std::string line;
  while (std::getline(lines, line)) {
    auto open = line.find('[');
    auto close = line.find(']', open == std::string::npos ? 0 : open);
    if (open == std::string::npos || close == std::string::npos) continue;
    // What follows the bracket is compared whole once its outer blanks are gone, so the name has
    // to carry its version, as in "SYSTEM.CNF;1". The first match wins.
    std::string rest = line.substr(close + 1);
    while (!rest.empty() && rest.front() == ' ') rest.erase(rest.begin());
    while (!rest.empty() && rest.back() == ' ') rest.pop_back();
    if (rest == name) return line;
  }
  return {};
}

// The first sector of a listed name, from the bracket.
std::uint32_t ListedSector(const std::string& listing, const std::string& name) {
  const std::string line = ListedLine(listing, name);
  auto open = line.find('[');
  // strtoul skips the blanks after the bracket and stops at the next one, so "[     27 00]" gives
  // 27. A name that is not listed gives 0.
  return open == std::string::npos ? 0 : static_cast<std::uint32_t>(std::strtoul(line.c_str() + open + 1, nullptr, 10));
}

// The size of a listed name: the number before the month.
std::uint64_t ListedSize(const std::string& listing, const std::string& name) {
  std::istringstream fields(ListedLine(listing, name));
  std::string field;
  // The fifth field is the size: in the sample line above, mode and three zeros come first, then
  // 68. With no such line `field` stays empty and the result is 0.
  for (int i = 0; i < 5 && fields >> field; ++i) {
  }
  return std::strtoull(field.c_str(), nullptr, 10);
}

}  // namespace

std::uint64_t SectorSize(SectorLayout layout) { return layout == SectorLayout::kPlain2048 ? kUserBytes : kRawBytes; }

std::uint64_t DataOffset(SectorLayout layout) {
  switch (layout) {
    case SectorLayout::kPlain2048: return 0;
    case SectorLayout::kRawMode1: return 16;
    case SectorLayout::kRawMode2: return 24;
  }
  return 0;
}

std::string BootFileFor(const std::string& serial) {
  // "SLUS-12345": prefix, '_', three digits, '.', the last two digits.
  std::string prefix = serial.substr(0, serial.find('-'));
  // The number needs at least three digits, because substr(3) throws on a shorter one.
  std::string number = serial.substr(serial.find('-') + 1);
  return prefix + "_" + number.substr(0, 3) + "." + number.substr(3);
}

std::string SystemCnfFor(const std::string& serial) {
  return "BOOT = cdrom:\\" + BootFileFor(serial) + ";1\r\nTCB = 4\r\nEVENT = 10\r\nSTACK = 801FFFF0\r\n";
}

std::string ToRawSectors(const std::string& iso, SectorLayout layout) {
  if (layout == SectorLayout::kPlain2048) return iso;
  // Each pass below reads a full 2048 bytes, so a partial last sector would be read past its end.
  if (iso.size() % kUserBytes != 0) Fail("an ISO image must hold whole sectors");
  const std::size_t count = iso.size() / kUserBytes;
  std::string raw(count * kRawBytes, '\0');
  for (std::size_t i = 0; i < count; ++i) {
    RawSector(reinterpret_cast<const std::uint8_t*>(iso.data() + i * kUserBytes), static_cast<std::uint32_t>(i),
              layout, reinterpret_cast<std::uint8_t*>(raw.data() + i * kRawBytes));
  }
  return raw;
}

std::string CueSheetFor(const std::string& image_name, SectorLayout layout) {
  const char* mode = layout == SectorLayout::kRawMode1   ? "MODE1/2352"
                     : layout == SectorLayout::kRawMode2 ? "MODE2/2352"
                                                         : "MODE1/2048";
  return "FILE \"" + image_name + "\" BINARY\r\n  TRACK 01 " + mode + "\r\n    INDEX 01 00:00:00\r\n";
}

PsxDisc WritePsxDisc(const std::string& folder, const PsxDiscSpec& spec) {
  TempDir scratch;
  const std::string root = scratch / "root";
  std::error_code ec;
  fs::create_directories(root, ec);
  if (ec) Fail("cannot make " + root);
  // has_system_cnf set to false wins over any text in system_cnf.
  if (spec.has_system_cnf) {
    WriteFile(root + "/SYSTEM.CNF", spec.system_cnf.empty() ? SystemCnfFor(spec.serial) : spec.system_cnf);
  }
  // With an empty serial no boot program is written. The spec then needs its own system_cnf text
  // or has_system_cnf off, as the usual text is made from the serial.
  if (!spec.serial.empty()) WriteFile(root + "/" + BootFileFor(spec.serial), RandomBytes(3000, 7));
  for (const auto& [name, bytes] : spec.files) WriteFile(root + "/" + name, bytes);
  // One counter runs through both groups, so no name repeats: two before and one after give
  // A0000.DAT, A0001.DAT and Z0002.DAT. ISO 9660 sorts a directory by name, which puts the A files
  // ahead of SYSTEM.CNF and the Z files behind it.
  for (int i = 0; i < spec.filler_before + spec.filler_after; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/%c%04d.DAT", i < spec.filler_before ? 'A' : 'Z', i);
    WriteFile(root + name, "");
  }
  const std::string iso_path = scratch / "disc.iso";
  if (RunShell("genisoimage -quiet -V TESTDISC -sysid PLAYSTATION -o " + ShellQuoted(iso_path) + " " + ShellQuoted(root)) != 0) {
    Fail("genisoimage failed");
  }

  PsxDisc disc;
  bool ok = false;
  disc.iso = ReadFile(iso_path, &ok);
  if (!ok) Fail("cannot read " + iso_path);
  const std::string listing = RunShellOutput("isoinfo -l -i " + ShellQuoted(iso_path));
  disc.root_sector = ListedSector(listing, ".");
  disc.root_bytes = ListedSize(listing, ".");
  disc.system_cnf_sector = spec.has_system_cnf ? ListedSector(listing, "SYSTEM.CNF;1") : 0;
  // 0 is ListedSector's answer for a missing name, and no root directory can start there, as the
  // volume descriptors only begin at sector 16.
  if (disc.root_sector == 0) Fail("isoinfo lists no root directory");

  std::string image = ToRawSectors(disc.iso, spec.layout);
  // Padding comes after the conversion, so pad_to counts stored bytes and need not end on a sector
  // boundary. disc.iso stays without it.
  if (spec.pad_to > image.size()) image.resize(spec.pad_to, '\0');
  fs::create_directories(folder, ec);
  disc.image_path = folder + "/" + spec.image_name;
  WriteFile(disc.image_path, image);
  if (!spec.cue_name.empty()) {
    disc.cue_path = folder + "/" + spec.cue_name;
    WriteFile(disc.cue_path, CueSheetFor(spec.image_name, spec.layout));
  }
  return disc;
}

}  // namespace qst::test
