// Cue sheets on any text, beside files, a folder, a FIFO and links that lead out: the sheet names at most 99
// files, a resolved data track never leads out of the sheet's folder (judged by the real path the system
// resolves), the image size counts no file outside it, and a name accepted as a file of the folder is one.
#include <sys/stat.h>

#include <filesystem>

#include "fuzz/fuzz_target.h"
#include "install/psx_disc_cue.h"
#include "support/psx_disc_builder.h"
#include "support/temp_dir.h"

namespace qst::fuzz {
namespace {

namespace fs = std::filesystem;

// Every file inside the sheet's folder is smaller than this; the one outside is far larger.
constexpr std::uint64_t kInsideBytes = 100;
constexpr std::uint64_t kOutsideBytes = 1ull << 30;

// The sheet's folder, made once: what a sheet may name and what it must not reach.
const std::string& SheetFolder() {
  static const std::string folder = [] {
    const std::string scratch = ScratchDir();
    const std::string sheet = scratch + "/sheet";
    test::WriteFile(sheet + "/disc.bin", std::string(kInsideBytes, 'd'));
    test::WriteFile(sheet + "/sub/track 2.bin", std::string(kInsideBytes / 2, 't'));
    test::WriteFile(scratch + "/outside.bin", "");
    fs::resize_file(scratch + "/outside.bin", kOutsideBytes);  // sparse: takes no room
    fs::create_directory(sheet + "/Folder.bin");
    ::mkfifo((sheet + "/pipe.bin").c_str(), 0600);
    fs::create_directory_symlink("..", sheet + "/out");
    fs::create_symlink(scratch + "/outside.bin", sheet + "/abs.bin");
    return fs::canonical(sheet).string();
  }();
  return folder;
}

bool Inside(const std::string& path) {
  std::error_code ec;
  const std::string real = fs::weakly_canonical(path, ec).string();
  return !ec && real.rfind(SheetFolder() + "/", 0) == 0;
}

}  // namespace

std::vector<std::string> Seeds() {
  using test::SectorLayout;
  return {
      test::CueSheetFor("disc.bin", SectorLayout::kRawMode2),
      test::CueSheetFor("sub/track 2.bin", SectorLayout::kPlain2048),
      hub::LoneImageCueSheet("disc.bin", /*raw_sectors=*/true),
      "FILE \"disc.bin\" BINARY\n  TRACK 01 MODE2/2352\nFILE \"sub/track 2.bin\" BINARY\n  TRACK 02 AUDIO\n"
      "FILE out/outside.bin BINARY\nFILE \"abs.bin\" BINARY\nFILE ../outside.bin BINARY\nfile pipe.bin wave\n"
      "FILE Folder.bin BINARY\nFILE \"/etc/passwd\" BINARY\nFILE \"sub/../disc.bin\" BINARY\n",
      "FILE \"out/sheet/disc.bin\" BINARY\n",
  };
}

void CheckInput(std::string_view input) {
  const std::string folder = SheetFolder();
  const std::string cue = folder + "/disc.cue";
  test::WriteFile(cue, std::string(input));

  const std::vector<std::string> names = hub::ParseCueFiles(cue);
  QST_FUZZ_CHECK(names.size() <= hub::kMaxCueFiles);
  for (const std::string& name : names) {
    QST_FUZZ_CHECK(!name.empty());
    if (hub::IsRegularFileInFolder(folder, name)) {
      const std::string path = folder + "/" + name;
      QST_FUZZ_CHECK(Inside(path));
      QST_FUZZ_CHECK(fs::is_regular_file(fs::symlink_status(path)));
    }
  }

  const std::string track = hub::ResolveDataTrack(cue);
  if (!track.empty()) {
    QST_FUZZ_CHECK(!names.empty() && track == folder + "/" + hub::ResolveTrackName(folder, names.front()));
    QST_FUZZ_CHECK(Inside(track));
  }
  QST_FUZZ_CHECK(hub::DiscImageSize(cue) <= names.size() * kInsideBytes);
}

}  // namespace qst::fuzz
