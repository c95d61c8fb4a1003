/*
 * Writes a package file from a fixture and reports where its blocks ended up. It first settles
 * which data blocks each entry and the file table own, then fills the header and the file table,
 * and last writes hash tables and data blocks in file order. The Layout made in the first step is
 * what the tables and the data are both derived from. Override fields of the fixture replace
 * single stored values, so a test can make a package that contradicts itself while the rest stays
 * well formed.
 */
#include "support/stfs_package_builder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "support/noise_bytes.h"

namespace qst::test {
namespace {

constexpr std::uint64_t kBlock = 4096;
constexpr std::size_t kHeaderBytes = 0x971A;
constexpr std::uint32_t kPerTable = 170;
// The data blocks under one level-1 table: 170 * 170 = 28900.
constexpr std::uint32_t kPerLevel1Table = kPerTable * kPerTable;
// The largest value that fits the 3-byte next field, so no chain can use it as a block number.
constexpr std::uint32_t kEndOfChain = 0xFFFFFF;
constexpr std::size_t kEntriesPerTableBlock = 64;
constexpr std::size_t kEntryBytes = 64;
// Both markers are negative, so they can't collide with an entry index in Layout::owner.
constexpr int kFree = -1;
constexpr int kFileTable = -2;

// Aborts the test program, so a fixture that can't be built never yields a half-written package.
[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "package fixture: %s\n", what.c_str());
  std::abort();
}

// Stores the low `width` bytes, highest first, and drops the bits above them: 0x010203 in 3 bytes
// is 01 02 03. The string must already reach past the field, since indexing doesn't grow it.
void PutBig(std::string& bytes, std::size_t at, std::uint64_t value, int width) {
  for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<char>(value >> (8 * (width - 1 - i)));
}

// The same with the lowest byte first: 0x010203 in 3 bytes is 03 02 01.
void PutLittle(std::string& bytes, std::size_t at, std::uint64_t value, int width) {
  for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// A buffered output file written at given offsets. It tracks its position so that blocks that
// follow each other need no seek.
class Writer {
 public:
  explicit Writer(const std::string& path) {
    out_ = std::fopen(path.c_str(), "wb");
    if (!out_) Fail("cannot create " + path);
    buffer_.resize(1u << 20);
    // The stream uses this buffer until it is closed, so the buffer must live that long; the
    // destructor closes the file before the members go. setvbuf has to come before the first
    // write.
    std::setvbuf(out_, buffer_.data(), _IOFBF, buffer_.size());
  }
  ~Writer() {
    if (out_) std::fclose(out_);
  }

  void At(std::uint64_t offset, const std::string& bytes) {
    if (offset != position_ && std::fseek(out_, static_cast<long>(offset), SEEK_SET) != 0) Fail("cannot seek");
    if (std::fwrite(bytes.data(), 1, bytes.size(), out_) != bytes.size()) Fail("cannot write");
    position_ = offset + bytes.size();
  }

  void Close() {
    // Buffered bytes may reach the disk only here, so a failed write can show up as a failed
    // close.
    if (std::fclose(out_) != 0) Fail("cannot write");
    out_ = nullptr;
  }

 private:
  std::FILE* out_ = nullptr;
  std::vector<char> buffer_;
  std::uint64_t position_ = 0;
};

// What each data block holds. The three vectors are indexed by data block number, which doesn't
// count the hash tables lying in between.
struct Layout {
  std::uint32_t blocks = 0;      // data blocks laid out
  std::uint32_t allocated = 0;   // what the header says
  std::vector<int> owner;        // entry index, kFileTable or kFree
  std::vector<std::uint32_t> piece;  // which block of its owner
  std::vector<std::uint32_t> next;   // the chain's next block as stored
};

// Whether the second copy of a table is the active one. The top table (the one table of the highest level the
// reader walks through) follows the header's bit; every other one the seed.
bool SecondCopyActive(const StfsFixture& f, const Layout& layout, int level, std::uint32_t index) {
  if (f.one_table) return false;
  // Up to 170 allocated blocks the level-0 table is the top, from 171 a level-1 table, from 28901
  // the level-2 table. The header's count decides, so an overridden count can move the top.
  const int top = layout.allocated > kPerLevel1Table ? 2 : layout.allocated > kPerTable ? 1 : 0;
  if (level == top && index == 0) return f.top_copy;
  // A fixed mix of seed, level and index. The table above and the code that places the copies both
  // ask here, so they agree on which copy is active.
  std::uint32_t h = f.copy_seed * 0x9E3779B1u ^ (index + 1) * 0x85EBCA77u ^ static_cast<std::uint32_t>(level) * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return (h & 1) != 0;
}

// A hash table: 170 entries of a 20-byte hash (left zero), a status byte and the next block (3 bytes, big-endian).
// A level-0 table holds the chains; tables above say which copy of each table below is active. The inactive
// copy of a level-0 table sends every block to itself.
std::string TableBlock(const StfsFixture& f, const Layout& layout, int level, std::uint32_t index, bool active) {
  std::string table(kBlock, '\0');
  for (std::uint32_t i = 0; i < kPerTable; ++i) {
    // An entry is 20 + 1 + 3 = 24 bytes; 170 of them fill 4080 of the block's 4096 bytes.
    const std::size_t at = i * 24;
    std::uint32_t next = kEndOfChain;
    unsigned char status = 0;
    if (level == 0) {
      const std::uint64_t block = static_cast<std::uint64_t>(index) * kPerTable + i;
      if (block < layout.blocks) {
        // In the inactive copy a block's next is itself, so a reader that follows the wrong copy
        // never leaves the block it is in.
        next = active ? layout.next[block] : static_cast<std::uint32_t>(block);
        if (layout.owner[block] != kFree) status = 0x80;
      }
    } else {
      // A level-1 table counts on from the tables before it: entry 3 of table 1 stands for level-0
      // table 173. There is one level-2 table, so its entry number is already the index.
      const bool second = SecondCopyActive(f, layout, level - 1, level == 1 ? index * kPerTable + i : i);
      // In the active copy 0x40 means that the second copy below is active. The inactive copy says
      // the opposite, so it leads to the wrong one.
      if (second == active) status = 0x40;
    }
    table[at + 20] = static_cast<char>(status);
    PutBig(table, at + 21, next, 3);
  }
  return table;
}

std::string EntryBytes(const StfsFixtureEntry& e, const std::vector<std::uint32_t>& chain) {
  std::string bytes(kEntryBytes, '\0');
  bytes.replace(0, std::min<std::size_t>(e.name.size(), 40), e.name.substr(0, 40));
  // Unless overridden, the low six bits hold the name's length and 0x80 marks a folder: the folder
  // "media" gets 0x85.
  const std::uint8_t flags =
      e.flags_field ? *e.flags_field : static_cast<std::uint8_t>((e.name.size() & 0x3F) | (e.is_directory ? 0x80 : 0));
  bytes[0x28] = static_cast<char>(flags);
  PutLittle(bytes, 0x2F, e.start_field ? *e.start_field : (chain.empty() ? 0 : chain.front()), 3);
  PutBig(bytes, 0x32, e.parent, 2);
  PutBig(bytes, 0x34, e.size_field ? *e.size_field : e.Size(), 4);
  return bytes;
}

// Block `piece` of a file's bytes, zero-filled past its end.
std::string DataBlock(const StfsFixture& f, int owner, std::uint32_t piece) {
  std::string bytes(kBlock, '\0');
  const StfsFixtureEntry& e = f.entries[static_cast<std::size_t>(owner)];
  const std::uint64_t from = static_cast<std::uint64_t>(piece) * kBlock;
  // A fixture may name more blocks than the file's size needs; the surplus ones hold zeros.
  if (from >= e.Size()) return bytes;
  const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, e.Size() - from));
  if (e.noise_size) {
    FillNoise(e.noise_seed, from, bytes.data(), count);
  } else {
    bytes.replace(0, count, e.data.substr(from, count));
  }
  return bytes;
}

}  // namespace

StfsPackageFile WriteStfsPackage(const std::string& path, const StfsFixture& f) {
  StfsPackageFile file;
  file.path = path;
  // Rounds the header size up to a whole block: 0x971A gives 0xA000.
  file.first_data_offset = (static_cast<std::uint64_t>(f.header_size) + kBlock - 1) / kBlock * kBlock;

  // 1. The chains: blocks named by the fixture stay theirs; the others are handed out in order.
  std::set<std::uint32_t> named(f.table_blocks.begin(), f.table_blocks.end());
  for (const StfsFixtureEntry& e : f.entries) named.insert(e.blocks.begin(), e.blocks.end());
  std::uint32_t cursor = 0;
  // Hands out the lowest block not yet used and not named anywhere in the fixture. With block 1
  // named, the calls give 0, 2, 3.
  auto take = [&]() {
    while (named.count(cursor)) ++cursor;
    return cursor++;
  };
  file.table_chain = f.table_blocks;
  if (file.table_chain.empty()) {
    // 64 entries need one block, 65 need two. Even an empty package gets one, as the header stores
    // the chain's first block.
    const std::size_t count = std::max<std::size_t>(1, (f.entries.size() + kEntriesPerTableBlock - 1) / kEntriesPerTableBlock);
    for (std::size_t i = 0; i < count; ++i) file.table_chain.push_back(take());
  }
  for (const StfsFixtureEntry& e : f.entries) {
    std::vector<std::uint32_t> chain = e.blocks;
    // Folders and empty files end up with an empty chain. It is still added below, so that chains
    // and entries share their index.
    if (chain.empty() && !e.is_directory) {
      for (std::uint64_t n = (e.Size() + kBlock - 1) / kBlock; n > 0; --n) chain.push_back(take());
    }
    file.chains.push_back(std::move(chain));
  }

  Layout layout;
  layout.blocks = 1;
  // The block count is the highest block in use plus one. Unused numbers below it remain free
  // blocks that still take up room in the file.
  for (std::uint32_t b : file.table_chain) layout.blocks = std::max(layout.blocks, b + 1);
  for (const auto& chain : file.chains) {
    for (std::uint32_t b : chain) layout.blocks = std::max(layout.blocks, b + 1);
  }
  layout.allocated = f.allocated_field ? *f.allocated_field : layout.blocks;
  layout.owner.assign(layout.blocks, kFree);
  layout.piece.assign(layout.blocks, 0);
  layout.next.assign(layout.blocks, kEndOfChain);
  // Records a chain's blocks: for {4, 7}, block 4 is piece 0 with next 7, and block 7 is piece 1
  // with the end mark.
  auto own = [&](const std::vector<std::uint32_t>& chain, int owner) {
    for (std::size_t i = 0; i < chain.size(); ++i) {
      layout.owner[chain[i]] = owner;
      layout.piece[chain[i]] = static_cast<std::uint32_t>(i);
      layout.next[chain[i]] = i + 1 < chain.size() ? chain[i + 1] : kEndOfChain;
    }
  };
  own(file.table_chain, kFileTable);
  for (std::size_t i = 0; i < file.chains.size(); ++i) own(file.chains[i], static_cast<int>(i));
  // Applied after the real chains so that it overrides them. Only the stored links change; the
  // data still goes where owner and piece say.
  for (const auto& [block, next] : f.next_field) {
    if (block >= layout.blocks) Fail("a next block is set for a block that is not laid out");
    layout.next[block] = next;
  }

  // 2. The header.
  std::string header(kHeaderBytes, '\0');
  header.replace(0, 4, f.magic.substr(0, 4));
  PutBig(header, 0x340, f.header_size, 4);
  PutBig(header, 0x344, f.content_type, 4);
  PutBig(header, 0x360, f.title_id, 4);
  header[0x37B] = static_cast<char>((f.one_table ? 1 : 0) | (f.top_copy ? 2 : 0));
  PutLittle(header, 0x37C, f.table_block_count_field ? *f.table_block_count_field : file.table_chain.size(), 2);
  PutLittle(header, 0x37E, file.table_chain.front(), 3);
  PutBig(header, 0x395, layout.allocated, 4);
  PutBig(header, 0x3A9, f.descriptor_type, 4);

  // The file table's blocks, 64 entries each.
  std::vector<std::string> table_blocks(file.table_chain.size(), std::string(kBlock, '\0'));
  for (std::size_t i = 0; i < f.entries.size(); ++i) {
    const std::size_t block = i / kEntriesPerTableBlock;
    // Happens when the fixture names its own table blocks and they are too few.
    if (block >= table_blocks.size()) Fail("the file table's chain is too short for its entries");
    table_blocks[block].replace((i % kEntriesPerTableBlock) * kEntryBytes, kEntryBytes,
                                EntryBytes(f.entries[i], file.chains[i]));
  }

  // 3. Block storage in the order it lies in the file.
  Writer out(path);
  out.At(0, header);
  const std::uint32_t copies = f.one_table ? 1 : 2;
  std::uint64_t physical = 0;
  // Tables and data draw on one counter, so the order of the calls is the order in the file.
  auto place = [&]() { return file.first_data_offset + physical++ * kBlock; };
  auto tables = [&](int level, std::uint32_t index) {
    const bool second = SecondCopyActive(f, layout, level, index);
    for (std::uint32_t copy = 0; copy < copies; ++copy) {
      // Copy 1 is the second one; a copy is written as active when its place matches the choice.
      out.At(place(), TableBlock(f, layout, level, index, (copy == 1) == second));
    }
  };
  file.data_offsets.resize(layout.blocks);
  for (std::uint32_t n = 0; n < layout.blocks; ++n) {
    // Tables come just before the first block they cover. With two copies, level-0 table 0 takes
    // places 0 and 1 and block 0 lies at 2. Block 169 lies at 171, then come level-1 table 0 at
    // 172 and 173, level-0 table 1 at 174 and 175, and block 170 at 176.
    if (n % kPerTable == 0) {
      if (n == kPerTable) {
        tables(1, 0);
      } else if (n == kPerLevel1Table) {
        tables(2, 0);
        tables(1, 1);
      } else if (n > kPerLevel1Table && n % kPerLevel1Table == 0) {
        tables(1, n / kPerLevel1Table);
      }
      tables(0, n / kPerTable);
    }
    const std::uint64_t offset = place();
    file.data_offsets[n] = offset;
    // A free block keeps its place but isn't written; later writes seek past it.
    if (layout.owner[n] == kFileTable) {
      out.At(offset, table_blocks[layout.piece[n]]);
    } else if (layout.owner[n] != kFree) {
      out.At(offset, DataBlock(f, layout.owner[n], layout.piece[n]));
    }
  }
  // Closed before the resize, because buffered bytes written afterwards could lengthen the file
  // again.
  out.Close();

  // The allocated blocks must fit in the file even where the last ones hold nothing.
  file.size = std::max(file.first_data_offset + physical * kBlock, static_cast<std::uint64_t>(layout.allocated) * kBlock);
  if (f.cut_to) file.size = f.cut_to;
  std::error_code ec;
  // This can also lengthen the file: free blocks at the end were never written, and an overridden
  // allocated count may ask for more than was laid out.
  std::filesystem::resize_file(path, file.size, ec);
  if (ec) Fail("cannot size " + path);
  return file;
}

}  // namespace qst::test
