/*
 * Builds STFS packages with the fixture writer, then opens and extracts them with StfsPackage and
 * compares the resulting tree or the exact error sentence. Most tests start from a well-formed
 * fixture and change one field before it is written, so the error can be traced to that change.
 * Open is expected to refuse bad headers, file tables, names and paths, while data chains are
 * checked during extraction, where files before the broken one stay in place. The later tests turn
 * to the destination: links, a full disk, cancelling and repeated use.
 */
#include "install/stfs_package.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/extracted_tree.h"
#include "support/file_size_limit.h"
#include "support/noise_bytes.h"
#include "support/stfs_fixture_entries.h"
#include "support/stfs_package_builder.h"
#include "support/temp_dir.h"

namespace qst::stfs {
namespace {

namespace fs = std::filesystem;
using test::kStfsTop;
using test::SmallStfsGame;
using test::StfsFile;
using test::StfsFixture;
using test::StfsFixtureEntry;
using test::StfsFolder;
using test::StfsNoise;
using test::TempDir;

// What extracting the fixture must give: every file by its path.
std::map<std::string, std::string> ExpectedTree(const StfsFixture& f) {
  // Folders are left out because ReadTree is compared as files only; a test that cares about
  // folders asks ListFolders.
  std::map<std::string, std::string> tree;
  for (const StfsFixtureEntry& e : f.entries) {
    if (e.is_directory) continue;
    std::string path = e.name;
    // A parent is an index into the entries, so the path grows from the file upwards until
    // kStfsTop. The walk ends only if the fixture has no parent cycle, so cyclic fixtures must not
    // be passed here.
    for (std::uint16_t p = e.parent; p != kStfsTop; p = f.entries[p].parent) {
      path = f.entries[p].name + "/" + path;
    }
    // Noise entries carry a seed and a size instead of bytes; the same generator gives their
    // content again.
    tree[path] = e.noise_size ? test::NoiseBytes(e.noise_seed, 0, e.noise_size) : e.data;
  }
  return tree;
}

// EXPECT_FALSE does not stop the test, so the caller still compares the sentence if Open succeeds
// by mistake.
std::string OpenError(const std::string& path) {
  StfsPackage package;
  std::string error;
  EXPECT_FALSE(package.Open(path, &error));
  return error;
}

// Opens and extracts; the first sentence on the way, or "" when everything was written.
std::string OpenAndExtract(const std::string& package_path, const std::string& destination,
                           const ExtractCallback& callback = {}) {
  StfsPackage package;
  std::string error;
  if (!package.Open(package_path, &error)) return error;
  if (!package.ExtractAll(destination, callback, &error)) return error;
  return "";
}

// Error sentences about written files carry the resolved destination, so a temporary folder
// reached through a link would not match as plain text. The path must exist, because fs::canonical
// throws otherwise.
std::string Canonical(const std::string& path) { return fs::canonical(path).string(); }

// Well-formed packages of every layout come out byte for byte: one table per level or two copies with either
// top copy and any mix of active lower copies, chains in order, backwards, and across the first level-1 table
// and the level-2 table.
TEST(StfsPackageTest, ExtractsEveryLayoutExactly) {
  struct Case {
    const char* label;
    bool one_table;
    bool top_copy;
    std::uint32_t seed;
    std::vector<std::uint32_t> big_blocks;  // where the large file's chain goes; empty: after the others
  };
  // A level-0 table covers 170 data blocks, so 169 to 170 and 339 to 340 are steps from one table
  // to the next.
  const std::vector<std::uint32_t> across_level1 = {100, 168, 169, 170, 171, 339, 340, 341};
  // 28900 is 170 × 170, the span of one level-1 table, and 57800 is twice that. The last two
  // blocks jump back, so the reader cannot count on rising block numbers.
  const std::vector<std::uint32_t> across_level2 = {20, 28899, 28900, 28901, 57799, 57800, 57801, 29000, 340};
  // Through more level-0 tables than the reader keeps at once, back and forth.
  std::vector<std::uint32_t> many_tables;
  // Odd i give table i and even i give table 160 - i: block 175 in table 1, then block 26865 in
  // table 158, and so on. The 80 tables are all different, so each step needs another one.
  for (std::uint32_t i = 1; i <= 80; ++i) many_tables.push_back((i % 2 ? i : 160 - i) * 170 + 5);
  const Case cases[] = {
      {"one table", true, false, 0, {}},
      {"two copies, first on top", false, false, 1, {}},
      {"two copies, second on top", false, true, 2, {}},
      {"backwards chain", false, false, 3, {40, 39, 38, 37, 36, 35}},
      {"one table across level 1", true, false, 0, across_level1},
      {"two copies across level 1", false, true, 4, across_level1},
      {"one table across level 2", true, false, 0, across_level2},
      {"two copies across level 2", false, false, 5, across_level2},
      {"two copies across level 2, second on top", false, true, 6, across_level2},
      {"two copies through many tables", false, false, 8, many_tables},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    StfsFixture f = SmallStfsGame();
    f.one_table = c.one_table;
    f.top_copy = c.top_copy;
    f.copy_seed = c.seed;
    // Both sizes leave the last block partly used: 5 × 4096 + 17 needs a sixth block for 17 bytes,
    // and eight listed blocks hold 32668 bytes, 100 short of full. Copying whole blocks would make
    // the file too long.
    const std::uint64_t big_size = c.big_blocks.empty() ? 5 * 4096 + 17 : c.big_blocks.size() * 4096 - 100;
    f.entries.push_back(StfsNoise("big.bin", big_size, 1, c.big_blocks));
    test::WriteStfsPackage(dir / "package", f);

    EXPECT_EQ(OpenAndExtract(dir / "package", dir / "out"), "");
    EXPECT_EQ(test::ReadTree(dir / "out"), ExpectedTree(f));
    EXPECT_EQ(test::ListFolders(dir / "out"), (std::vector<std::string>{"media", "media/sub"}));
  }
}

TEST(StfsPackageTest, EveryMagicIsAccepted) {
  // The magic is four bytes, so the space after CON belongs to it.
  for (const char* magic : {"LIVE", "PIRS", "CON "}) {
    SCOPED_TRACE(magic);
    TempDir dir;
    StfsFixture f = SmallStfsGame();
    f.magic = magic;
    test::WriteStfsPackage(dir / "package", f);
    EXPECT_EQ(OpenAndExtract(dir / "package", dir / "out"), "");
    EXPECT_EQ(test::ReadTree(dir / "out"), ExpectedTree(f));
  }
}

TEST(StfsPackageTest, HeaderAndBoundsAreChecked) {
  struct Case {
    const char* label;
    void (*change)(StfsFixture&);
    std::string error;
  };
  // The smallest header is 0x971A bytes, and both the file length and the header size field are
  // tried one below it. The magic with a zero byte needs explicit string lengths, 4 and 33, since
  // a plain literal would end at the zero.
  const Case cases[] = {
      {"short file", [](StfsFixture& f) { f.cut_to = 0x971A - 1; }, "Failed to read header (too short)"},
      {"other magic", [](StfsFixture& f) { f.magic = "XBOX"; }, "Not an STFS package (magic: XBOX)"},
      {"magic with a zero byte", [](StfsFixture& f) { f.magic = std::string("CO\0N", 4); },
       std::string("Not an STFS package (magic: CO\0N)", 33)},
      {"descriptor type 1", [](StfsFixture& f) { f.descriptor_type = 1; }, "SVOD packages are not supported"},
      {"header size too small", [](StfsFixture& f) { f.header_size = 0x9719; }, "Invalid package bounds"},
      {"header past the end",
       [](StfsFixture& f) {
         // The header claims 1 MiB while the file is cut to 128 KiB, so the data would start past
         // the end.
         f.header_size = 0x100000;
         f.cut_to = 0x20000;
       },
       "Invalid package bounds"},
      {"more blocks than the file holds",
       [](StfsFixture& f) {
         // 65536 blocks are declared, but the cut leaves room for 256 after the header.
         f.allocated_field = 0x10000;
         f.cut_to = 0xA000 + 0x100 * 4096;
       },
       "Invalid package bounds"},
      {"more blocks than 24 bits",
       [](StfsFixture& f) {
         // 0x1000000 is 2^24, the first count that does not fit in 24 bits.
         f.allocated_field = 0x1000000;
         f.cut_to = 0xA000 + 0x100 * 4096;
       },
       "Invalid package bounds"},
      {"fewer blocks than the file table", [](StfsFixture& f) { f.table_block_count_field = 40; },
       "Invalid package bounds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    // A fresh fixture for each case keeps one change from reaching the next.
    StfsFixture f = SmallStfsGame();
    c.change(f);
    test::WriteStfsPackage(dir / "package", f);
    EXPECT_EQ(OpenError(dir / "package"), c.error);
  }
}

// One level-2 table spans 4,913,000 blocks: a package that would need a second one is refused even when the
// file is large enough for all of them.
TEST(StfsPackageTest, PackagesBeyondOneLevel2TableAreRefused) {
  // 170 × 170 × 170 is 4,913,000, so the two counts lie on either side of the limit: the first is
  // accepted, the second refused.
  for (std::uint32_t allocated : {4913000u, 4913001u}) {
    SCOPED_TRACE(allocated);
    TempDir dir;
    StfsFixture f = SmallStfsGame();
    f.one_table = true;
    f.allocated_field = allocated;
    test::WriteStfsPackage(dir / "package", f);  // sparse: the file is that long, its unused blocks are holes
    StfsPackage package;
    std::string error;
    EXPECT_EQ(package.Open(dir / "package", &error), allocated == 4913000u);
    EXPECT_EQ(error, allocated == 4913000u ? "" : "Invalid package bounds");
  }
}

TEST(StfsPackageTest, FileTableChainIsChecked) {
  struct Case {
    const char* label;
    void (*change)(StfsFixture&);
  };
  const Case cases[] = {
      // 70 entries fill two table blocks, 0 and 1.
      {"next block repeats the first", [](StfsFixture& f) { f.next_field[1] = 0; }},
      {"next block is the block itself", [](StfsFixture& f) { f.next_field[0] = 0; }},
      {"chain ends before the declared count", [](StfsFixture& f) { f.table_block_count_field = 3; }},
      {"next block past the allocated ones", [](StfsFixture& f) { f.next_field[0] = 0x7FFFF; }},
      {"first block past the allocated ones", [](StfsFixture& f) { f.table_blocks = {150, 1}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    StfsFixture f;
    for (int i = 0; i < 70; ++i) f.entries.push_back(StfsFile("file" + std::to_string(i), "x"));
    c.change(f);
    // Only the last case sets table_blocks. With 100 blocks allocated, its first table block, 150,
    // is out of range; without this line the count would be left to the builder.
    if (!f.table_blocks.empty()) f.allocated_field = 100;
    test::WriteStfsPackage(dir / "package", f);
    EXPECT_EQ(OpenError(dir / "package"), "Invalid or truncated file-table chain");
  }
}

// Reading stops once the declared blocks are read, whatever the last one's next block says; an entry whose
// first byte is 0 ends its block's list but not the table.
TEST(StfsPackageTest, FileTableEndsAtItsDeclaredBlocksAndAtAnEmptyEntry) {
  TempDir dir;
  StfsFixture f;
  // A table block holds 64 entries of 64 bytes, so entries 64 to 69 land in block 1 and are still
  // read after block 0's list ends early.
  for (int i = 0; i < 70; ++i) f.entries.push_back(StfsFile("file" + std::to_string(i), "x"));
  f.entries[10].name = std::string(1, '\0') + "hidden";  // ends block 0's list: 11 to 63 are not read
  f.table_block_count_field = 2;
  f.table_blocks = {0, 1, 2};  // a third block in the chain, past the declared two
  test::WriteStfsPackage(dir / "package", f);
  EXPECT_EQ(OpenAndExtract(dir / "package", dir / "out"), "");
  std::vector<std::string> expected;
  for (int i = 0; i < 10; ++i) expected.push_back("file" + std::to_string(i));
  for (int i = 64; i < 70; ++i) expected.push_back("file" + std::to_string(i));
  // ListFiles is compared in text order, where file64 comes between file6 and file7.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(test::ListFiles(dir / "out"), expected);
}

TEST(StfsPackageTest, NamesAreChecked) {
  struct Case {
    const char* label;
    std::string name;
    int flags;  // -1: the name's own length
    std::string error;
  };
  // The length sits in the low six bits of the flags byte. These can hold up to 63, so 41 is
  // refused by a limit of its own, not because it does not fit; 0x40 | 4 still means a length of
  // 4.
  const Case cases[] = {
      {"41 bytes", std::string(41, 'a'), -1, "Invalid file name length"},
      {"length 0", "zero", 0x00, "Invalid file name length"},
      {"..", "..", -1, "Unsafe package file name"},
      {".", ".", -1, "Unsafe package file name"},
      {"colon", "C:game", -1, "Unsafe package file name"},
      {"slash", "a/b", -1, "Unsafe package file name"},
      {"backslash", "a\\b", -1, "Unsafe package file name"},
      {"zero byte", std::string("ab\0c", 4), -1, "Unsafe package file name"},
      {"control byte", "tab\there", -1, "Unsafe package file name"},
      {"bit 6 is ignored", "name", 0x40 | 4, ""},
      {"40 bytes", std::string(40, 'n'), -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    StfsFixture f;
    f.entries = {StfsFile("ok.txt", "fine"), StfsFile(c.name, "data")};
    // Replaces the flags byte the builder would derive from the name, so that the length can
    // disagree with it.
    if (c.flags >= 0) f.entries[1].flags_field = static_cast<std::uint8_t>(c.flags);
    test::WriteStfsPackage(dir / "package", f);
    EXPECT_EQ(OpenAndExtract(dir / "package", dir / "out"), c.error);
    if (c.error.empty()) {
      // Both accepted names are at most 40 bytes long, so substr leaves them whole.
      EXPECT_EQ(test::ReadFile(dir / "out" + "/" + c.name.substr(0, 40)), "data");
    }
  }
}

TEST(StfsPackageTest, DirectoryParentsAreChecked) {
  struct Case {
    const char* label;
    std::vector<StfsFixtureEntry> entries;
    std::string error;
  };
  // The last argument of StfsFolder and StfsFile is the parent's index in the same list. A child
  // may come before its parent, so paths can be worked out only once the whole table is known.
  // Names must be unique within a folder, not across folders, and files and folders share one set
  // of names.
  const Case cases[] = {
      {"each other's parent", {StfsFolder("a", 1), StfsFolder("b", 0), StfsFile("f", "x", 0)},
       "Cyclic package directory parents"},
      {"its own parent", {StfsFolder("a", 0)}, "Cyclic package directory parents"},
      {"parent is a file", {StfsFile("a", "x"), StfsFile("b", "y", 0)}, "Invalid package directory parent"},
      {"parent past the table", {StfsFile("a", "x", 7)}, "Invalid package directory parent"},
      {"same name twice", {StfsFolder("d"), StfsFile("same", "1", 0), StfsFile("same", "2", 0)},
       "Duplicate or overlong package path"},
      {"a file and a folder of one name", {StfsFolder("same"), StfsFile("same", "2")},
       "Duplicate or overlong package path"},
      {"same name in two folders",
       {StfsFolder("d"), StfsFolder("e"), StfsFile("same", "1", 0), StfsFile("same", "2", 1)},
       ""},
      {"parent after its child", {StfsFile("f", "x", 1), StfsFolder("d")}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    StfsFixture f;
    f.entries = c.entries;
    test::WriteStfsPackage(dir / "package", f);
    EXPECT_EQ(OpenAndExtract(dir / "package", dir / "out"), c.error);
    if (c.error.empty()) {
      EXPECT_EQ(test::ReadTree(dir / "out"), ExpectedTree(f));
    }
  }
}

// A path is at most 4096 bytes, and all paths together at most kMaxPackagePathBytes.
TEST(StfsPackageTest, LongPathsAreCapped) {
  struct Case {
    const char* label;
    int levels;           // folders of 40-byte names, each inside the one before
    int files_at_bottom;  // files inside the deepest folder
    std::string error;
  };
  // A level adds 41 bytes, its 40-byte name and a slash. With 100 levels the deepest folder alone
  // is 100 × 41 - 1 = 4099 bytes. In the last case each path is within the limit, but 4100 of them
  // at 4096 bytes add up to 16,793,600 bytes before the folders above are counted.
  const Case cases[] = {
      {"4096 bytes", 99, 1, ""},  // 99 × 41 + 37
      {"4100 bytes", 100, 1, "Duplicate or overlong package path"},
      {"too many bytes in all", 99, 4100, "Duplicate or overlong package path"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    StfsFixture f;
    for (int i = 0; i < c.levels; ++i) {
      // The entry index equals the level, so i - 1 is the folder just above.
      f.entries.push_back(StfsFolder(std::string(39, 'd') + static_cast<char>('0' + i % 10),
                                     i == 0 ? kStfsTop : static_cast<std::uint16_t>(i - 1)));
    }
    for (int i = 0; i < c.files_at_bottom; ++i) {
      std::string name = std::to_string(i);
      // Padding in front keeps each name at 37 bytes and different from the others, so neither the
      // length nor the duplicate rule is met by accident.
      name.insert(0, 37 - name.size(), 'f');
      // The bottom entries are folders too: they have a path to count but need no data blocks.
      f.entries.push_back(StfsFolder(name, static_cast<std::uint16_t>(c.levels - 1)));
    }
    test::WriteStfsPackage(dir / "package", f);
    StfsPackage package;
    std::string error;
    package.Open(dir / "package", &error);
    EXPECT_EQ(error, c.error);
  }
}

TEST(StfsPackageTest, EntryCountIsCapped) {
  for (std::size_t count : {kMaxPackageEntries, kMaxPackageEntries + 1}) {
    SCOPED_TRACE(count);
    TempDir dir;
    StfsFixture f;
    // Each name is different, so the entry limit is reached without a duplicate path being
    // reported first. The limit itself is still accepted.
    for (std::size_t i = 0; i < count; ++i) f.entries.push_back(StfsFolder("d" + std::to_string(i)));
    test::WriteStfsPackage(dir / "package", f);
    StfsPackage package;
    std::string error;
    package.Open(dir / "package", &error);
    EXPECT_EQ(error, count > kMaxPackageEntries ? "Too many files in package" : "");
  }
}

TEST(StfsPackageTest, DataChainsAreChecked) {
  struct Case {
    const char* label;
    void (*change)(StfsFixture&);
    std::string error;
  };
  // Entry 2 is "media/level1.bin": 9000 bytes in blocks 2, 3 and 4 (the file table is block 0, keep.txt 1).
  const Case cases[] = {
      {"loops back to its first block", [](StfsFixture& f) { f.next_field[3] = 2; },
       "Invalid data chain for media/level1.bin"},
      {"last block points to itself", [](StfsFixture& f) { f.next_field[4] = 4; },
       "Invalid data chain for media/level1.bin"},
      {"next block past the allocated ones", [](StfsFixture& f) { f.next_field[3] = 0x7FFFF; },
       "Invalid data chain for media/level1.bin"},
      {"ends before the file does", [](StfsFixture& f) { f.next_field[3] = 0xFFFFFF; },
       "Invalid or truncated data chain for media/level1.bin"},
      {"starts past the allocated blocks", [](StfsFixture& f) { f.entries[2].start_field = 0x7FFFF; },
       "Invalid or truncated data chain for media/level1.bin"},
      {"size past the package", [](StfsFixture& f) { f.entries[2].size_field = 0xFFFFFFFF; },
       "File size exceeds package size"},
      // Two files sharing blocks would copy the same bytes twice: the second is refused.
      {"shares a block with the file before", [](StfsFixture& f) { f.entries[3].start_field = 4; },
       "Invalid or truncated data chain for media/next.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    StfsFixture f;
    // 9000 bytes are two full blocks and 808 bytes more, hence three blocks for level1.bin.
    // next.bin follows, so making it start at block 4 gives it the last block of level1.bin.
    f.entries = {StfsFolder("media"), StfsFile("keep.txt", "kept"), StfsNoise("level1.bin", 9000, 0),
                 StfsNoise("next.bin", 5000, 0)};
    c.change(f);
    const test::StfsPackageFile file = test::WriteStfsPackage(dir / "package", f);
    // The cases name blocks 2, 3 and 4 directly; if the builder placed the file elsewhere they
    // would damage something else, so the test stops here.
    ASSERT_EQ(file.chains[2], (std::vector<std::uint32_t>{2, 3, 4}));
    // keep.txt is expected on disk in every case, so the bad size and the bad start block must
    // also be reported while extracting, not by Open.
    EXPECT_EQ(OpenAndExtract(dir / "package", dir / "out"), c.error);
    EXPECT_EQ(test::ListTemporaries(dir / "out"), std::vector<std::string>{});
    // What came before the broken file is in place.
    EXPECT_EQ(test::ReadFile(dir / "out/keep.txt"), "kept");
  }
}

// A package can be cut anywhere: it is then refused with one of the reader's sentences, or (cut where nothing
// is stored) extracted exactly; no temporary stays behind.
TEST(StfsPackageTest, TruncationSweep) {
  TempDir dir;
  StfsFixture f = SmallStfsGame();
  // 200 × 4096 + 5 bytes take 201 blocks, the last one holding 5 bytes.
  f.entries.push_back(StfsNoise("big.bin", 200 * 4096 + 5, 1));  // crosses the first level-1 table
  const test::StfsPackageFile full = test::WriteStfsPackage(dir / "full", f);
  const std::string bytes = test::ReadFile(dir / "full");
  const std::map<std::string, std::string> expected = ExpectedTree(f);

  // These sentences must match completely. Those in prefixes end with the name of the file that
  // broke, which depends on the cut, so only their beginning is compared.
  const std::vector<std::string> whole = {"Failed to read header (too short)", "Invalid package bounds",
                                          "Invalid or truncated file-table chain"};
  const std::vector<std::string> prefixes = {"Invalid or truncated data chain for ", "Invalid data chain for "};
  std::vector<std::uint64_t> cuts;
  // The first 0xC000 bytes, with the header and the first blocks, are cut every 1021 bytes. After
  // that a step is seven blocks and 3 bytes, so the cuts drift through the positions inside a
  // block.
  for (std::uint64_t cut = 0; cut < full.size; cut += cut < 0xC000 ? 1021 : 4096 * 7 + 3) cuts.push_back(cut);
  // One byte short of each block end: a block that lacks a single byte must not be taken as
  // complete.
  for (std::uint64_t block_end = full.first_data_offset; block_end <= full.size; block_end += 4096) {
    cuts.push_back(block_end - 1);
  }
  // The loops above need not hit the full size, and this cut is what guarantees a successful
  // extraction.
  cuts.push_back(full.size);
  // The sweep is about reading; waiting for each extracted file to reach the disk would only make it slow.
  plat::SetFileSyncForTesting([](int) { return 0; });
  int extracted = 0;
  for (std::uint64_t cut : cuts) {
    SCOPED_TRACE(cut);
    const std::string out = dir / ("out" + std::to_string(cut));
    test::WriteFile(dir / "cut", bytes.substr(0, cut));
    const std::string error = OpenAndExtract(dir / "cut", out);
    bool known = std::find(whole.begin(), whole.end(), error) != whole.end();
    // rfind with position 0 looks at the start of the sentence only, so this is a prefix test.
    for (const std::string& prefix : prefixes) known = known || error.rfind(prefix, 0) == 0;
    if (error.empty()) {
      ++extracted;
      EXPECT_EQ(test::ReadTree(out), expected);
    } else {
      EXPECT_TRUE(known) << error;
    }
    EXPECT_EQ(test::ListTemporaries(out), std::vector<std::string>{});
    // Each cut gets its own folder, removed at once so that the many copies do not pile up.
    fs::remove_all(out);
  }
  // The checks in the loop are EXPECTs, which do not return early, so this line is reached after
  // failures too and later tests do not keep the replaced sync.
  plat::SetFileSyncForTesting(nullptr);
  EXPECT_GT(extracted, 0);  // the full package is among the cuts
}

TEST(StfsPackageTest, ProgressIsReportedPerEntryAndPerFlush) {
  TempDir dir;
  StfsFixture f;
  // Three MiB make three flushes of 1 MiB each, while the five bytes of the small file go out in a
  // single one.
  f.entries = {StfsFolder("d"), StfsNoise("three", 3u << 20, 0), StfsFile("small", "12345")};
  test::WriteStfsPackage(dir / "package", f);

  struct Call {
    std::string path;
    std::uint64_t done;
    std::uint64_t total;
    bool operator==(const Call&) const = default;
  };
  std::vector<Call> calls;
  const std::string error = OpenAndExtract(dir / "package", dir / "out", [&](const StfsEntry& e, std::uint64_t done, std::uint64_t total) {
    calls.push_back({e.full_path, done, total});
    return true;
  });
  EXPECT_EQ(error, "");
  const std::uint64_t total = (3u << 20) + 5;
  // An entry is reported once with the bytes done before it, then after each flush. The folder
  // adds nothing to the total of 3145733, and the small file starts at 3145728 and ends at the
  // total.
  const std::vector<Call> expected = {
      {"d", 0, total},          {"d/three", 0, total},       {"d/three", 1u << 20, total},
      {"d/three", 2u << 20, total}, {"d/three", 3u << 20, total}, {"small", 3u << 20, total},
      {"small", total, total},
  };
  // The loop below indexes expected by the position in calls, so a different count must end the
  // test first.
  ASSERT_EQ(calls.size(), expected.size());
  for (std::size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].path, expected[i].path) << i;
    EXPECT_EQ(calls[i].done, expected[i].done) << i;
    EXPECT_EQ(calls[i].total, expected[i].total) << i;
  }
  EXPECT_EQ(test::ReadTree(dir / "out"), ExpectedTree(f));
}

TEST(StfsPackageTest, CancellingStopsWithNothingHalfWritten) {
  struct Case {
    const char* label;
    int calls_allowed;  // the callback says false at this call
    std::vector<std::string> files_left;
  };
  // Calls count from 0: first.txt takes 0 and 1, the start of large takes 2, and call 3 comes
  // after its first MiB was written. Refusing call 3 therefore stops inside large, whose partial
  // data must go, while first.txt stays.
  const Case cases[] = {
      {"before the first entry", 0, {}},
      {"inside the large file", 3, {"first.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    StfsFixture f;
    f.entries = {StfsFile("first.txt", "one"), StfsNoise("large", 3u << 20), StfsFile("last.txt", "three")};
    test::WriteStfsPackage(dir / "package", f);
    int calls = 0;
    const std::string error = OpenAndExtract(dir / "package", dir / "out", [&](const StfsEntry&, std::uint64_t, std::uint64_t) {
      return calls++ < c.calls_allowed;
    });
    EXPECT_EQ(error, "Cancelled");
    EXPECT_EQ(test::ListFiles(dir / "out"), c.files_left);
  }
}

TEST(StfsPackageTest, LinksInTheDestinationAreNeverFollowed) {
  TempDir dir;
  StfsFixture f = SmallStfsGame();
  test::WriteStfsPackage(dir / "package", f);
  fs::create_directories(dir / "elsewhere");
  fs::create_directories(dir / "out");
  // The link leads to a real folder, so writing through it would work; only a check of the path
  // itself can stop it.
  fs::create_directory_symlink(dir / "elsewhere", dir / "out/media");

  EXPECT_EQ(OpenAndExtract(dir / "package", dir / "out"), "Unsafe extraction path: media");
  // Nothing at all was written: not even the first file, which needs no link.
  EXPECT_EQ(test::ListFiles(dir / "out"), std::vector<std::string>{});
  EXPECT_EQ(test::ListFiles(dir / "elsewhere"), std::vector<std::string>{});
}

// A link at the name of a file's temporary is stepped around, never written through; a package file named like
// another one's temporary keeps its own bytes; a link at the place of a file is refused like one of a folder.
TEST(StfsPackageTest, WritesLandInFilesOfTheirOwn) {
  TempDir dir;
  StfsFixture f;
  // a.tmp is extracted before a, so a temporary named a.tmp would overwrite a finished file of the
  // package.
  f.entries = {StfsFile("a.tmp", "the package's own a.tmp"), StfsFile("a", "the file a"), StfsFile("b", "the file b")};
  test::WriteStfsPackage(dir / "package", f);
  test::WriteFile(dir / "victim", "untouched");
  fs::create_directories(dir / "out");
  // The target exists and has known content, so a write through the link would show in victim.
  fs::create_symlink(dir / "victim", dir / "out/b.tmp");

  EXPECT_EQ(OpenAndExtract(dir / "package", dir / "out"), "");
  EXPECT_EQ(test::ReadFile(dir / "victim"), "untouched");
  EXPECT_TRUE(fs::is_symlink(dir / "out/b.tmp"));
  EXPECT_EQ(test::ReadFile(dir / "out/a.tmp"), "the package's own a.tmp");
  EXPECT_EQ(test::ReadFile(dir / "out/a"), "the file a");
  EXPECT_EQ(test::ReadFile(dir / "out/b"), "the file b");

  // The other files stay from the first run, so the second one also has to get past existing
  // regular files before it refuses the link at b.
  fs::remove(dir / "out/b");
  fs::create_symlink(dir / "victim", dir / "out/b");
  EXPECT_EQ(OpenAndExtract(dir / "package", dir / "out"), "Unsafe extraction path: b");
  EXPECT_EQ(test::ReadFile(dir / "victim"), "untouched");
}

// A destination that fills up: the file that does not fit is refused with the sentence, without a temporary
// left behind, whether the failure shows at a write or only when buffered bytes are flushed.
TEST(StfsPackageTest, FullDestinationFailsCleanly) {
  struct Case {
    const char* label;
    std::uint64_t limit;
    std::uint64_t size;
  };
  // 300000 bytes pass the limit while data is still coming in. 4000 bytes are less than one block
  // and can wait in a buffer, so the limit of 3000 is met only at the flush.
  const Case cases[] = {
      {"a write refused", 100000, 300000},
      {"a buffered piece refused when flushed", 3000, 4000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    StfsFixture f;
    f.entries = {StfsFile("small", "fits"), StfsFolder("d"), StfsNoise("large", c.size, 1)};
    // The package has to be written before the limit applies, since its 300000 bytes of data would
    // not fit under 100000 either.
    test::WriteStfsPackage(dir / "package", f);
    const std::string out = dir / "out";
    const std::string error =
        test::RunWithFileSizeLimit(c.limit, [&] { return OpenAndExtract(dir / "package", out); });
    // Canonical works here because the extraction has already created the folder.
    EXPECT_EQ(error, "Failed to write " + Canonical(out) + "/d/large");
    EXPECT_EQ(test::ListFiles(out), std::vector<std::string>{"small"});
    EXPECT_EQ(test::ListTemporaries(out), std::vector<std::string>{});
  }
}

TEST(StfsPackageTest, FilesAndFoldersThatCannotBeUsed) {
  TempDir dir;
  StfsFixture f = SmallStfsGame();
  test::WriteStfsPackage(dir / "package", f);
  // Nothing writes to the FIFO, so an open that waits for a writer would hang the test.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  EXPECT_EQ(OpenError(dir / "fifo"), "Failed to open file: " + dir / "fifo");
  EXPECT_EQ(OpenError(dir / "missing"), "Failed to open file: " + dir / "missing");

  test::WriteFile(dir / "plain", "a file");
  const std::string error = OpenAndExtract(dir / "package", dir / "plain/out");
  // The rest of the sentence is the system's reason, which differs between platforms, so only the
  // part up to the colon is compared.
  EXPECT_EQ(error.rfind("Failed to create " + dir / "plain/out" + ": ", 0), 0u) << error;

  // A file of the destination where the package has a folder.
  test::WriteFile(dir / "out/media", "in the way");
  EXPECT_EQ(OpenAndExtract(dir / "package", dir / "out").rfind("Failed to create directory: ", 0), 0u);
}

TEST(StfsPackageTest, ExtractsAgainAfterAFirstExtraction) {
  TempDir dir;
  StfsFixture f = SmallStfsGame();
  test::WriteStfsPackage(dir / "package", f);
  StfsPackage package;
  std::string error;
  ASSERT_TRUE(package.Open(dir / "package", &error)) << error;
  EXPECT_TRUE(package.ExtractAll(dir / "one", {}, &error)) << error;
  // Blocks shared by two files are refused, so a record of used blocks kept from the first run
  // would make this second one fail.
  EXPECT_TRUE(package.ExtractAll(dir / "two", {}, &error)) << error;
  EXPECT_EQ(test::ReadTree(dir / "two"), ExpectedTree(f));
  // A failed open leaves it closed: nothing to extract.
  EXPECT_FALSE(package.Open(dir / "missing", &error));
  // The failed Open also drops the package opened before it. Extracting then succeeds with no
  // entries instead of writing the old ones again.
  EXPECT_TRUE(package.ExtractAll(dir / "three", {}, &error));
  EXPECT_EQ(test::ListFiles(dir / "three"), std::vector<std::string>{});
}

}  // namespace
}  // namespace qst::stfs
