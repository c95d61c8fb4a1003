#include "install/xdvdfs_image.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "install/byte_order.h"
#include "platform/regular_file.h"

namespace qst {
namespace {

constexpr std::uint64_t kSectorBytes = 2048;
constexpr std::uint64_t kPartitionBases[] = {0, 0xFD90000, 0x2080000, 0x18300000};
constexpr std::uint64_t kVolumeDescriptorAt = 0x10000;
constexpr char kMagic[] = "MICROSOFT*XBOX*MEDIA";
constexpr std::size_t kMagicBytes = sizeof kMagic - 1;
constexpr std::size_t kVolumeDescriptorBytes = 32;
constexpr std::size_t kRootSectorAt = 20;
constexpr std::size_t kRootSizeAt = 24;

// A directory entry: left and right child (offsets in 4-byte units within the table), start sector, size,
// attributes, name length, then the name.
constexpr std::size_t kEntryFixedBytes = 14;
constexpr std::uint16_t kNoChild = 0xFFFF;
constexpr unsigned char kDirectoryAttribute = 0x10;
// Child offsets are 16 bits in 4-byte units, so no entry can start past the last of them: what lies beyond this
// many bytes of a table can never be reached and is not read.
constexpr std::size_t kMaxReachableTableBytes = 0xFFFEu * 4 + kEntryFixedBytes + 255;

}  // namespace

XdvdfsImage::~XdvdfsImage() {
  if (stream) std::fclose(stream);
}

bool OpenXdvdfs(XdvdfsImage& image, const std::string& path) {
  if (image.stream) std::fclose(image.stream);
  image.stream = plat::OpenRegularFileForReading(path);
  if (!image.stream) return false;
  if (std::fseek(image.stream, 0, SEEK_END) != 0) return false;
  const long end = std::ftell(image.stream);
  if (end < 0) return false;
  image.image_size = static_cast<std::uint64_t>(end);
  for (std::uint64_t base : kPartitionBases) {
    unsigned char descriptor[kVolumeDescriptorBytes];
    if (!ReadImageAt(image, base + kVolumeDescriptorAt, descriptor, sizeof descriptor)) continue;
    if (std::memcmp(descriptor, kMagic, kMagicBytes) != 0) continue;
    image.base = base;
    image.root_sector = Little32(descriptor + kRootSectorAt);
    image.root_size = Little32(descriptor + kRootSizeAt);
    return true;
  }
  return false;
}

bool ReadImageAt(XdvdfsImage& image, std::uint64_t offset, void* buffer, std::size_t count) {
  if (!image.stream) return false;
  std::clearerr(image.stream);
  // A position the standard seek cannot express is not inside any file it can open.
  if (offset > static_cast<std::uint64_t>(LONG_MAX)) return false;
  if (std::fseek(image.stream, static_cast<long>(offset), SEEK_SET) != 0) return false;
  return std::fread(buffer, 1, count, image.stream) == count;
}

std::vector<XdvdfsEntry> ReadXdvdfsDirectory(XdvdfsImage& image, std::uint32_t sector, std::uint32_t size) {
  std::vector<XdvdfsEntry> entries;
  if (size == 0 || size > kMaxXdvdfsTableBytes) return entries;
  // The table must lie inside the image before anything is allocated for it.
  const std::uint64_t start = image.base + sector * kSectorBytes;
  if (start > image.image_size || size > image.image_size - start) return entries;
  std::vector<unsigned char> table(std::min<std::size_t>(size, kMaxReachableTableBytes));
  if (!ReadImageAt(image, start, table.data(), table.size())) return entries;

  // Offsets are multiples of 4 below 0x40000: one flag per 4-byte unit marks those already visited.
  std::vector<bool> visited(0x10000);
  std::vector<std::uint32_t> stack{0};
  while (!stack.empty()) {
    const std::uint32_t offset = stack.back();
    stack.pop_back();
    if (offset + kEntryFixedBytes > size || visited[offset / 4]) continue;
    visited[offset / 4] = true;
    const unsigned char* at = table.data() + offset;
    const std::uint16_t left = Little16(at);
    const std::uint16_t right = Little16(at + 2);
    if (left == kNoChild && right == kNoChild) continue;  // padding
    const std::size_t name_length = at[13];
    if (offset + kEntryFixedBytes + name_length > size) continue;
    XdvdfsEntry entry;
    entry.sector = Little32(at + 4);
    entry.size = Little32(at + 8);
    entry.is_directory = (at[12] & kDirectoryAttribute) != 0;
    entry.name.assign(reinterpret_cast<const char*>(at + kEntryFixedBytes), name_length);
    entries.push_back(std::move(entry));
    if (left != 0 && left != kNoChild) stack.push_back(static_cast<std::uint32_t>(left) * 4);
    if (right != 0 && right != kNoChild) stack.push_back(static_cast<std::uint32_t>(right) * 4);
  }
  return entries;
}

}  // namespace qst
