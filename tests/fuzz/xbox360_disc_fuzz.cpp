// Xbox 360 disc images on any bytes (the input is the image from its volume descriptor on; the 0x10000 bytes
// before it are zeros) and the executable's title id on the bytes themselves:
// - a directory holds no more entries than its table has room for, each read from the table's own bytes;
// - the extraction ends with one of its sentences, and a disc image only opened is "not an Xbox 360 disc image";
// - on success the task's done never passes its total, the files hold no more than that, and
// - the folder then holds plain files and folders only, each file named as an entry of the disc (no temporary);
// - the disc's title id is that of the default.xex the extraction wrote, and a title id is bytes of its file.
// Files may share sectors, so a disc whose files add up to more than kMaxExtractedBytes is counted, not copied.
#include <cstring>
#include <filesystem>
#include <set>
#include <utility>
#include <vector>

#include "core/task.h"
#include "fuzz/extracted_properties.h"
#include "fuzz/fuzz_target.h"
#include "install/xbox360_disc.h"
#include "install/xdvdfs_image.h"
#include "install/xex_title_id.h"
#include "platform/files.h"
#include "support/temp_dir.h"
#include "support/xdvdfs_image_builder.h"
#include "support/xdvdfs_raw_entry.h"
#include "update/ascii_case.h"

namespace qst::fuzz {
namespace {

using test::XdvdfsFile;
using test::XdvdfsFolder;
using test::XdvdfsImageSpec;
using test::XdvdfsNode;
using test::XdvdfsRaw;

constexpr std::size_t kPrefixBytes = 0x10000;
constexpr std::uint64_t kMaxExtractedBytes = 8u << 20;
// Beyond this many entries the names of the disc are not all gathered, and the names in the folder not checked.
constexpr std::size_t kMaxNamesGathered = 1u << 18;
constexpr std::uint32_t kTitleId = 0x51540417;

const char* const kNotADisc = "That file is not an Xbox 360 disc image.";
const char* const kTooMany = "The disc image lists too many files.";
const char* const kCancelled = "Cancelled.";

bool Framed(const std::string& text, const std::string& head, const std::string& tail) {
  return text.size() >= head.size() + tail.size() && text.rfind(head, 0) == 0 &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool IsExtractionSentence(const std::string& result) {
  return result.empty() || result == kNotADisc || result == kTooMany || result == kCancelled ||
         Framed(result, "Cannot write ", ". Is the disk full or the folder read-only?") ||
         Framed(result, "The disc image ended early while reading ", ".");
}

bool Contains(std::string_view bytes, std::string_view part) { return bytes.find(part) != std::string_view::npos; }

std::string Big32Bytes(std::uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
          static_cast<char>(value)};
}

// Every name of every table reachable from the top, each (sector, size) read once; false past the cap.
bool GatherNames(XdvdfsImage& image, std::set<std::string>& names) {
  std::set<std::pair<std::uint32_t, std::uint32_t>> read;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> todo = {{image.root_sector, image.root_size}};
  std::size_t count = 0;
  while (!todo.empty()) {
    const auto table = todo.back();
    todo.pop_back();
    if (!read.insert(table).second) continue;
    for (const XdvdfsEntry& entry : ReadXdvdfsDirectory(image, table.first, table.second)) {
      if (++count > kMaxNamesGathered) return false;
      names.insert(entry.name);
      if (entry.is_directory) todo.emplace_back(entry.sector, entry.size);
    }
  }
  return true;
}

void CheckDirectory(XdvdfsImage& image, std::string_view bytes, std::uint32_t sector, std::uint32_t size,
                    const std::vector<XdvdfsEntry>& entries) {
  const std::uint64_t start = image.base + sector * 2048ull;
  if (size == 0 || size > kMaxXdvdfsTableBytes || start > bytes.size() || size > bytes.size() - start) {
    QST_FUZZ_CHECK(entries.empty());
    return;
  }
  // Entries start at distinct multiples of 4 with their 14 fixed bytes inside the table.
  QST_FUZZ_CHECK(entries.size() <= size / 4 + 1);
  const std::string_view table = bytes.substr(start, size);
  for (const XdvdfsEntry& entry : entries) {
    std::string stored(1, static_cast<char>(entry.name.size()));
    stored += entry.name;
    QST_FUZZ_CHECK(entry.name.size() <= 255 && Contains(table, stored));
  }
}

// The image as a mastering tool lays it out, without the zeros before its volume descriptor.
std::string Input(const XdvdfsImageSpec& spec) {
  test::TempDir dir;
  test::WriteXdvdfsImage(dir / "image", spec);
  const std::string image = test::ReadFile(dir / "image");
  if (image.size() < kPrefixBytes || image.find_first_not_of('\0') < kPrefixBytes) std::abort();
  return image.substr(kPrefixBytes);
}

void InitOnce() {
  static const bool done = [] {
    plat::SetFileSyncForTesting([](int) { return 0; });
    return true;
  }();
  (void)done;
}

}  // namespace

std::vector<std::string> Seeds() {
  std::vector<std::string> seeds;
  const std::vector<XdvdfsNode> game = {
      XdvdfsFile("default.xex", test::XexWithTitleId(kTitleId)),
      XdvdfsFolder("media", {XdvdfsFile("a.bin", test::RandomBytes(5000, 1)), XdvdfsFile("empty", ""),
                             XdvdfsFolder("none", {}), XdvdfsFolder("sub", {XdvdfsFile("deep.txt", "deep")})}),
      XdvdfsFile("Readme.TXT", "read me"),
      XdvdfsFile("..", "up"),
      XdvdfsFile("bell\x07", "control"),
  };
  seeds.push_back(Input(test::XdvdfsImageOf(game)));

  // Raw tables at chosen sectors: one that names itself, two entries sharing a table, a file past the end.
  XdvdfsImageSpec raw;
  raw.root_sector = 40;
  raw.root_size = 2048;
  raw.pieces.push_back({40, test::XdvdfsTableBytes({{0, XdvdfsRaw("self", 40, 2048, true, 0, 8)},
                                                    {32, XdvdfsRaw("one", 41, 2048, true, 0, 16)},
                                                    {64, XdvdfsRaw("two", 41, 2048, true, 0, 24)},
                                                    {96, XdvdfsRaw("DEFAULT.XEX", 43, 0x400, false, 0, 32)},
                                                    {128, XdvdfsRaw("huge", 42, 0xFFFFFFF0, false)}},
                                                   2048),
                        0, 0});
  raw.pieces.push_back({41, test::XdvdfsTableBytes({{0, XdvdfsRaw("file", 42, 4, false)}}, 2048), 0, 0});
  raw.pieces.push_back({42, "data", 0, 0});
  raw.pieces.push_back({43, test::XexWithTitleId(kTitleId, 0x200), 0, 0});
  seeds.push_back(Input(raw));

  // A skipped name's folder leads 32 levels down to a table that a good name reaches at once, and there one
  // level deeper: the copy must not write more than the count found.
  XdvdfsImageSpec deep;
  deep.root_sector = 40;
  deep.root_size = 2048;
  deep.pieces.push_back(
      {40,
       test::XdvdfsTableBytes(
           {{0, XdvdfsRaw("bad:name", 41, 2048, true, 0, 8)}, {32, XdvdfsRaw("good", 72, 2048, true)}}, 2048),
       0, 0});
  for (std::uint32_t level = 1; level < 32; ++level) {
    deep.pieces.push_back(
        {40 + level, test::XdvdfsTableBytes({{0, XdvdfsRaw("d", 41 + level, 2048, true)}}, 2048), 0, 0});
  }
  deep.pieces.push_back({72, test::XdvdfsTableBytes({{0, XdvdfsRaw("below", 73, 2048, true)}}, 2048), 0, 0});
  deep.pieces.push_back({73, test::XdvdfsTableBytes({{0, XdvdfsRaw("file", 74, 4, false)}}, 2048), 0, 0});
  deep.pieces.push_back({74, "data", 0, 0});
  seeds.push_back(Input(deep));

  // Executables alone, for the title-id reader on raw bytes.
  seeds.push_back(test::XexWithTitleId(kTitleId));
  seeds.push_back(test::XexWithTitleId(kTitleId, 0x3FF0, 0x5000));
  return seeds;
}

void CheckInput(std::string_view input) {
  InitOnce();
  // The executable's header on the bytes themselves: an id found is four bytes of its first 16 KiB.
  const auto* raw = reinterpret_cast<const unsigned char*>(input.data());
  const std::uint32_t xex_id = XexHeaderTitleId(raw, input.size());
  if (xex_id != 0) {
    QST_FUZZ_CHECK(input.substr(0, 4) == "XEX2");
    QST_FUZZ_CHECK(Contains(input.substr(0, kXexTitleIdBytes), Big32Bytes(xex_id)));
  }

  const std::string bytes = std::string(kPrefixBytes, '\0') + std::string(input);
  const std::string path = ScratchDir() + "/game.iso";
  const std::string out = ScratchDir() + "/out";
  test::WriteFile(path, bytes);
  EmptyFolder(out);

  XdvdfsImage image;
  const bool opened = OpenXdvdfs(image, path);
  std::vector<XdvdfsEntry> top;
  std::set<std::string> names;
  bool all_names = false;
  if (opened) {
    QST_FUZZ_CHECK(image.base == 0 && image.image_size == bytes.size());
    top = ReadXdvdfsDirectory(image, image.root_sector, image.root_size);
    CheckDirectory(image, bytes, image.root_sector, image.root_size, top);
    for (const XdvdfsEntry& entry : top) {
      if (entry.is_directory) {
        CheckDirectory(image, bytes, entry.sector, entry.size, ReadXdvdfsDirectory(image, entry.sector, entry.size));
      }
    }
    all_names = GatherNames(image, names);
  }

  // The title id: nothing without a disc, else four bytes of the image after its top directory's default.xex.
  const std::uint32_t title_id = Xbox360DiscTitleId(path);
  if (!opened) QST_FUZZ_CHECK(title_id == 0);
  if (title_id != 0) QST_FUZZ_CHECK(Contains(bytes, Big32Bytes(title_id)));
  const XdvdfsEntry* xex = nullptr;
  for (const XdvdfsEntry& entry : top) {
    if (!xex && !entry.is_directory && LowerAscii(entry.name) == "default.xex") xex = &entry;
  }
  if (xex == nullptr) QST_FUZZ_CHECK(title_id == 0);

  // A run cancelled before its first entry counts the files and writes none of them.
  Task counting;
  counting.cancel.store(true);
  const std::string counted = ExtractXbox360Disc(counting, path, out);
  QST_FUZZ_CHECK(opened ? counted != kNotADisc : counted == kNotADisc);
  QST_FUZZ_CHECK(counted.empty() || counted == kNotADisc || counted == kTooMany || counted == kCancelled);
  QST_FUZZ_CHECK(ReadExtractedTree(out).files.empty());
  EmptyFolder(out);
  const std::int64_t total = counting.total.load();
  if (!opened || total < 0 || static_cast<std::uint64_t>(total) > kMaxExtractedBytes) return;

  Task task;
  const std::string result = ExtractXbox360Disc(task, path, out);
  QST_FUZZ_CHECK(IsExtractionSentence(result) && result != kNotADisc && result != kCancelled);
  QST_FUZZ_CHECK(task.total.load() == total);
  const ExtractedTree tree = ReadExtractedTree(out);
  QST_FUZZ_CHECK(tree.plain);
  if (all_names) {
    for (const auto& [file, size] : tree.files) {
      QST_FUZZ_CHECK(names.count(std::filesystem::path(file).filename().string()));
    }
  }
  if (!result.empty()) return;
  QST_FUZZ_CHECK(task.done.load() <= task.total.load());
  QST_FUZZ_CHECK(tree.bytes <= static_cast<std::uint64_t>(task.done.load()));

  // A folder and a disc of the same game never disagree: the disc's id is that of the default.xex written, when
  // the top directory names that file once.
  if (xex == nullptr) return;
  int same_name = 0;
  for (const XdvdfsEntry& entry : top) same_name += entry.name == xex->name;
  if (same_name != 1) return;
  const std::string written = test::ReadFile(out + "/" + xex->name);
  QST_FUZZ_CHECK(title_id == XexHeaderTitleId(reinterpret_cast<const unsigned char*>(written.data()), written.size()));
}

}  // namespace qst::fuzz
