/*
 * Checks how the disc.txt record in a game's data folder is read and written: a serial on the
 * first line, the name of a sheet in the same folder on the second. A read gives either a disc
 * from the game's own list with the sheet's full path, or a null disc with an empty path. A write
 * leaves one file on success and none on failure. One test passes the writer's output to the
 * reader, which ties the two to the same format.
 */
#include "install/disc_txt.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "install/psx_test_game.h"
#include "support/temp_dir.h"

namespace qst::hub {
namespace {

using test::ReadFile;
using test::WriteFile;

TEST(ReadDiscTxtTest, RecordNamesAKnownDiscAndAFileBesideIt) {
  struct Case {
    const char* what;
    std::string disc_txt;  // "" writes no disc.txt
    int disc;              // index of the disc found, -1 for none
  };
  // The oversized record starts with the two lines of the usual one, so only the 5000 bytes after
  // them set it apart.
  const Case cases[] = {
      {"usual record", "QRSU-00417\nDisc.cue\n", 0},
      {"spaces, tabs and CR trimmed", "  QRSE-00652 \r\n\tDisc.cue \r\n", 1},
      {"second line without LF", "QRSE-00652\nDisc.cue", 1},
      {"no disc.txt", "", -1},
      {"one line only", "QRSU-00417\n", -1},
      {"one line without LF", "QRSU-00417", -1},
      {"empty second line", "QRSU-00417\n\n", -1},
      {"unknown serial", "ABCD-12345\nDisc.cue\n", -1},
      {"serial in lower case", "qrsu-00417\nDisc.cue\n", -1},
      {"missing sheet", "QRSU-00417\nGone.cue\n", -1},
      {"sheet is a folder", "QRSU-00417\nFolder.cue\n", -1},
      {"sheet outside the folder", "QRSU-00417\n../Outside.cue\n", -1},
      {"sheet through a link", "QRSU-00417\nlink/Outside.cue\n", -1},
      {"oversized record", "QRSU-00417\nDisc.cue\n" + std::string(5000, '#'), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Built anew for each case: create_directory_symlink throws if the link is already there.
    test::PsxTestGame test_game;
    const std::string data = test_game.data_dir();
    WriteFile(data + "/Disc.cue", "FILE \"Disc.bin\" BINARY\n");
    // Outside.cue really exists, and "link" leads to the folder that holds it. The two cases that
    // name it are therefore refused for where the sheet lies, not because it is missing.
    WriteFile(data + "/../Outside.cue", "FILE \"Disc.bin\" BINARY\n");
    std::filesystem::create_directory(data + "/Folder.cue");
    std::filesystem::create_directory_symlink("..", data + "/link");
    if (!c.disc_txt.empty()) WriteFile(data + "/disc.txt", c.disc_txt);

    InstalledDisc installed = ReadDiscTxt(test_game.game());
    if (c.disc < 0) {
      EXPECT_EQ(installed.disc, nullptr);
      EXPECT_EQ(installed.cue_path, "");
    } else {
      // Compared by address: the result points into the game's disc list, so it is valid only as
      // long as that list.
      EXPECT_EQ(installed.disc, &test_game.game().discs[c.disc]);
      EXPECT_EQ(installed.cue_path, data + "/Disc.cue");
    }
  }
}

TEST(ReadDiscTxtTest, FifoInPlaceOfTheRecordIsNotWaitedFor) {
  test::PsxTestGame test_game;
  std::filesystem::create_directories(test_game.data_dir());
  // A plain open of a FIFO for reading blocks until a writer comes, and none does here.
  ASSERT_EQ(mkfifo((test_game.data_dir() + "/disc.txt").c_str(), 0600), 0);
  EXPECT_EQ(ReadDiscTxt(test_game.game()).disc, nullptr);
}

TEST(WriteDiscTxtTest, TwoLinesEndedByLf) {
  test::TempDir dir;
  ASSERT_TRUE(WriteDiscTxt(dir.path(), "QRSU-00417", "Tobble Skidorama (USA).cue"));
  EXPECT_EQ(ReadFile(dir / "disc.txt"), "QRSU-00417\nTobble Skidorama (USA).cue\n");
  // Replaces an earlier record.
  ASSERT_TRUE(WriteDiscTxt(dir.path(), "QRSE-00652", "E.cue"));
  EXPECT_EQ(ReadFile(dir / "disc.txt"), "QRSE-00652\nE.cue\n");
  EXPECT_EQ(test::ListFiles(dir.path()), std::vector<std::string>{"disc.txt"});
}

TEST(WriteDiscTxtTest, WrittenRecordReadsBack) {
  test::PsxTestGame test_game;
  // The sheet has to exist before the read, since a record that names a missing sheet gives no
  // disc.
  WriteFile(test_game.data_dir() + "/Tobble Skidorama (Europe).cue", "FILE \"x.bin\" BINARY\n");
  ASSERT_TRUE(WriteDiscTxt(test_game.data_dir(), "QRSE-00652", "Tobble Skidorama (Europe).cue"));
  InstalledDisc installed = ReadDiscTxt(test_game.game());
  EXPECT_EQ(installed.disc, &test_game.game().discs[1]);
  EXPECT_EQ(installed.cue_path, test_game.data_dir() + "/Tobble Skidorama (Europe).cue");
}

TEST(WriteDiscTxtTest, FailureLeavesNothingBehind) {
  test::TempDir dir;
  EXPECT_FALSE(WriteDiscTxt(dir / "missing", "QRSU-00417", "Disc.cue"));
  // A folder in the record's place cannot be replaced by a file.
  std::filesystem::create_directory(dir / "disc.txt");
  EXPECT_FALSE(WriteDiscTxt(dir.path(), "QRSU-00417", "Disc.cue"));
  // The folder disc.txt is still there but is not listed as a file, so the empty list shows that
  // no temporary stayed behind.
  EXPECT_TRUE(test::ListFiles(dir.path()).empty());
}

}  // namespace
}  // namespace qst::hub
