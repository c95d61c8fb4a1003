/*
 * Turns a tree of files and folders into a list of byte pieces with sector numbers, then writes
 * that list out as a disc image. XdvdfsImageOf runs TreeLayout, which hands out sectors by moving
 * `next_free_sector` in the shared spec and appends a piece for each table and each file with
 * content. WriteXdvdfsImage needs only the finished spec, so a test can change its fields or add
 * pieces between the two calls. XexWithTitleId stands apart and builds the bytes of an
 * executable's header.
 */
#include "support/xdvdfs_image_builder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <tuple>

#include "support/noise_bytes.h"

namespace qst::test {
namespace {

constexpr std::uint64_t kSector = 2048;
constexpr std::uint64_t kDescriptorAt = 0x10000;
// 0x10000 / 2048 is 32, the descriptor's own sector, so layout starts at sector 33.
constexpr std::uint32_t kFirstFreeSector = kDescriptorAt / kSector + 1;
constexpr char kMagic[] = "MICROSOFT*XBOX*MEDIA";

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "disc fixture: %s\n", what.c_str());
  std::abort();
}

// Overwrites in place: `bytes` must already reach `at + width`.
void PutLittle(std::string& bytes, std::size_t at, std::uint64_t value, int width) {
  for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

void PutBig32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * (3 - i)));
}

// Rounds up: 0 bytes need 0 sectors, 2048 need 1, 2049 need 2.
std::uint64_t SectorsFor(std::uint64_t bytes) { return (bytes + kSector - 1) / kSector; }

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::uint64_t NodeSize(const XdvdfsNode& node) { return node.noise_size ? node.noise_size : node.data.size(); }

class TreeLayout {
 public:
  explicit TreeLayout(XdvdfsImageSpec& spec) : spec_(spec) {}

  // Lays out one directory and everything below it; returns its table's place.
  std::pair<std::uint32_t, std::uint32_t> Directory(const std::vector<XdvdfsNode>& children) {
    // An empty directory gets no table and takes no sector; its entry holds sector 0 and size 0.
    if (children.empty()) return {0, 0};
    std::vector<const XdvdfsNode*> sorted;
    for (const XdvdfsNode& child : children) sorted.push_back(&child);
    std::sort(sorted.begin(), sorted.end(),
              [](const XdvdfsNode* a, const XdvdfsNode* b) { return Upper(a->name) < Upper(b->name); });

    // Where each entry goes depends on the names alone, so the table's sectors are taken before its children's.
    std::vector<std::pair<std::uint32_t, XdvdfsRawEntry>> entries(sorted.size());
    std::size_t used = 0;
    Place(sorted, entries, 0, sorted.size(), used);
    const std::size_t size = SectorsFor(used) * kSector;
    // Example: a root holding one 3000-byte file has its table at sector 33 and the file at 34 and
    // 35, which leaves 36 as the next free sector.
    const std::uint32_t sector = Take(size);

    for (std::size_t i = 0; i < sorted.size(); ++i) {
      XdvdfsRawEntry& raw = entries[i].second;
      const XdvdfsNode& node = *sorted[i];
      raw.name = node.name;
      raw.is_directory = node.is_directory;
      if (node.is_directory) {
        std::tie(raw.sector, raw.size) = Directory(node.children);
      } else {
        raw.size = static_cast<std::uint32_t>(NodeSize(node));
        // An empty file takes no sector and adds no piece.
        raw.sector = raw.size ? Take(raw.size) : 0;
        if (raw.size) spec_.pieces.push_back({raw.sector, node.data, node.noise_size, node.noise_seed});
      }
    }
    // The table can be turned into bytes only now, since the loop above filled in the sectors and
    // sizes of its entries.
    spec_.pieces.push_back({sector, XdvdfsTableBytes(entries, size), 0, 0});
    return {sector, static_cast<std::uint32_t>(size)};
  }

 private:
  // The middle name first, then its left half, then its right half; returns the offset in 4-byte units.
  std::uint16_t Place(const std::vector<const XdvdfsNode*>& sorted,
                      std::vector<std::pair<std::uint32_t, XdvdfsRawEntry>>& entries, std::size_t lo, std::size_t hi,
                      std::size_t& used) {
    // An empty half yields 0, which can't be mistaken for a child: offset 0 belongs to the first
    // entry placed, and that one has no parent.
    if (lo >= hi) return 0;
    const std::size_t mid = (lo + hi) / 2;
    // 14 fixed bytes plus the name, rounded up to a multiple of 4: a 5-letter name takes 20.
    // XdvdfsEntryBytes must use the same sum, or entries would overlap.
    const std::size_t bytes = (14 + sorted[mid]->name.size() + 3) / 4 * 4;
    // An entry that would cross a sector boundary moves to the next sector: 20 bytes at 2040 would
    // end at 2059, so it goes to 2048.
    if (used / kSector != (used + bytes - 1) / kSector) used = SectorsFor(used) * kSector;
    const std::size_t at = used;
    // Offsets are stored in 16 bits and 0xFFFF means no child, so 0xFFFE is the last usable one.
    if (at / 4 >= 0xFFFF) Fail("a directory is too large for one table");
    used += bytes;
    // `entries` is indexed by sorted position, not by placement order, which lets Directory pair
    // entries[i] with sorted[i].
    entries[mid].first = static_cast<std::uint32_t>(at);
    entries[mid].second.left = Place(sorted, entries, lo, mid, used);
    entries[mid].second.right = Place(sorted, entries, mid + 1, hi, used);
    return static_cast<std::uint16_t>(at / 4);
  }

  std::uint32_t Take(std::uint64_t bytes) {
    const std::uint32_t sector = spec_.next_free_sector;
    spec_.next_free_sector += static_cast<std::uint32_t>(SectorsFor(bytes));
    return sector;
  }

  // Must outlive this object, and its `next_free_sector` must be set before Directory runs.
  XdvdfsImageSpec& spec_;
};

}  // namespace

XdvdfsNode XdvdfsFile(const std::string& name, const std::string& data) {
  XdvdfsNode node;
  node.name = name;
  node.data = data;
  return node;
}

XdvdfsNode XdvdfsFolder(const std::string& name, std::vector<XdvdfsNode> children) {
  XdvdfsNode node;
  node.name = name;
  node.is_directory = true;
  node.children = std::move(children);
  return node;
}

std::string XdvdfsEntryBytes(const XdvdfsRawEntry& entry) {
  std::string bytes((14 + entry.name.size() + 3) / 4 * 4, '\xFF');
  PutLittle(bytes, 0, entry.left, 2);
  PutLittle(bytes, 2, entry.right, 2);
  PutLittle(bytes, 4, entry.sector, 4);
  PutLittle(bytes, 8, entry.size, 4);
  bytes[12] = static_cast<char>(entry.is_directory ? 0x10 : 0x20);
  // The length is stored in one byte, so a name can have at most 255 bytes.
  bytes[13] = static_cast<char>(entry.name.size());
  bytes.replace(14, entry.name.size(), entry.name);
  return bytes;
}

std::string XdvdfsTableBytes(const std::vector<std::pair<std::uint32_t, XdvdfsRawEntry>>& entries, std::size_t size) {
  std::string table(size, '\xFF');
  for (const auto& [offset, entry] : entries) {
    const std::string bytes = XdvdfsEntryBytes(entry);
    // Growing here and cutting back after the loop lets an entry run past the table's end: with
    // size 2048, a 20-byte entry at 2040 keeps its first 8 bytes. Where entries overlap, the later
    // one wins.
    if (offset + bytes.size() > table.size()) table.resize(offset + bytes.size(), '\xFF');
    table.replace(offset, bytes.size(), bytes);
  }
  table.resize(size);
  return table;
}

XdvdfsImageSpec XdvdfsImageOf(const std::vector<XdvdfsNode>& root, std::uint64_t base) {
  XdvdfsImageSpec spec;
  spec.base = base;
  spec.next_free_sector = kFirstFreeSector;
  TreeLayout layout(spec);
  std::tie(spec.root_sector, spec.root_size) = layout.Directory(root);
  return spec;
}

void WriteXdvdfsImage(const std::string& path, const XdvdfsImageSpec& spec) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) Fail("cannot create " + path);
  std::uint64_t end = 0;
  auto put = [&](std::uint64_t offset, const char* data, std::size_t count) {
    if (std::fseek(out, static_cast<long>(offset), SEEK_SET) != 0 || std::fwrite(data, 1, count, out) != count) {
      Fail("cannot write " + path);
    }
    // Tracks the furthest byte written, as pieces may come in any order.
    end = std::max(end, offset + count);
  };

  std::string descriptor(kSector, '\0');
  // The spoiled magic differs in its last letter only; the second copy, in the sector's last 20
  // bytes, stays intact.
  descriptor.replace(0, 20, spec.magic ? kMagic : "MICROSOFT*XBOX*MEDIX");
  PutLittle(descriptor, 20, spec.root_sector, 4);
  PutLittle(descriptor, 24, spec.root_size, 4);
  descriptor.replace(0x7EC, 20, kMagic);
  put(spec.base + kDescriptorAt, descriptor.data(), descriptor.size());

  // Noise is produced 1 MiB at a time, so a huge file never has to fit in memory.
  std::vector<char> chunk(1u << 20);
  for (const XdvdfsPiece& piece : spec.pieces) {
    const std::uint64_t at = spec.base + piece.sector * kSector;
    if (!piece.noise_size) {
      put(at, piece.bytes.data(), piece.bytes.size());
      continue;
    }
    for (std::uint64_t done = 0; done < piece.noise_size;) {
      const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), piece.noise_size - done));
      FillNoise(piece.noise_seed, done, chunk.data(), count);
      put(at + done, chunk.data(), count);
      done += count;
    }
  }
  // Buffered bytes may reach the disk only here, so a failure counts as a failed write. The file
  // must be closed before it is resized.
  if (std::fclose(out) != 0) Fail("cannot write " + path);

  std::error_code ec;
  // `cut_to` wins over `size` and may drop written data; without it the file only ever grows.
  std::filesystem::resize_file(path, spec.cut_to ? spec.cut_to : std::max(end, spec.size), ec);
  if (ec) Fail("cannot size " + path);
}

std::string XexWithTitleId(std::uint32_t title_id, std::uint32_t info_offset, std::size_t size) {
  // At least 40 bytes are built so that both header entries fit, even when `size` is smaller; the
  // final resize cuts the result.
  std::string xex(std::max<std::size_t>(size, 24 + 16), '\0');
  xex.replace(0, 4, "XEX2");
  PutBig32(xex, 20, 2);
  // A header of another kind first, then the execution information.
  PutBig32(xex, 24, 0x00010001);
  PutBig32(xex, 28, 0);
  PutBig32(xex, 32, 0x00040006);
  PutBig32(xex, 36, info_offset);
  // When the 16-byte block would pass the end, the title ID is left out while the header still
  // points there. By default the ID lands at 0x10C.
  if (static_cast<std::size_t>(info_offset) + 16 <= xex.size()) PutBig32(xex, info_offset + 12, title_id);
  xex.resize(size);
  return xex;
}

}  // namespace qst::test
