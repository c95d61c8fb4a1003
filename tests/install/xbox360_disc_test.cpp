/*
 * Builds small Xbox 360 disc images in temporary folders, runs ExtractXbox360Disc and
 * Xbox360DiscTitleId on them, and compares the results with what went in. Well-formed images come
 * from trees of XdvdfsNode, and TreeOf turns the same tree into the expected map from path to
 * content; loops, shared tables and oversized files are instead written entry by entry as raw
 * tables. The extractor answers with a sentence, empty on success, and reports progress through a
 * Task whose total and done are counted in bytes. The failure tests therefore look at three
 * things: the exact sentence, the files left in the output folder, and any temporaries left
 * behind.
 */
#include "install/xbox360_disc.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/task.h"
#include "platform/files.h"
#include "support/extracted_tree.h"
#include "support/file_size_limit.h"
#include "support/noise_bytes.h"
#include "support/psx_disc_builder.h"
#include "support/temp_dir.h"
#include "support/xdvdfs_image_builder.h"
#include "support/xdvdfs_raw_entry.h"

namespace qst {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::XdvdfsFile;
using test::XdvdfsFolder;
using test::XdvdfsImageSpec;
using test::XdvdfsNode;
using test::XdvdfsRaw;
using test::XdvdfsRawEntry;

constexpr std::uint32_t kTitleId = 0x51540417;
// Compared character for character with the extractor's answer, so a change to that wording has to
// be made here as well.
constexpr const char* kNotADisc = "That file is not an Xbox 360 disc image.";

XdvdfsNode NoiseFile(const std::string& name, std::uint64_t size) {
  XdvdfsNode node;
  node.name = name;
  // Only the size and seed are kept, not the bytes. AddTree later feeds the same pair to
  // NoiseBytes to get the expected content, so the node alone is enough to check the extracted
  // file.
  node.noise_size = size;
  node.noise_seed = static_cast<std::uint32_t>(size);
  return node;
}

// A game disc: the executable, nested folders, an empty file and an empty folder, and a file of several pieces.
std::vector<XdvdfsNode> GameTree() {
  return {
      XdvdfsFile("default.xex", test::XexWithTitleId(kTitleId)),
      XdvdfsFolder("media", {XdvdfsFile("a.bin", test::RandomBytes(5000, 1)), NoiseFile("big.bin", (5u << 19) + 3),
                             XdvdfsFile("empty", ""), XdvdfsFolder("none", {}),
                             XdvdfsFolder("sub", {XdvdfsFile("deep.txt", "deep")})}),
      XdvdfsFile("Readme.TXT", "read me"),
  };
}

// Walks the nodes depth first and records files only, under paths such as "media/sub/deep.txt".
// Folders leave no trace in the map, so a test that cares about empty ones has to check
// ListFolders too.
void AddTree(const std::vector<XdvdfsNode>& nodes, const std::string& prefix, std::map<std::string, std::string>& tree) {
  for (const XdvdfsNode& node : nodes) {
    const std::string path = prefix + node.name;
    if (node.is_directory) {
      AddTree(node.children, path + "/", tree);
    } else {
      // A noise size of zero means the content is in data, which is also how an empty file gets
      // its entry with no bytes.
      tree[path] = node.noise_size ? test::NoiseBytes(node.noise_seed, 0, node.noise_size) : node.data;
    }
  }
}

std::map<std::string, std::string> TreeOf(const std::vector<XdvdfsNode>& nodes) {
  std::map<std::string, std::string> tree;
  AddTree(nodes, "", tree);
  return tree;
}

std::uint64_t TotalOf(const std::map<std::string, std::string>& tree) {
  std::uint64_t total = 0;
  for (const auto& [path, bytes] : tree) total += bytes.size();
  return total;
}

// An image whose top directory is one raw table of 2048 bytes at sector 40.
XdvdfsImageSpec RawImage(const std::vector<std::pair<std::uint32_t, XdvdfsRawEntry>>& root) {
  // The first number of each pair is the entry's byte offset within the table. The caller also
  // chooses each entry's sector and size, so an entry can claim more than the image holds, which a
  // tree of real contents cannot express.
  XdvdfsImageSpec spec;
  spec.root_sector = 40;
  spec.root_size = 2048;
  spec.pieces.push_back({40, test::XdvdfsTableBytes(root, 2048), 0, 0});
  return spec;
}

TEST(ExtractXbox360DiscTest, ExtractsEveryFileFromEveryPartitionBase) {
  // The reader is not told the base: the call is the same for each image, so it has to find the
  // partition itself.
  for (std::uint64_t base : {0ull, 0xFD90000ull, 0x2080000ull, 0x18300000ull}) {
    SCOPED_TRACE(base);
    TempDir dir;
    const std::vector<XdvdfsNode> tree = GameTree();
    test::WriteXdvdfsImage(dir / "game.iso", test::XdvdfsImageOf(tree, base));
    Task task;
    EXPECT_EQ(ExtractXbox360Disc(task, dir / "game.iso", dir / "out"), "");
    EXPECT_EQ(test::ReadTree(dir / "out"), TreeOf(tree));
    // ReadTree's map cannot show "media/none", which holds no file; this list proves that the
    // empty folder was created.
    EXPECT_EQ(test::ListFolders(dir / "out"), (std::vector<std::string>{"media", "media/none", "media/sub"}));
    // The total is the sum of the file sizes; folders and empty files add nothing to it.
    EXPECT_EQ(task.total.load(), static_cast<std::int64_t>(TotalOf(TreeOf(tree))));
    EXPECT_EQ(task.done.load(), task.total.load());
    EXPECT_EQ(Xbox360DiscTitleId(dir / "game.iso"), kTitleId);
  }
}

TEST(ExtractXbox360DiscTest, OtherFilesAreNoDiscImage) {
  TempDir dir;
  test::PsxDiscSpec iso;
  iso.serial = "QRSU-00417";
  iso.layout = test::SectorLayout::kPlain2048;
  iso.image_name = "plain.iso";
  iso.cue_name = "";
  test::WritePsxDisc(dir.path(), iso);
  test::WriteFile(dir / "noise.iso", test::RandomBytes(0x20000, 5));
  test::WriteFile(dir / "empty.iso", "");
  XdvdfsImageSpec spoiled = test::XdvdfsImageOf(GameTree());
  // Everything but the magic stays as in a good image, so a refusal here can only come from the
  // check of the magic.
  spoiled.magic = false;
  test::WriteXdvdfsImage(dir / "spoiled.iso", spoiled);
  XdvdfsImageSpec cut = test::XdvdfsImageOf(GameTree());
  cut.cut_to = 0x10000 + 31;  // the descriptor's fields are not all there
  test::WriteXdvdfsImage(dir / "cut.iso", cut);
  // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here.
  // The case thus also requires both functions to return instead of waiting.
  ASSERT_EQ(::mkfifo((dir / "fifo.iso").c_str(), 0600), 0);

  for (const char* name : {"plain.iso", "noise.iso", "empty.iso", "spoiled.iso", "cut.iso", "fifo.iso", "missing.iso"}) {
    SCOPED_TRACE(name);
    Task task;
    EXPECT_EQ(ExtractXbox360Disc(task, dir / name, dir / "out"), kNotADisc);
    EXPECT_EQ(Xbox360DiscTitleId(dir / name), 0u);
    EXPECT_FALSE(test::Exists(dir / "out"));
  }
}

TEST(ExtractXbox360DiscTest, NamesThatCouldLeaveTheirFolderAreSkipped) {
  TempDir dir;
  // The good entries stand after the bad ones and in a folder of their own, which shows that a bad
  // name costs only itself and what lies under it. The file "x" has a harmless name but must
  // vanish with its ".." folder.
  std::vector<XdvdfsNode> tree = {
      XdvdfsFile("..", "up"),         XdvdfsFile(".", "here"),         XdvdfsFile("a/b", "slash"),
      XdvdfsFile("a\\b", "back"),     XdvdfsFile("c:d", "drive"),      XdvdfsFile("bell\x07", "control"),
      XdvdfsFile("", "nameless"),     XdvdfsFolder("..", {XdvdfsFile("x", "escaped")}),
      XdvdfsFile("fine.txt", "kept"), XdvdfsFolder("dir", {XdvdfsFile("inner", "kept too")}),
  };
  test::WriteXdvdfsImage(dir / "game.iso", test::XdvdfsImageOf(tree));
  Task task;
  // The output goes one level further down than the folder read back below. A file that climbed
  // out through "..", such as "x", would land in "out" and appear as an extra entry in the map.
  EXPECT_EQ(ExtractXbox360Disc(task, dir / "game.iso", dir / "out/game"), "");
  EXPECT_EQ(test::ReadTree(dir / "out"),
            (std::map<std::string, std::string>{{"game/fine.txt", "kept"}, {"game/dir/inner", "kept too"}}));
}

// Directories more than 32 levels down are neither created nor counted.
TEST(ExtractXbox360DiscTest, DeepDirectoriesStopAt32Levels) {
  TempDir dir;
  XdvdfsNode level;
  level.name = "d34";
  level.is_directory = true;
  level.children = {XdvdfsFile("file", std::string(34, 'x'))};
  // Wraps from the inside out: d34 goes into d33, and so on up to d1, which ends as the single top
  // folder. The file at depth n holds n bytes, so both its content and the byte total reveal which
  // levels were visited.
  for (int depth = 33; depth >= 1; --depth) {
    XdvdfsNode outer = XdvdfsFolder("d" + std::to_string(depth), {XdvdfsFile("file", std::string(depth, 'x')), level});
    level = outer;
  }
  test::WriteXdvdfsImage(dir / "game.iso", test::XdvdfsImageOf({level}));
  Task task;
  EXPECT_EQ(ExtractXbox360Disc(task, dir / "game.iso", dir / "out"), "");
  std::map<std::string, std::string> expected;
  std::string path;
  std::int64_t total = 0;
  // Levels 1 to 32 add up to 528 bytes. Had d33 been counted but not copied, the total would be
  // 561.
  for (int depth = 1; depth <= 32; ++depth) {
    path += "d" + std::to_string(depth) + "/";
    expected[path + "file"] = std::string(depth, 'x');
    total += depth;
  }
  EXPECT_EQ(test::ReadTree(dir / "out"), expected);
  // The map of files would not show an empty d33, so the folder is looked for by name. The path
  // already ends in a slash after the loop.
  EXPECT_FALSE(test::Exists(dir / "out" + "/" + path + "d33"));
  EXPECT_EQ(task.total.load(), total);
  EXPECT_EQ(task.done.load(), total);
}

TEST(ExtractXbox360DiscTest, AnImageCutInsideAFileEndsWithItsName) {
  TempDir dir;
  XdvdfsImageSpec spec = test::XdvdfsImageOf(GameTree());
  std::uint32_t big_sector = 0;
  // The builder chooses the sectors, so the place of big.bin is looked up; it is the one file in
  // GameTree made of noise.
  for (const test::XdvdfsPiece& piece : spec.pieces) {
    if (piece.noise_size) big_sector = piece.sector;
  }
  // Leaves 1,572,864 of the file's 2,621,443 bytes, so the copy can begin but cannot finish. The
  // error names the file without its folder.
  spec.cut_to = big_sector * 2048ull + (3u << 19);
  test::WriteXdvdfsImage(dir / "game.iso", spec);
  Task task;
  EXPECT_EQ(ExtractXbox360Disc(task, dir / "game.iso", dir / "out"),
            "The disc image ended early while reading big.bin.");
  EXPECT_FALSE(test::Exists(dir / "out/media/big.bin"));
  EXPECT_EQ(test::ListTemporaries(dir / "out"), std::vector<std::string>{});
  // The total counts only the bytes that are in the image.
  EXPECT_LE(task.total.load(), static_cast<std::int64_t>(spec.cut_to));
}

// A file whose size runs far past the end of the image is refused before anything is written, and the total
// counts only the part of it that is there.
TEST(ExtractXbox360DiscTest, FileSizesAreBoundedByTheImage) {
  TempDir dir;
  XdvdfsImageSpec spec = RawImage({{0, XdvdfsRaw("huge", 41, 0xFFFFFFFF, false)}});
  // The file starts at sector 41 and the image ends 1000 bytes later, so 1000 is all that the
  // total may count of the claimed 4,294,967,295.
  spec.size = 41 * 2048 + 1000;
  test::WriteXdvdfsImage(dir / "game.iso", spec);
  Task task;
  EXPECT_EQ(ExtractXbox360Disc(task, dir / "game.iso", dir / "out"), "The disc image ended early while reading huge.");
  EXPECT_EQ(task.total.load(), 1000);
  EXPECT_EQ(test::ListFiles(dir / "out"), std::vector<std::string>{});
  EXPECT_EQ(test::ListTemporaries(dir / "out"), std::vector<std::string>{});
}

// Tables that name each other, name their own ancestors, or are shared, are each read once: every walk ends.
TEST(ExtractXbox360DiscTest, LoopsAndSharedTablesEnd) {
  struct Case {
    const char* label;
    std::vector<std::pair<std::uint32_t, std::vector<std::pair<std::uint32_t, XdvdfsRawEntry>>>> tables;  // by sector
    std::map<std::string, std::string> files;
    std::vector<std::string> folders;
  };
  // Sector 100 holds the one file's bytes.
  const XdvdfsRawEntry file = XdvdfsRaw("file", 100, 4, false);
  // The last argument of XdvdfsRaw links to the next entry of the same table, counted in units of
  // four bytes: 8 leads to the entry at byte 32. In each case the folder that meets a table first
  // gets its content, and a later one naming it is still created but stays empty.
  std::vector<Case> cases = {
      {"a directory names its own table",
       {{40, {{0, XdvdfsRaw("self", 40, 2048, true, 0, 8)}, {32, file}}}},
       {{"file", "data"}},
       {"self"}},
      {"two directories share a table",
       {{40, {{0, XdvdfsRaw("one", 41, 2048, true, 0, 8)}, {32, XdvdfsRaw("two", 41, 2048, true)}}},
        {41, {{0, file}}}},
       {{"one/file", "data"}},
       {"one", "two"}},
      {"a child names its parent's table",
       {{40, {{0, XdvdfsRaw("down", 41, 2048, true)}}},
        {41, {{0, XdvdfsRaw("up", 40, 2048, true, 0, 8)}, {32, file}}}},
       {{"down/file", "data"}},
       {"down", "down/up"}},
  };
  // Two back-links per level through 32 levels: 2^32 walks for a reader that remembers only the current path.
  Case doubling{"every level names the next one twice", {}, {}, {}};
  std::string path;
  // Tables fill sectors 40 to 71, and the last one names sector 72, which holds the file. That
  // puts the file inside 32 nested folders, the deepest level still extracted.
  for (std::uint32_t level = 0; level < 32; ++level) {
    const std::uint32_t next = 41 + level;
    doubling.tables.push_back(
        {40 + level, {{0, XdvdfsRaw("a", next, 2048, true, 0, 8)}, {32, XdvdfsRaw("b", next, 2048, true)}}});
    doubling.folders.push_back(path + "a");
    doubling.folders.push_back(path + "b");
    path += "a/";  // "a" is met first and gets the table; "b" stays empty
  }
  doubling.tables.push_back({72, {{0, file}}});
  doubling.files = {{path + "file", "data"}};
  // The names were gathered level by level, but the vectors are compared in order, and "a/a" sorts
  // before "b".
  std::sort(doubling.folders.begin(), doubling.folders.end());
  cases.push_back(doubling);
  // A name the copy skips leads 32 levels down to the table a good name reaches at once: counted there first, it
  // would be too deep to go on, and the total would leave out the file the copy then writes.
  Case skipped{
      "a skipped folder reaches a shared table first", {}, {{"good/below/file", "data"}}, {"good", "good/below"}};
  skipped.tables.push_back(
      {40, {{0, XdvdfsRaw("bad:name", 41, 2048, true, 0, 8)}, {32, XdvdfsRaw("good", 72, 2048, true)}}});
  // Sectors 41 to 71 form a chain whose last table names sector 72. By this way table 72 is 32
  // levels down and "below" would be the 33rd; through "good" they are at levels 1 and 2.
  for (std::uint32_t level = 1; level < 32; ++level) {
    skipped.tables.push_back({40 + level, {{0, XdvdfsRaw("d", 41 + level, 2048, true)}}});
  }
  skipped.tables.push_back({72, {{0, XdvdfsRaw("below", 73, 2048, true)}}});
  skipped.tables.push_back({73, {{0, file}}});
  cases.push_back(skipped);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    XdvdfsImageSpec spec;
    spec.root_sector = 40;
    spec.root_size = 2048;
    for (const auto& [sector, entries] : c.tables) spec.pieces.push_back({sector, test::XdvdfsTableBytes(entries, 2048), 0, 0});
    spec.pieces.push_back({100, "data", 0, 0});
    test::WriteXdvdfsImage(dir / "game.iso", spec);
    Task task;
    EXPECT_EQ(ExtractXbox360Disc(task, dir / "game.iso", dir / "out"), "");
    EXPECT_EQ(test::ReadTree(dir / "out"), c.files);
    EXPECT_EQ(test::ListFolders(dir / "out"), c.folders);
    // Each case has one file of four bytes. A table counted twice would give 8 or more, even if
    // the copy wrote the file once.
    EXPECT_EQ(task.total.load(), 4);
    EXPECT_EQ(task.done.load(), 4);
  }
}

TEST(ExtractXbox360DiscTest, TooManyEntriesAreRefusedBeforeAnythingIsWritten) {
  TempDir dir;
  std::vector<XdvdfsNode> tree = {XdvdfsFile("first.txt", "first")};
  const std::size_t per_folder = 12000;
  // Runs until the files in the folders alone outnumber the limit: with a limit of 30000, for
  // example, it would make folders 0, 1 and 2 with 36000 files.
  for (std::size_t folder = 0; folder * per_folder <= kMaxDiscEntries; ++folder) {
    XdvdfsNode node = XdvdfsFolder("f" + std::to_string(folder), {});
    // Adding 10000 keeps the names equally long, from e10000 to e21999.
    for (std::size_t i = 0; i < per_folder; ++i) node.children.push_back(XdvdfsFile("e" + std::to_string(10000 + i), ""));
    tree.push_back(std::move(node));
  }
  test::WriteXdvdfsImage(dir / "game.iso", test::XdvdfsImageOf(tree));
  Task task;
  EXPECT_EQ(ExtractXbox360Disc(task, dir / "game.iso", dir / "out"), "The disc image lists too many files.");
  // Not even first.txt or the output folder may appear, so the entries have to be counted before
  // the copy starts.
  EXPECT_FALSE(test::Exists(dir / "out"));
}

TEST(ExtractXbox360DiscTest, CancellingBeforeTheFirstEntryWritesNothing) {
  TempDir dir;
  test::WriteXdvdfsImage(dir / "game.iso", test::XdvdfsImageOf(GameTree()));
  Task task;
  task.cancel.store(true);
  EXPECT_EQ(ExtractXbox360Disc(task, dir / "game.iso", dir / "out"), "Cancelled.");
  // Checks for files only; whether the output folder itself exists is left open.
  EXPECT_EQ(test::ListFiles(dir / "out"), std::vector<std::string>{});
}

// Cancelled while a large file is copied, the copy stops after the piece in hand and leaves no part of the file.
TEST(ExtractXbox360DiscTest, CancellingDuringAFileStopsAfterThePiece) {
  TempDir dir;
  // 256 MiB that lie in a hole of the image: fast to read, and far more pieces than it takes to notice the flag.
  XdvdfsImageSpec spec = RawImage({{0, XdvdfsRaw("huge.bin", 42, 256u << 20, false)}});
  // Ends the image exactly where the file ends, so the copy cannot stop early for lack of data and
  // "Cancelled." is the only error expected.
  spec.size = 42 * 2048ull + (256u << 20);
  test::WriteXdvdfsImage(dir / "game.iso", spec);

  Task task;
  std::atomic<bool> finished{false};
  // Waits until some bytes are reported as done, so the flag is raised in the middle of the copy
  // and not before it.
  std::thread canceller([&] {
    while (!finished.load() && task.done.load() == 0) std::this_thread::yield();
    task.cancel.store(true);
  });
  const std::string error = ExtractXbox360Disc(task, dir / "game.iso", dir / "out");
  // Must come before the join. If the extraction returned without copying a byte, done would stay
  // 0 and the thread would otherwise spin forever.
  finished.store(true);
  canceller.join();
  EXPECT_EQ(error, "Cancelled.");
  EXPECT_LT(task.done.load(), task.total.load());
  EXPECT_EQ(test::ListFiles(dir / "out"), std::vector<std::string>{});
  EXPECT_EQ(test::ListTemporaries(dir / "out"), std::vector<std::string>{});
}

// A destination that fills up: the file that does not fit ends the copy with the sentence and leaves nothing of
// itself; the files before it stay. (The tree's middle name is read first, then the right half.)
TEST(ExtractXbox360DiscTest, FullDestinationFailsCleanly) {
  TempDir dir;
  const std::vector<XdvdfsNode> tree = {XdvdfsFile("a_never", "not reached"), XdvdfsFile("m_small", "fits"),
                                        NoiseFile("z_large", 300000)};
  // Written before the limit applies, because the image holds z_large and is itself larger than
  // the 100000 bytes allowed.
  test::WriteXdvdfsImage(dir / "game.iso", test::XdvdfsImageOf(tree));
  const std::string out = dir / "out";
  const std::string error = test::RunWithFileSizeLimit(100000, [&] {
    Task task;
    return ExtractXbox360Disc(task, dir / "game.iso", out);
  });
  EXPECT_EQ(error, "Cannot write z_large. Is the disk full or the folder read-only?");
  // The reading order is m_small, z_large, a_never. The failure at the second ends the copy, so
  // a_never is missing although it would have fitted.
  EXPECT_EQ(test::ListFiles(out), std::vector<std::string>{"m_small"});
  EXPECT_EQ(test::ListTemporaries(out), std::vector<std::string>{});
}

// An image can be cut anywhere: it is then no disc, or its damaged tables shrink to what can be read, or a file
// ends early; whatever was written is exact, and no temporary stays behind.
TEST(ExtractXbox360DiscTest, TruncationSweep) {
  TempDir dir;
  std::vector<XdvdfsNode> tree = GameTree();
  // Replaces the big file by position, so it depends on the order in GameTree. At 6151 bytes it
  // still takes three full sectors and seven bytes of a fourth, while the image stays small enough
  // to extract once per cut.
  tree[1].children[1] = NoiseFile("big.bin", 3 * 2048 + 7);
  XdvdfsImageSpec spec = test::XdvdfsImageOf(tree);
  test::WriteXdvdfsImage(dir / "full.iso", spec);
  const std::string bytes = test::ReadFile(dir / "full.iso");
  const std::map<std::string, std::string> expected = TreeOf(tree);

  // Stands in for the real file sync and reports success, since the sweep repeats the extraction
  // for every cut and does not test durability.
  plat::SetFileSyncForTesting([](int) { return 0; });
  int complete = 0;
  std::vector<std::uint64_t> cuts;
  // Starts one byte short of the descriptor at 0x10000 and moves by 7 bytes through its first 256.
  // After that, steps of 509 give about four cuts per sector, at offsets that shift from one
  // sector to the next.
  for (std::uint64_t cut = 0x10000 - 1; cut < bytes.size(); cut += cut < 0x10100 ? 7 : 509) cuts.push_back(cut);
  // The steps stop short of the full length, so the uncut image is added by hand.
  cuts.push_back(bytes.size());
  for (std::uint64_t cut : cuts) {
    SCOPED_TRACE(cut);
    const std::string out = dir / ("out" + std::to_string(cut));
    test::WriteFile(dir / "cut.iso", bytes.substr(0, cut));
    Task task;
    const std::string error = ExtractXbox360Disc(task, dir / "cut.iso", out);
    const bool known = error.empty() || error == kNotADisc ||
                       (error.rfind("The disc image ended early while reading ", 0) == 0 && error.back() == '.');
    EXPECT_TRUE(known) << error;
    const std::map<std::string, std::string> got = test::ReadTree(out);
    // Files may be missing after a cut, but one that is present must belong to the tree and match
    // it byte for byte.
    for (const auto& [path, content] : got) {
      ASSERT_TRUE(expected.count(path)) << path;
      EXPECT_EQ(content, expected.at(path)) << path;
    }
    // An empty error alone is not enough: a damaged table can end the walk early without an error
    // and leave files out.
    if (error.empty() && got == expected) ++complete;
    EXPECT_EQ(test::ListTemporaries(out), std::vector<std::string>{});
    fs::remove_all(out);
  }
  // Ends the replacement made above, which would otherwise outlast this test.
  plat::SetFileSyncForTesting(nullptr);
  // Keeps the sweep from passing when every cut, and even the uncut image, yields an error or an
  // incomplete tree.
  EXPECT_GT(complete, 0);
}

TEST(Xbox360DiscTitleIdTest, OnlyTheTopDirectorysFirstDefaultXexCounts) {
  struct Case {
    const char* label;
    std::vector<XdvdfsNode> tree;
    std::uint32_t title_id;
  };
  // An ID of 0 stands for "none found". The two 16 KiB cases sit on either side of the limit:
  // information at 0x3FF0 has just 16 bytes left before 0x4000 and is still found, while at 0x4800
  // it is not. The short file begins with "XEX2" but has only 17 bytes, so a right beginning does
  // not suffice.
  const Case cases[] = {
      {"upper case", {XdvdfsFile("DEFAULT.XEX", test::XexWithTitleId(kTitleId))}, kTitleId},
      {"only in a folder", {XdvdfsFolder("sub", {XdvdfsFile("default.xex", test::XexWithTitleId(kTitleId))})}, 0},
      {"a folder of that name", {XdvdfsFolder("default.xex", {XdvdfsFile("x", "y")})}, 0},
      {"execution information past 16 KiB", {XdvdfsFile("default.xex", test::XexWithTitleId(kTitleId, 0x4800, 0x5000))}, 0},
      {"execution information at the end of 16 KiB",
       {XdvdfsFile("default.xex", test::XexWithTitleId(kTitleId, 0x4000 - 16, 0x5000))}, kTitleId},
      {"shorter than a header", {XdvdfsFile("default.xex", "XEX2 and a little")}, 0},
      {"not an executable", {XdvdfsFile("default.xex", std::string(0x400, 'z'))}, 0},
      {"longer name", {XdvdfsFile("default.xex2", test::XexWithTitleId(kTitleId))}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    test::WriteXdvdfsImage(dir / "game.iso", test::XdvdfsImageOf(c.tree));
    EXPECT_EQ(Xbox360DiscTitleId(dir / "game.iso"), c.title_id);
  }
}

}  // namespace
}  // namespace qst
