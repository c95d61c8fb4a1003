#include "install/psx_disc_iso.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "install/psx_disc_text.h"
#include "platform/regular_file.h"

namespace qst::hub {
namespace {

constexpr std::uint64_t kLogicalSector = 2048;
constexpr std::uint64_t kRawSector = 2352;
constexpr std::uint64_t kVolumeDescriptorSector = 16;
// Where the fixed part of a directory record ends and its file identifier begins.
constexpr std::size_t kRecordIdentifier = 33;

class Image {
 public:
  explicit Image(const std::string& path) : file_(plat::OpenRegularFileForReading(path)) {}
  ~Image() {
    if (file_) std::fclose(file_);
  }
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  bool open() const { return file_ != nullptr; }

  // Reads exactly `count` bytes at `offset`; a short read is a failure.
  bool ReadAt(std::uint64_t offset, unsigned char* out, std::size_t count) {
    // Offsets come from the disc: a position the standard seek cannot express is not on this image.
    if (offset > static_cast<std::uint64_t>(LONG_MAX)) return false;
    if (std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) return false;
    return std::fread(out, 1, count, file_) == count;
  }

 private:
  std::FILE* file_;
};

std::uint32_t Little32(const unsigned char* at) {
  return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
         static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

// Where logical sector `sector` keeps its 2048 data bytes. All in 64 bits: an extent read from the disc times
// 2352 does not fit in 32.
std::uint64_t SectorOffset(std::uint64_t sector, std::uint64_t sector_size, std::uint64_t data_offset) {
  return sector * sector_size + data_offset;
}

// The header of sector 16 as a raw image stores it: true when it begins with the CD sync pattern.
bool ReadRawHeader(Image& image, unsigned char (&header)[16]) {
  static constexpr unsigned char kSync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
  return image.ReadAt(kVolumeDescriptorSector * kRawSector, header, sizeof header) &&
         std::memcmp(header, kSync, sizeof kSync) == 0;
}

bool IsSystemCnf(const unsigned char* identifier, std::size_t length) {
  std::string name(reinterpret_cast<const char*>(identifier), length);
  // The version suffix (";1") is not part of the name.
  auto semicolon = name.find(';');
  if (semicolon != std::string::npos) name.erase(semicolon);
  return ToLower(name) == "system.cnf";
}

}  // namespace

bool HasRawSectors(const std::string& image_path) {
  Image image(image_path);
  unsigned char header[16];
  return image.open() && ReadRawHeader(image, header);
}

std::string ReadSystemCnf(const std::string& image_path) {
  Image image(image_path);
  if (!image.open()) return {};

  // A raw image starts every sector with the CD sync pattern; its mode byte tells where the data begins.
  std::uint64_t sector_size = kLogicalSector;
  std::uint64_t data_offset = 0;
  unsigned char header[16];
  if (ReadRawHeader(image, header)) {
    sector_size = kRawSector;
    data_offset = header[15] == 2 ? 24 : 16;
  }

  unsigned char sector[kLogicalSector];
  if (!image.ReadAt(SectorOffset(kVolumeDescriptorSector, sector_size, data_offset), sector, sizeof sector)) return {};
  if (sector[0] != 1 || std::memcmp(sector + 1, "CD001", 5) != 0) return {};

  // The root directory's record sits at byte 156 of the primary volume descriptor.
  const std::uint64_t root_extent = Little32(sector + 156 + 2);
  const std::uint64_t root_length = Little32(sector + 156 + 10);
  std::uint64_t root_sectors = (root_length + kLogicalSector - 1) / kLogicalSector;
  if (root_sectors > kMaxRootDirectorySectors) root_sectors = kMaxRootDirectorySectors;

  for (std::uint64_t i = 0; i < root_sectors; ++i) {
    if (!image.ReadAt(SectorOffset(root_extent + i, sector_size, data_offset), sector, sizeof sector)) return {};
    // Records never cross a sector; a zero length byte pads the rest of it.
    for (std::size_t start = 0; start + kRecordIdentifier <= kLogicalSector - 1;) {
      const unsigned char* record = sector + start;
      if (record[0] == 0) break;
      std::size_t identifier_length = record[32];
      const std::size_t left = kLogicalSector - kRecordIdentifier - start;
      if (identifier_length > left) identifier_length = left;
      if (IsSystemCnf(record + kRecordIdentifier, identifier_length)) {
        const std::uint64_t extent = Little32(record + 2);
        std::uint64_t length = Little32(record + 10);
        if (length > kMaxSystemCnfBytes) length = kMaxSystemCnfBytes;
        if (!image.ReadAt(SectorOffset(extent, sector_size, data_offset), sector, sizeof sector)) return {};
        return std::string(reinterpret_cast<const char*>(sector), static_cast<std::size_t>(length));
      }
      start += record[0];
    }
  }
  return {};
}

}  // namespace qst::hub
