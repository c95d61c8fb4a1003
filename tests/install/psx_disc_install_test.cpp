/*
 * Runs whole disc installs against temporary folders and compares the game's data folder byte for
 * byte afterwards. Each test builds a source disc, passes the chosen path to RunPsxDiscInstall,
 * and reads back the message, the files and the disc that ReadDiscTxt recognises. The fixture
 * starts with another region's disc installed, so a refusal, a cancel or a failed rename can be
 * shown to leave it untouched. The install stages its copy in a ".part" folder and sets the old
 * data aside as ".old"; the helpers check that neither remains. Some tests need CD tools, and two
 * skip themselves where the system does not allow their setup.
 */
#include "install/psx_disc_install.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

#include "core/task.h"
#include "install/disc_txt.h"
#include "install/psx_test_game.h"
#include "support/psx_disc_builder.h"
#include "support/temp_dir.h"

namespace qst::hub {
namespace {

namespace fs = std::filesystem;
using test::PsxDiscSpec;
using test::ReadFile;
using test::SectorLayout;
using test::TempDir;
using test::WriteFile;

// One text covers everything that keeps the data track from being identified, a missing data track
// included. A later track that is missing gets MissingTrack with its name instead.
const std::string kNotADisc =
    "That is not a PlayStation disc image, or its tracks are missing. Choose the .cue file of your Tobble Skidorama "
    "disc image, with its .bin beside it.";

// The name is the one the sheet uses, not a resolved path, so the user can find it in the sheet.
std::string MissingTrack(const std::string& name) { return "The disc image is missing its track \"" + name + "\"."; }

std::string TrackNamedLikeOurs(const std::string& name) {
  return "The disc image's track \"" + name +
         "\" is named like a file the install writes for itself. Rename it, and its FILE line in the .cue sheet, "
         "then choose the disc again.";
}

// The name goes on a line of disc.txt and, for a lone image, between quotes in a written sheet. A
// line break would split either line, and a quote would end the FILE name early.
std::string NameThatCannotBeRecorded(const std::string& name) {
  return "The file name \"" + name +
         "\" cannot be recorded for the installed disc. Rename the file without double quotes or control "
         "characters, and without a space at its start or end, then choose it again.";
}

using Snapshot = std::map<std::string, std::string>;

// Maps each file's path relative to the folder to its whole content, so comparing two snapshots
// finds missing, added and changed files at once.
Snapshot TakeSnapshot(const std::string& folder) {
  Snapshot files;
  for (const std::string& name : test::ListFiles(folder)) files[name] = ReadFile(folder + "/" + name);
  return files;
}

// A two-track disc as rippers write it: the data track and an audio track, each in its own file.
struct TwoTrackDisc {
  std::string cue_path;
  std::string data_name = "Tobble Skidorama (USA) (Track 1).bin";
  std::string audio_name = "Tobble Skidorama (USA) (Track 2).bin";
};

std::string TwoTrackSheet(const std::string& data_name, const std::string& audio_name) {
  // The REM line, the TRACK lines and the audio track's two INDEX lines give the reader something
  // to skip between the FILE lines.
  return "REM made by a ripper\r\nFILE \"" + data_name +
         "\" BINARY\r\n  TRACK 01 MODE2/2352\r\n    INDEX 01 00:00:00\r\n" +
         "FILE \"" + audio_name + "\" BINARY\r\n  TRACK 02 AUDIO\r\n    INDEX 00 00:00:00\r\n    INDEX 01 00:02:00\r\n";
}

TwoTrackDisc WriteTwoTrackDisc(const std::string& folder, PsxDiscSpec spec = {}) {
  TwoTrackDisc disc;
  // The default serial is filled in only when the caller set neither field, so a case that brings
  // its own SYSTEM.CNF text is not given a serial as well.
  if (spec.serial.empty() && spec.system_cnf.empty()) spec.serial = "QRSU-00417";
  spec.image_name = disc.data_name;
  // The builder knows one image only, so its own sheet is switched off and a two-track sheet is
  // written below.
  spec.cue_name = "";
  test::WritePsxDisc(folder, spec);
  WriteFile(folder + "/" + disc.audio_name, test::RandomBytes(2352 * 40, 11));
  disc.cue_path = folder + "/Tobble Skidorama (USA).cue";
  WriteFile(disc.cue_path, TwoTrackSheet(disc.data_name, disc.audio_name));
  return disc;
}

// A lone image of the USA disc under `name`, with no sheet beside it; returns its path.
std::string WriteLoneImage(const std::string& folder, const std::string& name) {
  PsxDiscSpec spec;
  spec.serial = "QRSU-00417";
  spec.image_name = name;
  spec.cue_name = "";
  return test::WritePsxDisc(folder, spec).image_path;
}

// Every test starts with discs[1], the Europe disc, installed; the sources made by the tests are
// mostly discs[0], the USA one. A test can thus tell a replaced data folder from one that was
// kept.
class PsxDiscInstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    destination_ = game_.data_dir();
    // An earlier install of the Europe disc, which every failure must leave exactly as it is.
    WriteFile(destination_ + "/Tobble Skidorama (Europe).cue", "FILE \"Tobble Skidorama (Europe).bin\" BINARY\r\n");
    WriteFile(destination_ + "/Tobble Skidorama (Europe).bin", test::RandomBytes(50000, 5));
    // disc.txt holds the serial on its first line and the sheet's file name on its second.
    WriteFile(destination_ + "/disc.txt", "QRSE-00652\nTobble Skidorama (Europe).cue\n");
    // The snapshot must come after the last write above, as failures are compared with it.
    before_ = TakeSnapshot(destination_);
    // Without this check a fixture that ReadDiscTxt does not recognise would make the later "kept"
    // checks meaningless. The pointers are compared, so the result must be the game's own record
    // entry and not a copy.
    ASSERT_EQ(ReadDiscTxt(game()).disc, &game().discs[1]);
  }

  const GameInfo& game() const { return game_.game(); }
  std::string Source(const std::string& name) const { return source_ / name; }
  // Runs on the calling thread and returns when the install has ended: an empty string for
  // success, otherwise the message for the user.
  std::string Install(const std::string& path) { return RunPsxDiscInstall(task_, game(), path, destination_); }

  // For use after a failed install: the files are unchanged, neither working folder is left, and
  // the record still leads to the Europe disc.
  void ExpectPreviousDataKept() {
    EXPECT_EQ(TakeSnapshot(destination_), before_);
    EXPECT_FALSE(test::Exists(destination_ + ".part"));
    EXPECT_FALSE(test::Exists(destination_ + ".old"));
    EXPECT_EQ(ReadDiscTxt(game()).disc, &game().discs[1]);
  }

  // The comparison covers the whole folder, so it also proves that the Europe files are gone and
  // that nothing besides the listed files was copied.
  void ExpectInstalled(const Snapshot& files) {
    EXPECT_EQ(TakeSnapshot(destination_), files);
    EXPECT_FALSE(test::Exists(destination_ + ".part"));
    EXPECT_FALSE(test::Exists(destination_ + ".old"));
  }

  test::PsxTestGame game_;
  TempDir source_;
  std::string destination_;
  Snapshot before_;
  // Shared by all installs of a test. Tests set its cancel flag and read its progress and status,
  // which keeps the text of the latest run.
  Task task_;
};

TEST_F(PsxDiscInstallTest, CueSheetWithTwoTracks) {
  TwoTrackDisc disc = WriteTwoTrackDisc(source_.path());
  ASSERT_EQ(Install(disc.cue_path), "");

  // The installed folder must equal the source folder plus disc.txt, so the sheet and both tracks
  // are copied unchanged.
  Snapshot expected = TakeSnapshot(source_.path());
  expected["disc.txt"] = "QRSU-00417\nTobble Skidorama (USA).cue\n";
  ExpectInstalled(expected);
  InstalledDisc installed = ReadDiscTxt(game());
  EXPECT_EQ(installed.disc, &game().discs[0]);
  EXPECT_EQ(installed.cue_path, destination_ + "/Tobble Skidorama (USA).cue");
  // The count is of tracks: the sheet is copied too, but does not make it three.
  EXPECT_EQ(task_.Status(), "Copying your disc image (2 of 2)");
}

TEST_F(PsxDiscInstallTest, TrackInASubfolderKeepsItsPlace) {
  PsxDiscSpec spec;
  spec.serial = "QRSU-00417";
  spec.image_name = "disc.bin";
  spec.cue_name = "";
  test::WritePsxDisc(Source("tracks"), spec);
  WriteFile(Source("Disc.cue"), "FILE \"tracks/disc.bin\" BINARY\n  TRACK 01 MODE2/2352\n");
  ASSERT_EQ(Install(Source("Disc.cue")), "");
  // The sheet is copied as it is and still says "tracks/disc.bin", so the copy must keep the
  // subfolder or the installed sheet would name a file that is not there.
  EXPECT_TRUE(ReadFile(destination_ + "/tracks/disc.bin") == ReadFile(Source("tracks/disc.bin")));
  EXPECT_EQ(ReadDiscTxt(game()).disc, &game().discs[0]);
}

TEST_F(PsxDiscInstallTest, ChosenTrackInstallsThroughTheSheetThatNamesIt) {
  TwoTrackDisc disc = WriteTwoTrackDisc(source_.path());
  // Other sheets in the folder: one names another image, one names nothing.
  WriteFile(Source("Other.cue"), "FILE \"other.bin\" BINARY\n");
  WriteFile(Source("Empty.CUE"), "REM\n");
  // The user picks the .bin, yet the audio track must come along, so the install has to look
  // through the folder's sheets for the one that names it.
  ASSERT_EQ(Install(Source(disc.data_name)), "");

  Snapshot expected = TakeSnapshot(source_.path());
  // Sheets that do not name the chosen track stay behind.
  expected.erase("Other.cue");
  expected.erase("Empty.CUE");
  expected["disc.txt"] = "QRSU-00417\nTobble Skidorama (USA).cue\n";
  ExpectInstalled(expected);
}

TEST_F(PsxDiscInstallTest, SheetMatchesTheChosenTrackInAnyCase) {
  TwoTrackDisc disc = WriteTwoTrackDisc(source_.path());
  // The sheet spells both tracks in capitals, as sheets made on a system that ignores case may. Each name is
  // resolved once to the file that is there; the copy carries the sheet's own spelling, so that the installed
  // sheet names exactly the files beside it.
  const std::string data_caps = "TOBBLE SKIDORAMA (USA) (TRACK 1).BIN";
  const std::string audio_caps = "TOBBLE SKIDORAMA (USA) (TRACK 2).BIN";
  WriteFile(disc.cue_path, TwoTrackSheet(data_caps, audio_caps));
  // The first pass picks a track by its name on disk, which the sheet spells differently, so the
  // search for its sheet must ignore case. It is also the second track, so any track leads to the
  // sheet. The second pass picks the sheet and installs over the first result.
  for (const std::string& chosen : {Source(disc.audio_name), disc.cue_path}) {
    SCOPED_TRACE(chosen);
    ASSERT_EQ(Install(chosen), "");
    ExpectInstalled({{data_caps, ReadFile(Source(disc.data_name))},
                     {audio_caps, ReadFile(Source(disc.audio_name))},
                     {"Tobble Skidorama (USA).cue", ReadFile(disc.cue_path)},
                     {"disc.txt", "QRSU-00417\nTobble Skidorama (USA).cue\n"}});
    EXPECT_EQ(ReadDiscTxt(game()).disc, &game().discs[0]);
  }
}

TEST_F(PsxDiscInstallTest, NameThatMatchesTwoFilesInAnyCaseIsNoTrack) {
  TwoTrackDisc disc = WriteTwoTrackDisc(source_.path());
  // Now two files differ from the sheet's spelling in case alone, and neither matches it exactly,
  // so there is no ground to prefer one.
  WriteFile(Source("tobble skidorama (usa) (track 2).bin"), "another file");
  WriteFile(disc.cue_path, TwoTrackSheet(disc.data_name, "TOBBLE SKIDORAMA (USA) (TRACK 2).BIN"));
  EXPECT_EQ(Install(disc.cue_path), MissingTrack("TOBBLE SKIDORAMA (USA) (TRACK 2).BIN"));
  ExpectPreviousDataKept();
}

TEST_F(PsxDiscInstallTest, SheetWithAByteOrderMarkInstalls) {
  PsxDiscSpec spec;
  spec.serial = "QRSU-00417";
  test::PsxDisc disc = test::WritePsxDisc(source_.path(), spec);
  // The mark stays in the installed sheet, since sheets are copied byte for byte; the installed
  // copy must therefore be readable with it.
  const std::string sheet = "\xEF\xBB\xBF" + ReadFile(disc.cue_path);
  WriteFile(disc.cue_path, sheet);
  ASSERT_EQ(Install(disc.cue_path), "");
  ExpectInstalled({{"disc.bin", ReadFile(disc.image_path)}, {"disc.cue", sheet}, {"disc.txt", "QRSU-00417\ndisc.cue\n"}});
  EXPECT_EQ(ReadDiscTxt(game()).disc, &game().discs[0]);
}

TEST_F(PsxDiscInstallTest, LoneImageGetsASheetOfItsOwn) {
  struct Case {
    SectorLayout layout;
    const char* name;
    const char* mode;
    std::uint64_t pad_to;  // 0: the image as made
  };
  // What the image holds decides, not its size: 147 plain sectors are as long as 128 raw ones.
  const Case cases[] = {
      {SectorLayout::kRawMode2, "Tobble Skidorama (USA).bin", "MODE2/2352", 0},
      {SectorLayout::kRawMode1, "Tobble Skidorama (USA).IMG", "MODE2/2352", 0},
      {SectorLayout::kPlain2048, "Tobble Skidorama (USA).iso", "MODE1/2048", 0},
      {SectorLayout::kPlain2048, "Tobble Skidorama (USA).iso", "MODE1/2048", 147 * 2048 * 8},
      {SectorLayout::kRawMode2, "Tobble Skidorama (USA).bin", "MODE2/2352", 2352 * 1000 + 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir source;
    PsxDiscSpec spec;
    spec.serial = "QRSU-00417";
    spec.layout = c.layout;
    spec.image_name = c.name;
    spec.cue_name = "";
    spec.pad_to = c.pad_to;
    test::PsxDisc disc = test::WritePsxDisc(source.path(), spec);
    if (c.pad_to != 0) {
      // Confirms that the padding took effect; without it the two size cases would repeat the
      // plain ones.
      ASSERT_EQ(ReadFile(disc.image_path).size(), c.pad_to);
    }
    ASSERT_EQ(Install(disc.image_path), "");

    const std::string sheet = std::string("FILE \"") + c.name + "\" BINARY\r\n  TRACK 01 " + c.mode +
                              "\r\n    INDEX 01 00:00:00\r\n";
    // The image keeps its name and extension, even ".IMG" in capitals; the sheet takes the name
    // with ".cue" instead.
    ExpectInstalled({{c.name, ReadFile(disc.image_path)},
                     {"Tobble Skidorama (USA).cue", sheet},
                     {"disc.txt", "QRSU-00417\nTobble Skidorama (USA).cue\n"}});
    EXPECT_EQ(ReadDiscTxt(game()).cue_path, destination_ + "/Tobble Skidorama (USA).cue");
    EXPECT_EQ(task_.Status(), "Copying your disc image (1 of 1)");
  }
}

TEST_F(PsxDiscInstallTest, WrittenSheetIsReadByCdTools) {
  PsxDiscSpec spec;
  spec.serial = "QRSU-00417";
  spec.image_name = "Tobble.bin";
  spec.cue_name = "";
  test::PsxDisc disc = test::WritePsxDisc(source_.path(), spec);
  ASSERT_EQ(Install(disc.image_path), "");
  const std::string in_destination = "cd '" + destination_ + "' && ";
  const std::string info =
      test::RunShellOutput(in_destination + "cd-info --no-header --no-device-info -c Tobble.cue 2>&1");
  EXPECT_NE(info.find("Disc mode is listed as: CD DATA (Mode 2)"), std::string::npos) << info;
  EXPECT_NE(info.find("System     : PLAYSTATION"), std::string::npos) << info;
  // The extracted track goes to a folder of its own, so the tool adds nothing to the data folder.
  TempDir out;
  ASSERT_EQ(test::RunShell(in_destination + "bchunk Tobble.bin Tobble.cue '" + out.path() + "/t' >/dev/null 2>&1"), 0);
  EXPECT_TRUE(ReadFile(out / "t01.iso") == disc.iso);
}

TEST_F(PsxDiscInstallTest, LeftoversOfEarlierInstallsAreCleared) {
  struct Case {
    const char* what;
    bool data;      // the data folder exists
    bool old;       // a ".old" folder beside it
    bool part;      // a ".part" folder beside it
  };
  // The third case is the state between the two renames of a replace: the old data has stepped
  // aside and nothing has taken its place. A new install must work from there and still clear
  // ".old".
  const Case cases[] = {
      {"staging folder of a failed install", true, false, true},
      {"old folder that was not removed", true, true, false},
      {"old folder of an interrupted replace, no data folder", false, true, true},
  };
  TwoTrackDisc disc = WriteTwoTrackDisc(source_.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes what the fixture or the previous case installed, so that only the flags decide which
    // folders exist.
    fs::remove_all(destination_);
    if (c.data) WriteFile(destination_ + "/stale.bin", "stale");
    if (c.old) WriteFile(destination_ + ".old/older.bin", "older");
    if (c.part) WriteFile(destination_ + ".part/half.bin", "half");
    ASSERT_EQ(Install(disc.cue_path), "");
    // The names alone are compared, which is enough to show that stale.bin, older.bin and half.bin
    // did not get into the result. Capitals sort before "disc.txt".
    EXPECT_EQ(test::ListFiles(destination_),
              (std::vector<std::string>{"Tobble Skidorama (USA) (Track 1).bin", "Tobble Skidorama (USA) (Track 2).bin",
                                        "Tobble Skidorama (USA).cue", "disc.txt"}));
    EXPECT_FALSE(test::Exists(destination_ + ".part"));
    EXPECT_FALSE(test::Exists(destination_ + ".old"));
  }
}

// Every refusal names its reason and leaves the installed Europe disc exactly as it was.
TEST_F(PsxDiscInstallTest, BadInputKeepsThePreviousData) {
  struct Case {
    const char* what;
    // Runs once with a fresh folder, so a case can rename, remove or link files without affecting
    // the next one.
    std::function<std::string(const std::string& folder)> make;  // writes the source, returns the chosen path
    std::string message;
  };
  // Builds a case whose image lacks just the last byte of a needed sector. `end` gives the offset
  // after that byte, and one byte less is kept. For the volume descriptor that is 16 × 2352 + 24 +
  // 2048 = 39704, so 39703 bytes remain. The inner lambda copies `end`, because it runs after this
  // call has returned.
  const auto truncated_at = [](std::function<std::uint64_t(const test::PsxDisc&)> end) {
    return [end](const std::string& folder) {
      PsxDiscSpec spec;
      spec.serial = "QRSU-00417";
      test::PsxDisc disc = test::WritePsxDisc(folder, spec);
      const std::string image = ReadFile(disc.image_path);
      WriteFile(disc.image_path, image.substr(0, end(disc) - 1));
      return disc.cue_path;
    };
  };
  const std::uint64_t raw = 2352;
  // In a raw mode 2 sector the user data follows 12 sync bytes, a 4-byte header and an 8-byte
  // subheader.
  const std::uint64_t data = 24;
  const Case cases[] = {
      {"not a disc image's extension",
       [](const std::string& folder) {
         // The content is a valid serial line, but the extension alone decides, and the message
         // asks for another file rather than calling this one a bad disc.
         WriteFile(folder + "/disc.txt", "QRSU-00417\n");
         return folder + "/disc.txt";
       },
       "Choose the .cue file of your Tobble Skidorama disc image (or its .bin)."},
      {"a disc of a game the record does not know",
       [](const std::string& folder) { return WriteTwoTrackDisc(folder, {.serial = "ABCD-12345"}).cue_path; },
       "That is a PlayStation disc of another game (ABCD-12345), not Tobble Skidorama. Choose your Tobble Skidorama "
       "disc image."},
      {"a disc of another game of the record",
       [](const std::string& folder) { return WriteTwoTrackDisc(folder, {.serial = "QRSJ-00918"}).cue_path; },
       "That is the Japan disc of Brummock Rally, not Tobble Skidorama. Choose your Tobble Skidorama disc image."},
      {"random bytes",
       [](const std::string& folder) {
         // The extension fits and the length is exactly 200 raw sectors, so only the content can
         // give it away.
         WriteFile(folder + "/disc.bin", test::RandomBytes(200 * 2352, 9));
         return folder + "/disc.bin";
       },
       kNotADisc},
      {"no SYSTEM.CNF",
       [](const std::string& folder) {
         return WriteTwoTrackDisc(folder, {.serial = "QRSU-00417", .has_system_cnf = false}).cue_path;
       },
       kNotADisc},
      {"BOOT line past the first 2048 bytes of SYSTEM.CNF",
       [](const std::string& folder) {
         // The 2048 line breaks fill the first sector of the file, so BOOT starts at the first
         // byte that is not read.
         return WriteTwoTrackDisc(folder, {.system_cnf = std::string(2048, '\n') + "BOOT = cdrom:\\QRSU_004.17;1\n"})
             .cue_path;
       },
       kNotADisc},
      {"SYSTEM.CNF past the first 16 root directory sectors",
       [](const std::string& folder) {
         // Sixteen sectors hold 32768 bytes, so 800 entries ahead of SYSTEM.CNF reach past them
         // once they average 41 bytes.
         return WriteTwoTrackDisc(folder, {.serial = "QRSU-00417", .filler_before = 800}).cue_path;
       },
       kNotADisc},
      {"truncated in the volume descriptor", truncated_at([=](const test::PsxDisc&) { return 16 * raw + data + 2048; }),
       kNotADisc},
      {"truncated in the root directory",
       truncated_at([=](const test::PsxDisc& d) { return d.root_sector * raw + data + 2048; }), kNotADisc},
      {"truncated in SYSTEM.CNF",
       truncated_at([=](const test::PsxDisc& d) { return d.system_cnf_sector * raw + data + 2048; }), kNotADisc},
      {"data track missing",
       [](const std::string& folder) {
         TwoTrackDisc disc = WriteTwoTrackDisc(folder);
         // The sheet itself is fine, but without its first file no serial can be read, hence the
         // general message; the next case removes the second file and gets that track's name.
         fs::remove(folder + "/" + disc.data_name);
         return disc.cue_path;
       },
       kNotADisc},
      {"second track missing",
       [](const std::string& folder) {
         TwoTrackDisc disc = WriteTwoTrackDisc(folder);
         fs::remove(folder + "/" + disc.audio_name);
         return disc.cue_path;
       },
       MissingTrack("Tobble Skidorama (USA) (Track 2).bin")},
      {"data track outside the sheet's folder",
       [](const std::string& folder) {
         TwoTrackDisc disc = WriteTwoTrackDisc(folder + "/inner");
         // "../inner/" leads straight back to the sheet's folder, and the file is there. It is
         // still refused, because a name with ".." is judged as written and not by where it ends
         // up.
         WriteFile(folder + "/inner/up.cue", TwoTrackSheet("../inner/" + disc.data_name, disc.audio_name));
         return folder + "/inner/up.cue";
       },
       kNotADisc},
      {"second track named with ../",
       [](const std::string& folder) {
         TwoTrackDisc disc = WriteTwoTrackDisc(folder + "/inner");
         // The same detour for the second track. The data track is in order here, so the disc is
         // identified first and the message can name the track.
         WriteFile(folder + "/inner/up.cue", TwoTrackSheet(disc.data_name, "../inner/" + disc.audio_name));
         return folder + "/inner/up.cue";
       },
       MissingTrack("../inner/Tobble Skidorama (USA) (Track 2).bin")},
      {"second track named by an absolute path",
       [](const std::string& folder) {
         TwoTrackDisc disc = WriteTwoTrackDisc(folder);
         // The path is inside the sheet's folder and the file exists; being absolute is enough to
         // refuse it.
         WriteFile(disc.cue_path, TwoTrackSheet(disc.data_name, folder + "/" + disc.audio_name));
         return disc.cue_path;
       },
       ""},  // filled in below: the message names the absolute path
      {"second track through a link",
       [](const std::string& folder) {
         TwoTrackDisc disc = WriteTwoTrackDisc(folder);
         // The link points to the folder that holds it, so the track can be reached through it.
         // Passing through a link is the only thing wrong.
         fs::create_directory_symlink(folder, folder + "/link");
         WriteFile(disc.cue_path, TwoTrackSheet(disc.data_name, "link/" + disc.audio_name));
         return disc.cue_path;
       },
       MissingTrack("link/Tobble Skidorama (USA) (Track 2).bin")},
      {"a track named disc.txt",
       [](const std::string& folder) {
         TwoTrackDisc disc = WriteTwoTrackDisc(folder);
         // The capitals show that the comparison with the install's own names ignores case.
         fs::rename(folder + "/" + disc.audio_name, folder + "/DISC.TXT");
         WriteFile(disc.cue_path, TwoTrackSheet(disc.data_name, "DISC.TXT"));
         return disc.cue_path;
       },
       TrackNamedLikeOurs("DISC.TXT")},
      {"a track named like the record's temporary file",
       [](const std::string& folder) {
         TwoTrackDisc disc = WriteTwoTrackDisc(folder);
         // A track of this name would share its place with the file disc.txt is first written to.
         fs::rename(folder + "/" + disc.audio_name, folder + "/disc.txt.new");
         WriteFile(disc.cue_path, TwoTrackSheet(disc.data_name, "disc.txt.new"));
         return disc.cue_path;
       },
       TrackNamedLikeOurs("disc.txt.new")},
      {"a track named like a later track's partial copy",
       [](const std::string& folder) {
         TwoTrackDisc disc = WriteTwoTrackDisc(folder);
         // While track 3 is copied it carries its name plus ".part", which is exactly the name of
         // track 2 here. The check must therefore compare a track with the tracks after it as well
         // as with fixed names.
         const std::string part = disc.audio_name + ".part";
         WriteFile(folder + "/" + part, "a track of its own");
         WriteFile(disc.cue_path, TwoTrackSheet(disc.data_name, part) + "FILE \"" + disc.audio_name +
                                      "\" BINARY\r\n  TRACK 03 AUDIO\r\n    INDEX 01 00:00:00\r\n");
         return disc.cue_path;
       },
       TrackNamedLikeOurs("Tobble Skidorama (USA) (Track 2).bin.part")},
      {"a track named like the sheet's partial copy",
       [](const std::string& folder) {
         TwoTrackDisc disc = WriteTwoTrackDisc(folder);
         // The sheet is copied under a ".part" name too, so the same clash can happen with a
         // single extra track.
         fs::rename(folder + "/" + disc.audio_name, folder + "/Tobble Skidorama (USA).cue.part");
         WriteFile(disc.cue_path, TwoTrackSheet(disc.data_name, "Tobble Skidorama (USA).cue.part"));
         return disc.cue_path;
       },
       TrackNamedLikeOurs("Tobble Skidorama (USA).cue.part")},
      {"a lone image whose name starts with a space",
       [](const std::string& folder) {
         return WriteLoneImage(folder, " Tobble.bin");
       },
       NameThatCannotBeRecorded(" Tobble.bin")},
      {"a lone image whose name holds a double quote",
       [](const std::string& folder) {
         // In a FILE line the quote inside the name would end it, and the sheet would name "Tob".
         return WriteLoneImage(folder, "Tob\"ble.bin");
       },
       NameThatCannotBeRecorded("Tob\"ble.bin")},
      {"a lone image whose name holds a line break",
       [](const std::string& folder) {
         return WriteLoneImage(folder, "Tob\nble.bin");
       },
       NameThatCannotBeRecorded("Tob\nble.bin")},
      {"a sheet whose name starts with a space",
       [](const std::string& folder) {
         PsxDiscSpec spec;
         spec.serial = "QRSU-00417";
         // A chosen sheet is not rewritten, but its name still goes into disc.txt, so the rule
         // holds for sheets as well.
         spec.cue_name = " Tobble.cue";
         return test::WritePsxDisc(folder, spec).cue_path;
       },
       NameThatCannotBeRecorded(" Tobble.cue")},
      {"a FIFO where the image should be",
       [](const std::string& folder) {
         // Opening a FIFO for reading normally waits for a writer, and there is none: an install
         // that did not check the file type first would hang here instead of failing.
         mkfifo((folder + "/disc.bin").c_str(), 0600);
         return folder + "/disc.bin";
       },
       kNotADisc},
      {"a folder where the image should be",
       [](const std::string& folder) {
         fs::create_directories(folder + "/disc.bin");
         return folder + "/disc.bin";
       },
       kNotADisc},
      {"a FIFO where the data track should be",
       [](const std::string& folder) {
         TwoTrackDisc disc = WriteTwoTrackDisc(folder);
         fs::remove(folder + "/" + disc.data_name);
         mkfifo((folder + "/" + disc.data_name).c_str(), 0600);
         return disc.cue_path;
       },
       kNotADisc},
      {"a FIFO where the second track should be",
       [](const std::string& folder) {
         TwoTrackDisc disc = WriteTwoTrackDisc(folder);
         fs::remove(folder + "/" + disc.audio_name);
         // The data track is readable, so the disc is identified before the FIFO is met; it counts
         // as a missing track and must not block the copy.
         mkfifo((folder + "/" + disc.audio_name).c_str(), 0600);
         return disc.cue_path;
       },
       MissingTrack("Tobble Skidorama (USA) (Track 2).bin")},
      {"a folder where the second track should be",
       [](const std::string& folder) {
         TwoTrackDisc disc = WriteTwoTrackDisc(folder);
         fs::remove(folder + "/" + disc.audio_name);
         fs::create_directory(folder + "/" + disc.audio_name);
         return disc.cue_path;
       },
       MissingTrack("Tobble Skidorama (USA) (Track 2).bin")},
  };

  // Adds a second game to the shared configuration, so that the serial QRSJ-00918 belongs to a
  // known title. It has to be in place before the loop, and it is what separates the "Japan disc
  // of Brummock Rally" message from the one for an unknown serial.
  GameInfo other;
  other.title = "Brummock Rally";
  other.source_kind = 2;
  other.discs = {{"QRSJ-00918", "Japan", "jpn", "Brummock Rally (Japan).cue", "", "", "", ""}};
  GetHubConfig().games.push_back(other);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir source;
    const std::string chosen = c.make(source.path());
    std::string expected = c.message;
    // The absolute-path case cannot state its message in the table, because the temporary folder's
    // name is known only now.
    if (expected.empty()) {
      expected = MissingTrack(source.path() + "/Tobble Skidorama (USA) (Track 2).bin");
    }
    EXPECT_EQ(Install(chosen), expected);
    // Checked after each case, so the first one to disturb the data folder is the one named in the
    // trace.
    ExpectPreviousDataKept();
  }
}

// An image cut short at any sector boundary before the last sector the reader needs is no disc, whatever its
// sector layout, and the installed disc stays.
TEST_F(PsxDiscInstallTest, ImageCutAtASectorBoundaryIsRefused) {
  for (SectorLayout layout : {SectorLayout::kRawMode2, SectorLayout::kRawMode1, SectorLayout::kPlain2048}) {
    TempDir source;
    PsxDiscSpec spec;
    spec.serial = "QRSU-00417";
    spec.layout = layout;
    const test::PsxDisc disc = test::WritePsxDisc(source.path(), spec);
    // Read once up front, since the loop overwrites the file with ever longer beginnings of it.
    const std::string image = ReadFile(disc.image_path);
    const std::uint64_t sector = test::SectorSize(layout);
    // The reader needs the volume descriptor in sector 16, the root directory and SYSTEM.CNF.
    // Sector numbers start at 0, so one is added to get a count: if the highest were 24, 25
    // sectors would be needed and 0 to 24 kept ones tried.
    const std::uint64_t needed = std::max<std::uint64_t>({16, disc.root_sector, disc.system_cnf_sector}) + 1;
    // Makes sure that each cut below really shortens the image.
    ASSERT_LE(needed * sector, image.size());
    for (std::uint64_t kept = 0; kept < needed; ++kept) {
      SCOPED_TRACE(std::to_string(sector) + "-byte sectors, " + std::to_string(kept) + " kept");
      WriteFile(disc.image_path, image.substr(0, kept * sector));
      EXPECT_EQ(Install(disc.cue_path), kNotADisc);
      ExpectPreviousDataKept();
    }
  }
}

TEST_F(PsxDiscInstallTest, FolderThatCannotBeListedFailsWithTheSystemsText) {
  const std::string result = Install(Source("no such folder/disc.bin"));
  // A chosen .bin makes the install list its folder in search of a sheet. When the listing fails,
  // the user gets the system's own text and not the "not a disc" message.
  EXPECT_EQ(result, std::error_code(ENOENT, std::generic_category()).message());
  ExpectPreviousDataKept();
}

TEST_F(PsxDiscInstallTest, CancelDuringTheCopy) {
  // Several copy blocks, so that the cancel lands while the data track is being copied.
  PsxDiscSpec spec;
  spec.serial = "QRSU-00417";
  // 40 MiB, 41943040 bytes, far more than the other discs here.
  spec.pad_to = 40u << 20;
  test::PsxDisc disc = test::WritePsxDisc(source_.path(), spec);

  // Waits until the first bytes are counted and then cancels, so the cancel cannot come before the
  // copy has begun. The install must report progress, or this thread would never end and the join
  // below would wait for ever.
  std::thread canceller([this] {
    while (task_.done.load() == 0) std::this_thread::yield();
    task_.cancel.store(true);
  });
  const std::string result = Install(disc.cue_path);
  // Joined before the checks, as destroying a thread that is still joinable ends the program.
  canceller.join();
  EXPECT_EQ(result, "Cancelled.");
  // Fewer bytes than the image holds show that the copy stopped within the track and not after it.
  EXPECT_LT(task_.done.load(), static_cast<std::int64_t>(spec.pad_to));
  ExpectPreviousDataKept();
}

TEST_F(PsxDiscInstallTest, CancelBeforeTheFirstBlock) {
  TwoTrackDisc disc = WriteTwoTrackDisc(source_.path());
  // The flag is set before the install starts, so the install must honour it and not reset it on
  // entry.
  task_.cancel.store(true);
  EXPECT_EQ(Install(disc.cue_path), "Cancelled.");
  ExpectPreviousDataKept();
}

// A folder that cannot be removed in the ".old" place keeps the data folder from stepping aside.
TEST_F(PsxDiscInstallTest, DataFolderThatCannotStepAsideStaysInPlace) {
  WriteFile(destination_ + ".old/pinned", "x");
  // An immutable file cannot be deleted, so ".old" cannot be cleared for the data folder to move
  // there. Setting the attribute needs privileges and a file system that supports it; otherwise
  // the test is skipped.
  if (test::RunShell("chattr +i '" + destination_ + ".old/pinned' 2>/dev/null") != 0) {
    GTEST_SKIP() << "the file system cannot pin a file";
  }
  TwoTrackDisc disc = WriteTwoTrackDisc(source_.path());
  const std::string result = Install(disc.cue_path);
  // Undone before the checks, so that the temporary folders can be removed whatever the outcome.
  test::RunShell("chattr -i '" + destination_ + ".old/pinned'");
  // rfind with position 0 tests for a prefix; the system's reason after the colon is left open.
  EXPECT_EQ(result.rfind("The files were copied, but the game folder could not be finished: ", 0), 0u) << result;
  // ExpectPreviousDataKept does not fit here: it wants ".old" gone, but the pinned file keeps that
  // folder in place.
  EXPECT_EQ(TakeSnapshot(destination_), before_);
  EXPECT_FALSE(test::Exists(destination_ + ".part"));
  EXPECT_EQ(ReadDiscTxt(game()).disc, &game().discs[1]);
}

// A staging folder that is a mount point cannot be renamed: the data folder, already set aside, comes back.
TEST_F(PsxDiscInstallTest, CopyThatCannotTakeItsPlaceBringsTheOldDataBack) {
  TempDir mounted;
  fs::create_directories(destination_ + ".part");
  // Files can be written into the mounted folder, so the copy succeeds and only the final rename
  // fails. Mounting needs privileges, hence the skip.
  if (mount(mounted.path().c_str(), (destination_ + ".part").c_str(), nullptr, MS_BIND, nullptr) != 0) {
    GTEST_SKIP() << "bind mounts are not allowed here";
  }
  TwoTrackDisc disc = WriteTwoTrackDisc(source_.path());
  const std::string result = Install(disc.cue_path);
  // Unmounted before the checks, so that the folder can be cleaned up afterwards.
  umount((destination_ + ".part").c_str());
  // Renaming a mount point fails with EBUSY, and that text must reach the user after the fixed
  // part.
  EXPECT_EQ(result, "The files were copied, but the game folder could not be finished: " +
                        std::error_code(EBUSY, std::generic_category()).message());
  EXPECT_EQ(TakeSnapshot(destination_), before_);
  // By then the old data had already been moved to ".old"; its absence, with the snapshot equal,
  // shows it was renamed back and not copied. ".part" is not checked, since a mount point cannot
  // be removed while it is mounted.
  EXPECT_FALSE(test::Exists(destination_ + ".old"));
  EXPECT_EQ(ReadDiscTxt(game()).disc, &game().discs[1]);
}

}  // namespace
}  // namespace qst::hub
