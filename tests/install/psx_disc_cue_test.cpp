/*
 * Checks how cue sheets are read, resolved, measured and written, with small files in temporary
 * folders. ParseCueFiles turns a sheet into the names on its FILE lines; ResolveDataTrack takes
 * the first of them and finds the file it stands for inside the sheet's folder, and DiscImageSize
 * adds up the tracks found. The other direction makes a sheet for an image that has none, and
 * cd-info and bchunk then read that sheet, so it is judged by more than the project's own parser.
 */
#include "install/psx_disc_cue.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/psx_disc_builder.h"
#include "support/temp_dir.h"

namespace qst::hub {
namespace {

using test::ReadFile;
using test::RunShell;
using test::RunShellOutput;
using test::TempDir;
using test::WriteFile;

TEST(ParseCueFilesTest, FileLineGrammar) {
  struct Case {
    const char* sheet;
    std::vector<std::string> names;
  };
  // The keyword counts in any case and after leading spaces or tabs, but a space must follow it: a
  // tab there gives no name. A quoted name runs to the next quote, so a doubled quote ends it
  // ("quoted " is left), and a missing closing quote or an empty name gives nothing. Without
  // quotes a tab belongs to the name, as in "name.bin\tBINARY". A last line without a line break
  // still counts.
  const Case cases[] = {
      {"FILE \"Tobble Skidorama (USA) (Track 1).bin\" BINARY\r\n  TRACK 01 MODE2/2352\r\n    INDEX 01 00:00:00\r\n",
       {"Tobble Skidorama (USA) (Track 1).bin"}},
      {"file track02.bin binary\n", {"track02.bin"}},
      {"FiLe Track.BIN\n", {"Track.BIN"}},
      {"FILE \"unterminated.bin BINARY\n", {}},
      {"FILE\t\"tab.bin\" BINARY\n", {}},
      {"FILE \"\" BINARY\n", {}},
      {"FILE    \"spaced.bin\"   BINARY\n", {"spaced.bin"}},
      {"   \t FILE \"indented.bin\" BINARY   \n", {"indented.bin"}},
      {"FILES \"no.bin\" BINARY\nREM FILE \"no2.bin\"\nTRACK 01 AUDIO\n", {}},
      {"FILE name.bin\tBINARY\n", {"name.bin\tBINARY"}},
      {"FILE \"a.bin\" BINARY\nTRACK 01 MODE2/2352\nFILE \"b.bin\" BINARY\nTRACK 02 AUDIO\nFILE c.bin WAVE",
       {"a.bin", "b.bin", "c.bin"}},
      {"FILE \"quoted \"\"twice.bin\" BINARY\n", {"quoted "}},
      // A byte-order mark, as editors on some systems write it, is not part of the first line.
      {"\xEF\xBB\xBF" "FILE \"marked.bin\" BINARY\r\n", {"marked.bin"}},
      {"\xEF\xBB\xBF\xEF\xBB\xBF" "FILE \"twice marked.bin\" BINARY\r\n", {}},
      {"", {}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    WriteFile(dir / "disc.cue", c.sheet);
    EXPECT_EQ(ParseCueFiles(dir / "disc.cue"), c.names) << c.sheet;
  }
}

TEST(ParseCueFilesTest, WhatCannotBeASheetGivesNothing) {
  TempDir dir;
  EXPECT_TRUE(ParseCueFiles(dir / "missing.cue").empty());

  // A folder, and a FIFO that nobody writes to: refused at once, the reader never waits on it.
  std::filesystem::create_directory(dir / "folder.cue");
  EXPECT_TRUE(ParseCueFiles(dir / "folder.cue").empty());
  ASSERT_EQ(mkfifo((dir / "fifo.cue").c_str(), 0600), 0);
  EXPECT_TRUE(ParseCueFiles(dir / "fifo.cue").empty());

  const std::string line = "FILE \"a.bin\" BINARY\n";
  // Spaces fill the sheet to exactly kMaxCueSheetBytes, which is still accepted. One byte more
  // gives an empty result, although the FILE line at the start is within the limit: an oversized
  // sheet is refused, not read in part.
  std::string big = line + std::string(kMaxCueSheetBytes - line.size(), ' ');
  WriteFile(dir / "limit.cue", big);
  EXPECT_EQ(ParseCueFiles(dir / "limit.cue"), std::vector<std::string>{"a.bin"});
  WriteFile(dir / "over.cue", big + " ");
  EXPECT_TRUE(ParseCueFiles(dir / "over.cue").empty());

  std::string tracks;
  for (std::size_t i = 0; i < kMaxCueFiles; ++i) tracks += "FILE \"t" + std::to_string(i) + ".bin\" BINARY\n";
  WriteFile(dir / "99.cue", tracks);
  EXPECT_EQ(ParseCueFiles(dir / "99.cue").size(), kMaxCueFiles);
  // One name over the limit empties the whole list; it is not cut down to the first kMaxCueFiles.
  WriteFile(dir / "100.cue", tracks + "FILE one-more.bin BINARY\n");
  EXPECT_TRUE(ParseCueFiles(dir / "100.cue").empty());
}

TEST(ResolveDataTrackTest, FirstFileBesideTheSheet) {
  TempDir dir;
  WriteFile(dir / "outside.bin", "x");
  // The sheet lives in "disc" and outside.bin one level above, so an escape through "..", an
  // absolute path or a link would reach a real file. An empty result therefore means the name was
  // refused, not that nothing was there.
  std::filesystem::create_directory(dir / "disc");
  std::filesystem::create_directory_symlink(dir.path(), dir / "disc/link");
  std::filesystem::create_symlink(dir / "outside.bin", dir / "disc/pointer.bin");
  WriteFile(dir / "disc/Disc (USA).bin", "data");
  WriteFile(dir / "disc/sub/data.bin", "data");
  WriteFile(dir / "disc/twins.bin", "one");
  // The two names differ in case alone, which needs a file system that tells case apart.
  WriteFile(dir / "disc/TWINS.bin", "two");
  struct Case {
    std::string sheet;
    std::string track;
  };
  // Two kinds of failure differ here. A name that leaves the folder or goes through a link gives
  // "". A name that is allowed but fits no single file gives the path as the sheet spells it,
  // where no file exists: "Twins.bin" comes back as disc/Twins.bin. Only the first FILE line
  // matters, so the absent two.bin does no harm.
  const Case cases[] = {
      {"FILE \"Disc (USA).bin\" BINARY\nFILE \"two.bin\" BINARY\n", dir / "disc/Disc (USA).bin"},
      {"FILE \"sub/data.bin\" BINARY\n", dir / "disc/sub/data.bin"},
      {"TRACK 01 MODE2/2352\n", ""},
      {"FILE \"../outside.bin\" BINARY\n", ""},
      {"FILE \"sub/../../outside.bin\" BINARY\n", ""},
      {"FILE \"" + dir.path() + "/outside.bin\" BINARY\n", ""},
      {"FILE \"link/outside.bin\" BINARY\n", ""},
      {"FILE \"pointer.bin\" BINARY\n", ""},
      {"FILE \"C:outside.bin\" BINARY\n", ""},
      {"FILE \"..\\\\outside.bin\" BINARY\n", ""},
      // A name in another case than its file's is resolved to the file that is there, when only one is.
      {"FILE \"DISC (usa).BIN\" BINARY\n", dir / "disc/Disc (USA).bin"},
      {"FILE \"SUB/Data.bin\" BINARY\n", dir / "disc/sub/data.bin"},
      {"FILE \"Twins.bin\" BINARY\n", dir / "disc/Twins.bin"},  // two files fit: neither is taken
      {"FILE \"POINTER.BIN\" BINARY\n", dir / "disc/POINTER.BIN"},  // a link is no track
  };
  for (const Case& c : cases) {
    // The capital .CUE also shows that the sheet's extension is recognised in any case.
    WriteFile(dir / "disc/Disc.CUE", c.sheet);
    EXPECT_EQ(ResolveDataTrack(dir / "disc/Disc.CUE"), c.track) << c.sheet;
  }
  // Anything but a sheet is its own data track, whether it exists or not.
  EXPECT_EQ(ResolveDataTrack(dir / "disc/image.bin"), dir / "disc/image.bin");
  // The last extension decides: ".cue" in the middle of a name does not make a sheet.
  EXPECT_EQ(ResolveDataTrack(dir / "disc/image.cue.iso"), dir / "disc/image.cue.iso");
}

TEST(DiscImageSizeTest, SheetCountsItsTracksOnly) {
  TempDir dir;
  WriteFile(dir / "disc/a.bin", std::string(1000, 'a'));
  WriteFile(dir / "disc/b.bin", std::string(234, 'b'));
  WriteFile(dir / "outside.bin", std::string(5000, 'o'));
  WriteFile(dir / "disc/disc.cue",
            "FILE \"a.bin\" BINARY\nFILE \"b.bin\" BINARY\nFILE \"gone.bin\" BINARY\nFILE \"../outside.bin\" BINARY\n");
  // 1000 + 234 = 1234: the missing track adds nothing, the 5000 bytes outside the folder are left
  // out, and so is the length of the sheet itself.
  EXPECT_EQ(DiscImageSize(dir / "disc/disc.cue"), 1234u);
  EXPECT_EQ(DiscImageSize(dir / "disc/a.bin"), 1000u);
  EXPECT_EQ(DiscImageSize(dir / "disc/gone.iso"), 0u);
  EXPECT_EQ(DiscImageSize(dir / "disc/gone.cue"), 0u);
}

TEST(LoneImageCueTest, SheetTextAndName) {
  EXPECT_EQ(LoneImageCueName("Tobble Skidorama (USA).bin"), "Tobble Skidorama (USA).cue");
  // Only the last extension is replaced, so "disc.v2" survives whole.
  EXPECT_EQ(LoneImageCueName("disc.v2.iso"), "disc.v2.cue");
  EXPECT_EQ(LoneImageCueName("noextension"), "noextension.cue");

  EXPECT_EQ(LoneImageCueSheet("My Disc.bin", true),
            "FILE \"My Disc.bin\" BINARY\r\n  TRACK 01 MODE2/2352\r\n    INDEX 01 00:00:00\r\n");
  EXPECT_EQ(LoneImageCueSheet("My Disc.bin", false),
            "FILE \"My Disc.bin\" BINARY\r\n  TRACK 01 MODE1/2048\r\n    INDEX 01 00:00:00\r\n");
}

TEST(LoneImageCueTest, WrittenSheetIsReadByCdTools) {
  struct Case {
    test::SectorLayout layout;
    const char* cd_info_mode;
    bool tools_read_data;  // the CD tools read 2352-byte sectors only; of a 2048-byte track they parse the sheet
  };
  const Case cases[] = {
      {test::SectorLayout::kRawMode2, "CD DATA (Mode 2)", true},
      {test::SectorLayout::kPlain2048, "CD-DATA (Mode 1)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cd_info_mode);
    TempDir dir;
    test::PsxDiscSpec spec;
    spec.serial = "QRSU-00417";
    spec.layout = c.layout;
    // cd-info looks for the image under the sheet's own name with ".bin", whatever the sheet says.
    spec.image_name = "Disc (USA).bin";
    // With an empty cue_name the builder writes no sheet, so the tools can find only the one
    // written below.
    spec.cue_name = "";
    test::PsxDisc disc = test::WritePsxDisc(dir.path(), spec);
    const bool raw = c.layout != test::SectorLayout::kPlain2048;
    ASSERT_TRUE(WriteLoneImageCue(dir / "Disc (USA).cue", "Disc (USA).bin", raw));
    EXPECT_EQ(ReadFile(dir / "Disc (USA).cue"), LoneImageCueSheet("Disc (USA).bin", raw));
    EXPECT_FALSE(test::Exists(dir / "Disc (USA).cue.new"));

    const std::string info =
        RunShellOutput("cd '" + dir.path() + "' && cd-info --no-header --no-device-info -c 'Disc (USA).cue' 2>&1");
    EXPECT_NE(info.find(std::string("Disc mode is listed as: ") + c.cd_info_mode), std::string::npos) << info;
    EXPECT_NE(info.find("CD-ROM Track List (1 - 1)"), std::string::npos) << info;
    // The checks above need the sheet alone; those below need sector data, which the tools cannot
    // take from the 2048-byte track.
    if (!c.tools_read_data) continue;
    EXPECT_NE(info.find("CD-ROM with ISO 9660 filesystem"), std::string::npos) << info;
    EXPECT_NE(info.find("System     : PLAYSTATION"), std::string::npos) << info;
    // bchunk appends the track number to the given base name, hence out01.iso for "out".
    ASSERT_EQ(RunShell("cd '" + dir.path() + "' && bchunk 'Disc (USA).bin' 'Disc (USA).cue' out >/dev/null 2>&1"), 0);
    EXPECT_TRUE(ReadFile(dir / "out01.iso") == disc.iso);
  }
}

TEST(LoneImageCueTest, FailedWriteLeavesNothing) {
  TempDir dir;
  // The parent folder does not exist, and the failed call must not create it or leave a temporary
  // file.
  EXPECT_FALSE(WriteLoneImageCue(dir / "missing/disc.cue", "disc.bin", true));
  EXPECT_TRUE(test::ListFiles(dir.path()).empty());
}

}  // namespace
}  // namespace qst::hub
