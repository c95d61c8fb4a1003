/*
 * Checks how bytes on disk are turned into a title id, and how a chosen path is turned into the
 * one copy of a wanted game. The first tests hand made-up file headers to the readers of
 * executables and packages, where 0 means that no game was recognised. The next one feeds title
 * ids one by one to the rule that picks the best candidate, and the last ones run the whole search
 * over folder trees. The tests share only constants and byte builders, so they can run in any
 * order.
 */
#include "install/xbox_source.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"
#include "support/xbox_game_copy.h"
#include "support/xdvdfs_image_builder.h"

namespace qst::hub {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::WriteFile;

constexpr std::uint32_t kWanted = 0x515807E2;
constexpr std::uint32_t kOther = 0x515807D1;
constexpr std::uint32_t kThird = 0x0BADF00D;

// Writes the highest byte first: 0x515807E2 put at 0x360 becomes 51 58 07 E2. The four bytes must
// already exist, since the string is not grown.
void PutBig32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * (3 - i)));
}

// The part of a package that the quick check reads, padded to `size` bytes.
std::string PackageStart(std::uint32_t title_id, std::size_t size = 1024, const char* magic = "CON ",
                         std::uint32_t content_type = 0x000D0000) {
  std::string bytes(size, '\0');
  // Copies exactly four bytes and does not stop at a NUL, so the magic "CON\0" keeps its zero as
  // the fourth one.
  bytes.replace(0, 4, magic, 4);
  // 0x364 is the end of the title id, 0x360 plus its four bytes. A shorter start gets neither
  // field, as the id would be written past its end.
  if (size >= 0x364) {
    PutBig32(bytes, 0x344, content_type);
    PutBig32(bytes, 0x360, title_id);
  }
  return bytes;
}

std::string Xex(std::uint32_t title_id) { return test::XexWithTitleId(title_id); }

TEST(XexFileTitleIdTest, ReadsTheHeaderOfARegularFile) {
  TempDir dir;
  WriteFile(dir / "default.xex", Xex(kWanted));
  // The one rule of a disc's default.xex: a block past 4096 bytes but inside the first 16 KiB still counts.
  WriteFile(dir / "late.xex", test::XexWithTitleId(kWanted, 0x3000, 0x3400));
  // 0x4000 is 16384, the first offset beyond the 16 KiB, while the 0x3000 above is 12288 and still
  // inside.
  WriteFile(dir / "too_late.xex", test::XexWithTitleId(kWanted, 0x4000, 0x4400));
  WriteFile(dir / "short.xex", "XEX2");
  // Nothing opens the writing end, so a reader that opened this in the usual blocking way would
  // hang the test.
  ASSERT_EQ(::mkfifo((dir / "fifo.xex").c_str(), 0600), 0);
  EXPECT_EQ(XexFileTitleId(dir / "default.xex"), kWanted);
  EXPECT_EQ(XexFileTitleId(dir / "late.xex"), kWanted);
  EXPECT_EQ(XexFileTitleId(dir / "too_late.xex"), 0u);
  EXPECT_EQ(XexFileTitleId(dir / "short.xex"), 0u);
  EXPECT_EQ(XexFileTitleId(dir / "fifo.xex"), 0u);  // returns at once: a FIFO is never read
  EXPECT_EQ(XexFileTitleId(dir.path()), 0u);
  EXPECT_EQ(XexFileTitleId(dir / "missing.xex"), 0u);
}

TEST(PackageTitleIdTest, QuickCheckOfTheFirst1024Bytes) {
  struct Case {
    const char* label;
    std::string bytes;
    std::uint32_t title_id;
  };
  // The 1023 byte case holds both header fields, the last of which ends at byte 868, so its length
  // is all that rules it out. The 50000 byte case shows that more than 1024 is fine.
  const Case cases[] = {
      {"CON ", PackageStart(kWanted), kWanted},
      {"LIVE", PackageStart(kWanted, 1024, "LIVE"), kWanted},
      {"PIRS, longer file", PackageStart(kWanted, 50000, "PIRS"), kWanted},
      {"CON without its space", PackageStart(kWanted, 1024, "CON\0"), 0},
      {"an executable", PackageStart(kWanted, 1024, "XEX2"), 0},
      {"other content type", PackageStart(kWanted, 1024, "CON ", 0x00000001), 0},
      {"1023 bytes", PackageStart(kWanted, 1023), 0},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WriteFile(dir / "package", c.bytes);
    EXPECT_EQ(PackageTitleId(dir / "package"), c.title_id);
  }
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  EXPECT_EQ(PackageTitleId(dir / "fifo"), 0u);
}

TEST(ConsiderSourceCandidateTest, TheWantedGameWinsAndTheFirstOtherIsKept) {
  struct Step {
    const char* path;
    std::uint32_t title_id;
    bool stops;
    const char* best_path;
    std::uint32_t best_title_id;
  };
  // The steps build on each other through one `best`. kThird comes after kOther and does not
  // displace it, and an id of 0 changes nothing; only the wanted game replaces a kept one and
  // returns true.
  const Step steps[] = {
      {"nothing", 0, false, "", 0},
      {"other", kOther, false, "other", kOther},
      {"third", kThird, false, "other", kOther},
      {"nothing again", 0, false, "other", kOther},
      {"wanted", kWanted, true, "wanted", kWanted},
  };
  GameSource best;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.path);
    EXPECT_EQ(ConsiderSourceCandidate(best, kWanted, s.path, true, s.title_id), s.stops);
    EXPECT_EQ(best.path, s.best_path);
    EXPECT_EQ(best.title_id, s.best_title_id);
  }
}

// The wanted game's copy wherever it is at or below the chosen path, and nothing else.
TEST(FindXboxSourceTest, PicksTheWantedGamesCopy) {
  struct Case {
    const char* label;
    std::vector<std::pair<std::string, std::string>> files;
    std::string chosen;    // relative to the folder; "" for the folder itself
    std::string path;      // relative to the folder; "." for the folder itself, "" for none
    bool is_folder;
    std::uint32_t title_id;
  };
  // A package met inside a folder needs at least kMinPackageBytes: with one byte less, a/PACKAGE
  // is passed over. A file chosen directly is held to less: p/game.bin is accepted with 1024 bytes
  // and an extension.
  const std::string big = PackageStart(kWanted, kMinPackageBytes);
  // When a searched folder holds only other games, the path stays empty but the title id is still
  // given, so a caller can name what was found. default.xex counts down to four folders below the
  // chosen one: a/b/c/d is found, a/b/c/d/e is not.
  const Case cases[] = {
      {"default.xex chosen", {{"game/default.xex", Xex(kWanted)}}, "game/default.xex", "game", true, kWanted},
      {"another game's default.xex chosen", {{"game/default.xex", Xex(kOther)}}, "game/default.xex", "game", true,
       kOther},
      {"a small package with an extension chosen", {{"p/game.bin", PackageStart(kWanted)}}, "p/game.bin",
       "p/game.bin", false, kWanted},
      {"a folder with the game at its top", {{"default.xex", Xex(kWanted)}, {"sub/default.xex", Xex(kOther)}}, "",
       ".", true, kWanted},
      {"a package below, without extension", {{"Content/0000/000D0000/ABCDEF", big}}, "",
       "Content/0000/000D0000/ABCDEF", false, kWanted},
      {"another game on top, the wanted package three down",
       {{"default.xex", Xex(kOther)}, {"a/b/c/PACKAGE", big}}, "", "a/b/c/PACKAGE", false, kWanted},
      {"a package one byte short", {{"a/PACKAGE", PackageStart(kWanted, kMinPackageBytes - 1)}}, "", "", false, 0},
      {"a package with an extension inside the folder", {{"a/package.bin", big}}, "", "", false, 0},
      {"only other games: the one on top is named", {{"default.xex", Xex(kOther)}, {"a/default.xex", Xex(kThird)}},
       "", "", false, kOther},
      {"nothing usable", {{"readme.txt", "hello"}, {"a/default.xex", "XEX2"}}, "", "", false, 0},
      {"default.xex at depth 4", {{"a/b/c/d/default.xex", Xex(kWanted)}}, "", "a/b/c/d", true, kWanted},
      {"default.xex at depth 5", {{"a/b/c/d/e/default.xex", Xex(kWanted)}}, "", "", false, 0},
      {"any letter case of default.xex below", {{"a/Default.XEX", Xex(kWanted)}}, "", "a", true, kWanted},
      {"a missing path", {}, "missing", "", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    for (const auto& [path, bytes] : c.files) WriteFile(dir / path, bytes);
    const GameSource source = FindXboxSource(c.chosen.empty() ? dir.path() : dir / c.chosen, kWanted);
    const std::string expected = c.path.empty() ? "" : c.path == "." ? dir.path() : dir / c.path;
    EXPECT_EQ(source.path, expected);
    EXPECT_EQ(source.is_folder, c.is_folder);
    EXPECT_EQ(source.title_id, c.title_id);
  }
}

TEST(FindXboxSourceTest, EntersNoLinkedFolderAndOpensNoFifo) {
  TempDir outside;
  WriteFile(outside / "game/default.xex", Xex(kWanted));
  TempDir dir;
  // Leads to the wanted game, so the empty result below proves that the link was not followed.
  fs::create_directory_symlink(outside / "game", dir / "linked");
  ASSERT_EQ(::mkfifo((dir / "default.xex").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((dir / "PACKAGE").c_str(), 0600), 0);
  const GameSource source = FindXboxSource(dir.path(), kWanted);
  EXPECT_EQ(source.path, "");
  EXPECT_EQ(source.title_id, 0u);
  // A link to a file counts as the file.
  WriteFile(dir / "sub/.keep", "");
  fs::create_symlink(outside / "game/default.xex", dir / "sub/default.xex");
  // The answer is the folder the link lies in, not the one it points to.
  EXPECT_EQ(FindXboxSource(dir.path(), kWanted).path, dir / "sub");
}

TEST(FindXboxSourceTest, ReadsRealPackagesAndFolders) {
  TempDir dir;
  test::WriteXboxPackageCopy(dir / "000D0000/8A3F61C2E0D94B7A15C6F0E2D8B7A4193C5E6F70", kWanted,
                             test::XboxGameFiles(kWanted));
  test::WriteXboxFolderCopy(dir / "extracted", test::XboxGameFiles(kOther));
  // Both games lie in the same tree, so the wanted title id alone decides which copy is returned.
  const GameSource package = FindXboxSource(dir.path(), kWanted);
  EXPECT_EQ(package.path, dir / "000D0000/8A3F61C2E0D94B7A15C6F0E2D8B7A4193C5E6F70");
  EXPECT_FALSE(package.is_folder);
  const GameSource folder = FindXboxSource(dir.path(), kOther);
  EXPECT_EQ(folder.path, dir / "extracted");
  EXPECT_TRUE(folder.is_folder);
}

}  // namespace
}  // namespace qst::hub
