#pragma once
// Xbox 360 packages (STFS) for tests, laid out from the format's description alone. Storage after the header is
// a row of 4096-byte blocks in which the hash tables stand between the data blocks: each level-0 table before
// its 170 data blocks, the first level-1 table after the first 170 data blocks (before the second level-0
// table), the level-2 table after the first 28,900 (then the second level-1 table), and every later level-1
// table before the first level-0 table of its 28,900 blocks. The builder walks that row block by block; it
// never computes where a block lies from a formula. Two-copy packages get a second copy of every table, and the
// copy that the table above does not name as active is filled with chains that loop, so a reader that follows
// the wrong copy fails.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qst::test {

struct StfsFixtureEntry {
  std::string name;  // at most 40 bytes are stored; the length bits say name.size()
  bool is_directory = false;
  std::uint16_t parent = 0xFFFF;
  std::string data;                   // a file's bytes
  std::uint64_t noise_size = 0;       // when not 0: the file holds this many bytes of NoiseBytes(noise_seed) instead
  std::uint32_t noise_seed = 0;
  std::vector<std::uint32_t> blocks;  // the data blocks of the file's chain in order; empty: the next free ones
  // Stored instead of what the entry gives, for broken tables.
  std::optional<std::uint32_t> size_field;
  std::optional<std::uint32_t> start_field;
  std::optional<std::uint8_t> flags_field;  // the byte holding the name length and the directory bit

  std::uint64_t Size() const { return noise_size ? noise_size : data.size(); }
};

struct StfsFixture {
  std::string magic = "CON ";
  std::uint32_t header_size = 0x971A;
  std::uint32_t descriptor_type = 0;
  std::uint32_t content_type = 0x000D0000;
  std::uint32_t title_id = 0x51540417;
  bool one_table = false;       // one table per level; otherwise two copies of each
  bool top_copy = false;        // the second copy of the top table is the active one
  std::uint32_t copy_seed = 7;  // picks the active copy of every table below the top
  std::vector<StfsFixtureEntry> entries;
  std::vector<std::uint32_t> table_blocks;  // the file table's chain; empty: the first free blocks, one per 64 entries
  std::optional<std::uint16_t> table_block_count_field;
  std::optional<std::uint32_t> allocated_field;       // default: the highest block used + 1
  std::map<std::uint32_t, std::uint32_t> next_field;  // next block stored for a block instead of its chain's
  std::uint64_t cut_to = 0;                           // when not 0, the file is cut to this many bytes
};

struct StfsPackageFile {
  std::string path;
  std::uint64_t size = 0;                     // bytes in the file
  std::uint64_t first_data_offset = 0;        // where block storage begins
  std::vector<std::uint64_t> data_offsets;    // the byte offset at which data block n was laid
  std::vector<std::vector<std::uint32_t>> chains;  // each entry's data blocks
  std::vector<std::uint32_t> table_chain;     // the file table's blocks
};

// Writes the package to `path` (holes where nothing is stored). Aborts the test program when it cannot.
StfsPackageFile WriteStfsPackage(const std::string& path, const StfsFixture& fixture);

}  // namespace qst::test
