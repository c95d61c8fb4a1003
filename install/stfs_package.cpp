#include "install/stfs_package.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <unordered_set>

#include "core/file_helpers.h"
#include "core/install_layout.h"
#include "install/byte_order.h"
#include "install/extracted_file.h"
#include "install/psx_disc_text.h"
#include "platform/paths.h"
#include "platform/regular_file.h"
#include "update/manifest.h"

namespace qst::stfs {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kBlockBytes = 4096;
// The part of the header this reader looks at; a shorter file is no package.
constexpr std::size_t kHeaderBytes = 0x971A;
constexpr std::size_t kMagicAt = 0x000;
constexpr std::size_t kHeaderSizeAt = 0x340;
constexpr std::size_t kBlockSeparationAt = 0x37B;
constexpr std::size_t kFileTableBlockCountAt = 0x37C;
constexpr std::size_t kFileTableFirstBlockAt = 0x37E;
constexpr std::size_t kAllocatedBlockCountAt = 0x395;
constexpr std::size_t kDescriptorTypeAt = 0x3A9;
constexpr std::uint32_t kMaxAllocatedBlocks = 0xFFFFFF;

// Hash tables: 170 entries of 24 bytes (a hash, a status byte, the chain's next block), one table per 170 blocks
// at level 0, per 28,900 at level 1, and one level-2 table over 4,913,000. A package that would need a second
// level-2 table is refused.
constexpr std::uint32_t kBlocksPerTable = 170;
constexpr std::uint32_t kLevel1Span = kBlocksPerTable * kBlocksPerTable;
constexpr std::uint32_t kLevel2Span = kLevel1Span * kBlocksPerTable;
constexpr std::size_t kHashEntryBytes = 24;
constexpr std::size_t kStatusAt = 20;
constexpr std::size_t kNextBlockAt = 21;
constexpr unsigned char kSecondCopyBit = 0x40;
constexpr std::uint32_t kEndOfChain = 0xFFFFFF;
// Following a chain reads the same few tables again and again; beyond this many the cache starts afresh, so a
// large package costs no more memory than a small one.
constexpr std::size_t kMaxCachedHashBlocks = 64;

// File table: blocks of 64 entries of 64 bytes.
constexpr std::size_t kEntriesPerBlock = 64;
constexpr std::size_t kEntryBytes = 64;
constexpr std::size_t kMaxNameBytes = 40;
constexpr std::size_t kFlagsAt = 0x28;
constexpr unsigned char kNameLengthMask = 0x3F;
constexpr unsigned char kDirectoryBit = 0x80;
constexpr std::size_t kStartBlockAt = 0x2F;
constexpr std::size_t kParentAt = 0x32;
constexpr std::size_t kSizeAt = 0x34;
constexpr std::uint16_t kTopParent = 0xFFFF;
constexpr std::size_t kMaxPathBytes = 4096;

// Data are copied through one buffer, written out whenever it fills.
constexpr std::size_t kCopyBufferBytes = 1u << 20;

// The offset of the table copy that an entry of the table above names as active.
std::uint64_t CopyNamedBy(const unsigned char* table, std::uint32_t index) {
  return (table[index * kHashEntryBytes + kStatusAt] & kSecondCopyBit) ? kBlockBytes : 0;
}

bool Fail(std::string* error, const std::string& message) {
  if (error) *error = message;
  return false;
}

}  // namespace

bool IsStfsMagic(const unsigned char* at) {
  return std::memcmp(at, "LIVE", 4) == 0 || std::memcmp(at, "PIRS", 4) == 0 || std::memcmp(at, "CON ", 4) == 0;
}

StfsPackage::StfsPackage() { hash_cache_.max_load_factor(1.0f); }

StfsPackage::~StfsPackage() { Close(); }

void StfsPackage::Close() {
  if (stream_) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
  hash_cache_.clear();
  entries_.clear();
  copied_blocks_.clear();
  package_size_ = 0;
}

bool StfsPackage::Open(const std::string& path, std::string* error) {
  Close();
  path_ = path;
  const std::string message = ReadHeaderAndTable();
  if (message.empty()) return true;
  Close();
  return Fail(error, message);
}

std::string StfsPackage::ReadHeaderAndTable() {
  // 1. Only a regular file is read: a FIFO or a device in its place would block or never end.
  stream_ = plat::OpenRegularFileForReading(path_);
  if (!stream_) return "Failed to open file: " + path_;

  // 2. Every later read is checked against the size.
  if (std::fseek(stream_, 0, SEEK_END) != 0) return "Failed to determine package size";
  const long end = std::ftell(stream_);
  if (end < 0) return "Failed to determine package size";
  package_size_ = static_cast<std::uint64_t>(end);

  // 3. to 6. The header, in its mixed byte orders.
  std::vector<unsigned char> header(kHeaderBytes);
  if (!ReadAt(0, header.data(), header.size())) return "Failed to read header (too short)";
  if (!IsStfsMagic(header.data() + kMagicAt)) {
    return "Not an STFS package (magic: " + std::string(reinterpret_cast<const char*>(header.data()), 4) + ")";
  }
  header_size_ = Big32(&header[kHeaderSizeAt]);
  descriptor_type_ = Big32(&header[kDescriptorTypeAt]);
  if (descriptor_type_ != 0) return "SVOD packages are not supported";
  block_separation_ = header[kBlockSeparationAt];
  one_table_ = (block_separation_ & 1) != 0;
  top_copy_ = (block_separation_ & 2) != 0;
  file_table_block_count_ = Little16(&header[kFileTableBlockCountAt]);
  file_table_first_block_ = Little24(&header[kFileTableFirstBlockAt]);
  allocated_block_count_ = Big32(&header[kAllocatedBlockCountAt]);
  tables_per_level_ = one_table_ ? 1 : 2;
  level0_step_ = kBlocksPerTable + tables_per_level_;
  level1_step_ = kLevel1Span + (kBlocksPerTable + 1) * tables_per_level_;
  first_data_offset_ = (static_cast<std::uint64_t>(header_size_) + kBlockBytes - 1) / kBlockBytes * kBlockBytes;

  // 7. Bounds, so that every block number below the allocated count has its place inside the file.
  if (header_size_ < kHeaderBytes || package_size_ < first_data_offset_ ||
      allocated_block_count_ > kMaxAllocatedBlocks || allocated_block_count_ > kLevel2Span ||
      allocated_block_count_ > package_size_ / kBlockBytes || allocated_block_count_ < file_table_block_count_) {
    return "Invalid package bounds";
  }

  // 8. and 9.
  std::string message = ReadFileTable();
  if (message.empty()) message = BuildPaths();
  return message;
}

std::string StfsPackage::ReadFileTable() {
  if (file_table_block_count_ == 0) return {};
  const std::string broken = "Invalid or truncated file-table chain";
  std::vector<bool> visited(allocated_block_count_);
  std::vector<unsigned char> block_bytes(kBlockBytes);
  std::uint32_t block = file_table_first_block_;
  std::uint32_t blocks_read = 0;
  for (;;) {
    if (block >= allocated_block_count_ || visited[block] ||
        !ReadAt(BlockOffset(block), block_bytes.data(), block_bytes.size())) {
      return broken;
    }
    visited[block] = true;
    for (std::size_t i = 0; i < kEntriesPerBlock; ++i) {
      const unsigned char* at = block_bytes.data() + i * kEntryBytes;
      if (at[0] == 0) break;
      const std::size_t length = at[kFlagsAt] & kNameLengthMask;
      if (length == 0 || length > kMaxNameBytes) return "Invalid file name length";
      StfsEntry entry;
      entry.name.assign(reinterpret_cast<const char*>(at), length);
      // Besides '/', '\', ':' and NUL, control bytes are refused: no file system we write to takes them in a name.
      if (!IsSafeEntryName(entry.name)) return "Unsafe package file name";
      if (entries_.size() >= kMaxPackageEntries) return "Too many files in package";
      entry.is_directory = (at[kFlagsAt] & kDirectoryBit) != 0;
      entry.start_block = Little24(at + kStartBlockAt);
      entry.parent = Big16(at + kParentAt);
      entry.size = Big32(at + kSizeAt);
      entries_.push_back(std::move(entry));
    }
    ++blocks_read;
    std::uint32_t next = 0;
    if (!NextBlock(block, next) || (next != kEndOfChain && visited[next])) return broken;
    if (next == kEndOfChain) return blocks_read < file_table_block_count_ ? broken : std::string();
    if (blocks_read >= file_table_block_count_) return {};
    block = next;
  }
}

std::string StfsPackage::BuildPaths() {
  enum : std::uint8_t { kUnvisited, kInProgress, kDone };
  const std::size_t count = entries_.size();
  std::vector<std::uint8_t> mark(count, kUnvisited);
  // Views into the entries' own paths: the list does not grow any more.
  std::unordered_set<std::string_view> paths;
  paths.reserve(count);
  std::uint64_t path_bytes = 0;
  std::vector<std::size_t> walk;
  for (std::size_t i = 0; i < count; ++i) {
    if (mark[i] == kDone) continue;
    // Up the parents until the top or an entry whose path is known.
    walk.clear();
    for (std::size_t at = i;;) {
      if (mark[at] == kInProgress) return "Cyclic package directory parents";
      mark[at] = kInProgress;
      walk.push_back(at);
      const std::uint16_t parent = entries_[at].parent;
      if (parent == kTopParent) break;
      if (parent >= count || !entries_[parent].is_directory) return "Invalid package directory parent";
      if (mark[parent] == kDone) break;
      at = parent;
    }
    // Down again, each path from its parent's.
    for (auto it = walk.rbegin(); it != walk.rend(); ++it) {
      StfsEntry& entry = entries_[*it];
      entry.full_path =
          entry.parent == kTopParent ? entry.name : entries_[entry.parent].full_path + "/" + entry.name;
      path_bytes += entry.full_path.size();
      if (entry.full_path.size() > kMaxPathBytes || path_bytes > kMaxPackagePathBytes ||
          !paths.insert(entry.full_path).second) {
        return "Duplicate or overlong package path";
      }
      mark[*it] = kDone;
    }
  }
  return {};
}

std::uint64_t StfsPackage::BlockOffset(std::uint32_t n) const {
  const std::uint64_t k = tables_per_level_;
  std::uint64_t physical = n + k * (n / kBlocksPerTable + 1);
  if (n >= kBlocksPerTable) physical += k * (n / kLevel1Span + 1);
  if (n >= kLevel1Span) physical += k * (n / kLevel2Span + 1);
  return physical * kBlockBytes + first_data_offset_;
}

std::uint64_t StfsPackage::TableOffset(std::uint64_t table_block) const {
  return table_block * kBlockBytes + first_data_offset_;
}

std::uint64_t StfsPackage::Level0Table(std::uint32_t n) const {
  if (n < kBlocksPerTable) return 0;
  const std::uint64_t k = tables_per_level_;
  std::uint64_t block = static_cast<std::uint64_t>(n / kBlocksPerTable) * level0_step_ + k * (n / kLevel1Span + 1);
  if (n >= kLevel1Span) block += k;
  return block;
}

std::uint64_t StfsPackage::Level1Table(std::uint32_t n) const {
  if (n < kLevel1Span) return level0_step_;
  return tables_per_level_ + static_cast<std::uint64_t>(n / kLevel1Span) * level1_step_;
}

std::uint64_t StfsPackage::Level2Table() const { return level1_step_; }

bool StfsPackage::NextBlock(std::uint32_t n, std::uint32_t& next) {
  if (n >= allocated_block_count_) return false;
  // Which copy of the level-0 table is active, from the top table down.
  std::uint64_t copy = 0;
  if (!one_table_) {
    copy = top_copy_ ? kBlockBytes : 0;
    if (allocated_block_count_ > kLevel1Span) {
      const HashBlock* level2 = ReadHashBlock(TableOffset(Level2Table()) + copy);
      if (!level2) return false;
      copy = CopyNamedBy(level2->data(), (n / kLevel1Span) % kBlocksPerTable);
    }
    if (allocated_block_count_ > kBlocksPerTable) {
      const HashBlock* level1 = ReadHashBlock(TableOffset(Level1Table(n)) + copy);
      if (!level1) return false;
      copy = CopyNamedBy(level1->data(), (n / kBlocksPerTable) % kBlocksPerTable);
    }
  }
  const HashBlock* level0 = ReadHashBlock(TableOffset(Level0Table(n)) + copy);
  if (!level0) return false;
  next = Big24(level0->data() + (n % kBlocksPerTable) * kHashEntryBytes + kNextBlockAt);
  return next == kEndOfChain || next < allocated_block_count_;
}

const StfsPackage::HashBlock* StfsPackage::ReadHashBlock(std::uint64_t offset) {
  auto found = hash_cache_.find(offset);
  if (found != hash_cache_.end()) return &found->second;
  HashBlock block;
  if (!ReadAt(offset, block.data(), block.size())) return nullptr;
  if (hash_cache_.size() >= kMaxCachedHashBlocks) hash_cache_.clear();
  return &hash_cache_.emplace(offset, block).first->second;
}

bool StfsPackage::ReadAt(std::uint64_t offset, void* buffer, std::size_t count) {
  if (!stream_ || offset > package_size_ || count > package_size_ - offset) return false;
  // A position the standard seek cannot express is not inside any file it can open.
  if (offset > static_cast<std::uint64_t>(LONG_MAX)) return false;
  if (std::fseek(stream_, static_cast<long>(offset), SEEK_SET) != 0) return false;
  return std::fread(buffer, 1, count, stream_) == count;
}

bool StfsPackage::IsCopied(std::uint32_t block) const {
  return block < copied_blocks_.size() && copied_blocks_[block];
}

bool StfsPackage::ExtractAll(const std::string& destination, const ExtractCallback& callback, std::string* error) {
  // 1. and 2. The destination, resolved once: everything below is written under this real folder.
  std::error_code ec;
  fs::create_directories(PathFromUtf8(destination), ec);
  if (ec) return Fail(error, "Failed to create " + destination + ": " + ec.message());
  const fs::path resolved = fs::canonical(PathFromUtf8(destination), ec);
  if (ec) return Fail(error, "Invalid extraction directory: " + ec.message());
  const std::string base = hub::PathToUtf8(resolved);

  // 3. No entry may lead through a link that is already there, checked before anything is written.
  for (const StfsEntry& entry : entries_) {
    if (!HasNoSymlinkComponent(base, entry.full_path)) return Fail(error, "Unsafe extraction path: " + entry.full_path);
  }

  // 4. The total that progress is reported against.
  std::uint64_t total = 0;
  for (const StfsEntry& entry : entries_) {
    if (!entry.is_directory) total += entry.size;
  }
  std::uint64_t done = 0;
  copied_blocks_.assign(allocated_block_count_, false);
  if (!buffer_) buffer_.emplace(kCopyBufferBytes);

  // 5. Each entry in file-table order.
  for (const StfsEntry& entry : entries_) {
    if (callback && !callback(entry, done, total)) return Fail(error, "Cancelled");
    const std::string target = plat::JoinPath(base, entry.full_path);
    fs::create_directories(PathFromUtf8(entry.is_directory ? target : hub::FolderOf(target)), ec);
    if (ec) return Fail(error, "Failed to create directory: " + ec.message());
    if (entry.is_directory) continue;
    const FileProgress progress = [&](std::uint64_t written) {
      return !callback || callback(entry, done + written, total);
    };
    std::string message;
    if (!ExtractFile(entry, target, progress, message)) return Fail(error, message);
    done += entry.size;
  }
  return true;
}

bool StfsPackage::ExtractFile(const StfsEntry& entry, const std::string& target, const FileProgress& progress,
                              std::string& error) {
  if (entry.size > package_size_) {
    error = "File size exceeds package size";
    return false;
  }
  ExtractedFile out;
  if (!out.Create(target)) {
    error = "Failed to write " + target;
    return false;
  }
  const std::string truncated = "Invalid or truncated data chain for " + entry.full_path;

  // Blocks that lie one after the other in the package are read in one piece; a piece is read once the next
  // block does not follow it, or the buffer is full.
  std::uint64_t piece_offset = 0;
  std::size_t piece_start = 0;
  std::size_t filled = 0;
  auto read_piece = [&]() {
    const bool ok = filled == piece_start || ReadAt(piece_offset, buffer_->data() + piece_start, filled - piece_start);
    piece_start = filled;
    return ok;
  };

  std::uint64_t remaining = entry.size;
  std::uint64_t written = 0;
  std::uint32_t block = entry.start_block;
  while (remaining > 0) {
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, kBlockBytes));
    // Every block of every file is copied once: a chain that meets a block again is a loop or shares data.
    if (block >= allocated_block_count_ || IsCopied(block) || !stream_ || BlockOffset(block) > package_size_ ||
        count > package_size_ - BlockOffset(block)) {
      error = truncated;
      return false;
    }
    copied_blocks_[block] = true;
    const std::uint64_t offset = BlockOffset(block);
    if (filled == piece_start || offset != piece_offset + (filled - piece_start)) {
      if (!read_piece()) {
        error = truncated;
        return false;
      }
      piece_offset = offset;
    }
    filled += count;
    remaining -= count;
    std::uint32_t next = 0;
    if (!NextBlock(block, next) || IsCopied(next)) {
      error = "Invalid data chain for " + entry.full_path;
      return false;
    }
    block = next;
    if (filled == buffer_->size() || remaining == 0) {
      if (!read_piece()) {
        error = truncated;
        return false;
      }
      if (!out.Write(buffer_->data(), filled)) {
        error = "Failed to write " + target;
        return false;
      }
      written += filled;
      filled = 0;
      piece_start = 0;
      if (!progress(written)) {
        error = "Cancelled";
        return false;
      }
    }
  }
  if (!out.Commit()) {
    error = "Failed to write " + target;
    return false;
  }
  return true;
}

bool HasNoSymlinkComponent(const std::string& base, const std::string& relative) {
  return IsSafePathInFolder(base, relative);
}

}  // namespace qst::stfs
