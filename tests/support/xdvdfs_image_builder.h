#pragma once
// Xbox 360 disc images (XDVDFS) for tests, laid out from the format's description alone: the volume descriptor
// ("MICROSOFT*XBOX*MEDIA", the root table's sector and size) 0x10000 bytes into the game partition, each
// directory a table of entries forming a binary search tree over its names (letter case ignored, the middle
// name at offset 0, no entry across a 2048-byte sector, 0xFF filling the rest), and each file's data in one
// run of sectors. Numbers are little-endian. Broken images are made from raw tables placed at chosen sectors.
#include <cstdint>
#include <string>
#include <vector>

namespace qst::test {

struct XdvdfsNode {
  std::string name;
  bool is_directory = false;
  std::string data;               // a file's bytes
  std::uint64_t noise_size = 0;   // when not 0: the file holds this many bytes of NoiseBytes(noise_seed) instead
  std::uint32_t noise_seed = 0;
  std::vector<XdvdfsNode> children;
};

XdvdfsNode XdvdfsFile(const std::string& name, const std::string& data);
XdvdfsNode XdvdfsFolder(const std::string& name, std::vector<XdvdfsNode> children);

// One directory entry as stored: child offsets in 4-byte units within its table (0 or 0xFFFF: none).
struct XdvdfsRawEntry {
  std::uint16_t left = 0;
  std::uint16_t right = 0;
  std::uint32_t sector = 0;
  std::uint32_t size = 0;
  bool is_directory = false;
  std::string name;
};

// Bytes laid at a sector of the game partition: given ones, or `noise_size` bytes of NoiseBytes(noise_seed).
struct XdvdfsPiece {
  std::uint32_t sector = 0;
  std::string bytes;
  std::uint64_t noise_size = 0;
  std::uint32_t noise_seed = 0;
};

struct XdvdfsImageSpec {
  std::uint64_t base = 0;  // where the game partition starts in the image
  bool magic = true;       // false: the descriptor's magic is spoiled
  std::uint32_t root_sector = 0;
  std::uint32_t root_size = 0;
  std::vector<XdvdfsPiece> pieces;
  std::uint64_t size = 0;    // the image is at least this long
  std::uint64_t cut_to = 0;  // when not 0, the image is cut to this many bytes
  std::uint32_t next_free_sector = 0;  // the first sector after everything laid out
};

// The bytes of one entry, padded with 0xFF to a multiple of 4.
std::string XdvdfsEntryBytes(const XdvdfsRawEntry& entry);
// A table of `entries`, each at its given byte offset (a multiple of 4), 0xFF everywhere else, `size` bytes.
std::string XdvdfsTableBytes(const std::vector<std::pair<std::uint32_t, XdvdfsRawEntry>>& entries, std::size_t size);

// The image of a tree, as a mastering tool lays it out.
XdvdfsImageSpec XdvdfsImageOf(const std::vector<XdvdfsNode>& root, std::uint64_t base = 0);
// Writes the image (holes where nothing is laid). Aborts the test program when it cannot.
void WriteXdvdfsImage(const std::string& path, const XdvdfsImageSpec& spec);

// An XEX2 header holding `title_id` in an execution-information block at `info_offset`, `size` bytes long.
std::string XexWithTitleId(std::uint32_t title_id, std::uint32_t info_offset = 0x100, std::size_t size = 0x400);

}  // namespace qst::test
