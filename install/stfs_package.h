#pragma once
// Xbox 360 packages: the console's STFS container, in which the files of a game bought online are kept. A
// package is a header followed by 4096-byte blocks, data blocks interleaved with the hash tables that chain them
// (after every 170 data blocks, every 28,900 and every 4,913,000), and a file table that names each file's first
// block. StfsPackage checks the header and the file table and extracts every file under a folder; it only
// reads the package. Every length, block number and chain is checked before use, names that could leave the
// destination are refused, and nothing is written through a symbolic link.
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/page_buffer.h"

namespace qst::stfs {

// One entry of the package's file table.
struct StfsEntry {
  std::string name;             // 1 to 40 bytes, as stored
  std::string full_path;        // the names from the top directory down, joined with '/'
  bool is_directory = false;
  std::uint32_t start_block = 0;  // a file's first data block
  std::uint16_t parent = 0xFFFF;  // the parent directory's index in the file table; 0xFFFF at the top
  std::uint32_t size = 0;         // a file's size in bytes
};

// Called before each entry and while each file is written, with the bytes of all files written so far and
// their total; returning false cancels the extraction with "Cancelled".
using ExtractCallback = std::function<bool(const StfsEntry& entry, std::uint64_t done, std::uint64_t total)>;

// Caps on what a file table may make this reader hold: a package with more entries is refused with
// "Too many files in package", one whose paths add up to more bytes with "Duplicate or overlong package path".
inline constexpr std::size_t kMaxPackageEntries = 65536;
inline constexpr std::uint64_t kMaxPackagePathBytes = 16u << 20;

class StfsPackage {
 public:
  StfsPackage();
  ~StfsPackage();
  StfsPackage(const StfsPackage&) = delete;
  StfsPackage& operator=(const StfsPackage&) = delete;

  // Closes what was open, then opens the package at `path` (UTF-8), checks its header and reads its file table
  // with every entry's path. On failure the package is closed and `error`, when given, holds the sentence.
  bool Open(const std::string& path, std::string* error);
  // Extracts every entry of the open package under `destination` (created when missing), in file-table order.
  // What was extracted before a failure stays; the file in progress leaves nothing behind.
  bool ExtractAll(const std::string& destination, const ExtractCallback& callback, std::string* error);
  // Safe on a closed package.
  void Close();

 private:
  using FileProgress = std::function<bool(std::uint64_t written)>;
  using HashBlock = std::array<unsigned char, 4096>;

  std::string ReadHeaderAndTable();
  std::string ReadFileTable();
  std::string BuildPaths();
  std::uint64_t BlockOffset(std::uint32_t n) const;
  std::uint64_t TableOffset(std::uint64_t table_block) const;
  std::uint64_t Level0Table(std::uint32_t n) const;
  std::uint64_t Level1Table(std::uint32_t n) const;
  std::uint64_t Level2Table() const;
  bool NextBlock(std::uint32_t n, std::uint32_t& next);
  const HashBlock* ReadHashBlock(std::uint64_t offset);
  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t count);
  bool ExtractFile(const StfsEntry& entry, const std::string& target, const FileProgress& progress,
                   std::string& error);
  bool IsCopied(std::uint32_t block) const;

  std::string path_;
  std::FILE* stream_ = nullptr;
  std::uint32_t header_size_ = 0;
  std::uint32_t descriptor_type_ = 0;
  std::uint8_t block_separation_ = 0;
  bool one_table_ = false;  // one hash table per level instead of two copies of each
  bool top_copy_ = false;   // the second copy of the top table is the active one
  std::uint16_t file_table_block_count_ = 0;
  std::uint32_t file_table_first_block_ = 0;
  std::uint32_t allocated_block_count_ = 0;
  std::uint32_t tables_per_level_ = 1;
  std::uint32_t level0_step_ = 0;
  std::uint32_t level1_step_ = 0;
  std::uint64_t first_data_offset_ = 0;
  std::uint64_t package_size_ = 0;
  std::vector<StfsEntry> entries_;
  std::unordered_map<std::uint64_t, HashBlock> hash_cache_;
  // The data blocks already copied by this extraction: no block is read twice, within a file or across files.
  std::vector<bool> copied_blocks_;
  std::optional<plat::PageBuffer> buffer_;
};

// True when the four bytes at `at` are one of a package's magics: "LIVE", "PIRS" or "CON ".
bool IsStfsMagic(const unsigned char* at);

// True when no part of `relative` ('/'-separated, safe as a relative path) that already exists under `base` is a
// symbolic link, so that writing base/relative cannot leave `base`. A part that cannot be looked at is unsafe.
bool HasNoSymlinkComponent(const std::string& base, const std::string& relative);

}  // namespace qst::stfs
