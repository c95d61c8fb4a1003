#include "install/xbox360_disc.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "core/file_helpers.h"
#include "core/task.h"
#include "install/extracted_file.h"
#include "install/psx_disc_text.h"
#include "install/xdvdfs_image.h"
#include "install/xex_title_id.h"
#include "platform/page_buffer.h"
#include "platform/paths.h"
#include "update/ascii_case.h"

namespace qst {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kSectorBytes = 2048;
constexpr std::size_t kPieceBytes = 1u << 20;

// One walk over the disc's directories. Each table is read at most once in the walk, wherever it is named
// from: a table that names one of its own ancestors, or two entries that share a table, cannot make the walk
// repeat itself (two back-links per level would otherwise make 2^32 walks of 32 levels).
class DiscWalk {
 public:
  explicit DiscWalk(XdvdfsImage& image) : image_(image) {}

  // False when the table was read before in this walk. `entries` is left empty then.
  bool Read(std::uint32_t sector, std::uint32_t size, std::vector<XdvdfsEntry>& entries) {
    entries.clear();
    if (size == 0) return true;
    if (!tables_.insert(sector).second) return false;
    entries = ReadXdvdfsDirectory(image_, sector, size);
    entry_count_ += entries.size();
    return true;
  }

  bool TooManyEntries() const { return entry_count_ > kMaxDiscEntries; }

  // The bytes of a file that lie inside the image.
  std::uint64_t BytesInImage(const XdvdfsEntry& file) const {
    const std::uint64_t start = image_.base + file.sector * kSectorBytes;
    if (start >= image_.image_size) return 0;
    return std::min<std::uint64_t>(file.size, image_.image_size - start);
  }

 private:
  XdvdfsImage& image_;
  std::unordered_set<std::uint32_t> tables_;
  std::size_t entry_count_ = 0;
};

const char* const kTooManyEntries = "The disc image lists too many files.";

std::string CannotWrite(const std::string& name) {
  return "Cannot write " + name + ". Is the disk full or the folder read-only?";
}

std::string EndedEarly(const std::string& name) { return "The disc image ended early while reading " + name + "."; }

// Adds the size of every file at most kMaxDiscDepth levels down to `total`. False when the disc lists too many
// entries. The walk is the copy's own, skipped names included: a table is read once, so a walk that went down a
// folder the copy skips could meet a shared table first, too deep to go on, and count less than the copy writes.
bool CountFiles(DiscWalk& walk, std::uint32_t sector, std::uint32_t size, int depth, std::uint64_t& total) {
  std::vector<XdvdfsEntry> entries;
  walk.Read(sector, size, entries);
  if (walk.TooManyEntries()) return false;
  for (const XdvdfsEntry& entry : entries) {
    if (!IsSafeEntryName(entry.name)) continue;
    if (!entry.is_directory) {
      total += walk.BytesInImage(entry);
    } else if (depth < kMaxDiscDepth && !CountFiles(walk, entry.sector, entry.size, depth + 1, total)) {
      return false;
    }
  }
  return true;
}

struct Extraction {
  Task& task;
  XdvdfsImage& image;
  DiscWalk walk;
  plat::PageBuffer buffer;
  std::uint64_t done = 0;
  std::uint64_t total = 0;
  std::string error;
};

void CopyFile(Extraction& x, const XdvdfsEntry& file, const std::string& target) {
  // A file is stored in one run from its first sector; one that runs past the end of the image is refused
  // before anything is written.
  const std::uint64_t start = x.image.base + file.sector * kSectorBytes;
  if (start > x.image.image_size || file.size > x.image.image_size - start) {
    x.error = EndedEarly(file.name);
    return;
  }
  ExtractedFile out;
  if (!out.Create(target)) {
    x.error = CannotWrite(file.name);
    return;
  }
  std::uint64_t copied = 0;
  while (copied < file.size) {
    const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(kPieceBytes, file.size - copied));
    if (!ReadImageAt(x.image, start + copied, x.buffer.data(), piece)) {
      x.error = EndedEarly(file.name);
      return;
    }
    if (!out.Write(x.buffer.data(), piece)) {
      x.error = CannotWrite(file.name);
      return;
    }
    copied += piece;
    x.done += piece;
    x.task.done.store(static_cast<std::int64_t>(x.done));
    x.task.total.store(static_cast<std::int64_t>(x.total));
    if (x.task.cancel.load()) {
      x.error = "Cancelled.";
      return;
    }
  }
  if (!out.Commit()) x.error = CannotWrite(file.name);
}

void ExtractXdvdfsDirectory(Extraction& x, std::uint32_t sector, std::uint32_t size, const std::string& folder,
                            int depth) {
  // A folder that cannot be made shows as the first file that cannot be written.
  std::error_code ignored;
  fs::create_directories(PathFromUtf8(folder), ignored);
  std::vector<XdvdfsEntry> entries;
  x.walk.Read(sector, size, entries);
  if (x.walk.TooManyEntries()) {
    x.error = kTooManyEntries;
    return;
  }
  for (const XdvdfsEntry& entry : entries) {
    if (!x.error.empty()) return;
    if (x.task.cancel.load()) {
      x.error = "Cancelled.";
      return;
    }
    if (!IsSafeEntryName(entry.name)) continue;
    const std::string target = plat::JoinPath(folder, entry.name);
    if (entry.is_directory) {
      if (depth < kMaxDiscDepth) ExtractXdvdfsDirectory(x, entry.sector, entry.size, target, depth + 1);
    } else {
      CopyFile(x, entry, target);
    }
  }
}

}  // namespace

std::string ExtractXbox360Disc(Task& task, const std::string& image_path, const std::string& destination) {
  // 1. The image and its game partition.
  XdvdfsImage image;
  if (!OpenXdvdfs(image, image_path)) return "That file is not an Xbox 360 disc image.";

  // 2. The total, before anything is written.
  std::uint64_t total = 0;
  {
    DiscWalk counting(image);
    if (!CountFiles(counting, image.root_sector, image.root_size, 0, total)) return kTooManyEntries;
  }
  task.done.store(0);
  task.total.store(static_cast<std::int64_t>(total));

  // 3. and 4. The copy, through one buffer.
  Extraction x{task, image, DiscWalk(image), plat::PageBuffer(kPieceBytes), 0, total, {}};
  ExtractXdvdfsDirectory(x, image.root_sector, image.root_size, destination, 0);
  return x.error;
}

std::uint32_t Xbox360DiscTitleId(const std::string& image_path) {
  XdvdfsImage image;
  if (!OpenXdvdfs(image, image_path)) return 0;
  for (const XdvdfsEntry& entry : ReadXdvdfsDirectory(image, image.root_sector, image.root_size)) {
    if (entry.is_directory || entry.name.size() != 11 || LowerAscii(entry.name) != "default.xex") continue;
    // Only the first default.xex is looked at.
    const std::size_t count = std::min<std::size_t>(entry.size, kXexTitleIdBytes);
    if (count < 24) return 0;
    std::vector<unsigned char> header(count);
    if (!ReadImageAt(image, image.base + entry.sector * kSectorBytes, header.data(), count)) return 0;
    return XexHeaderTitleId(header.data(), count);
  }
  return 0;
}

}  // namespace qst
