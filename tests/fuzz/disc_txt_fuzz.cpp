// The installed disc's record (disc.txt) on any bytes, in a data folder that also holds a folder, a FIFO and a
// link that leads out: a record is taken only when its first line is one of the game's serials and its second
// names a regular file inside the folder.
#include <sys/stat.h>

#include <filesystem>

#include "fuzz/fuzz_target.h"
#include "install/disc_txt.h"
#include "install/psx_disc_text.h"
#include "install/psx_test_game.h"
#include "support/temp_dir.h"

namespace qst::fuzz {
namespace {

namespace fs = std::filesystem;

const test::PsxTestGame& Game() {
  static const test::PsxTestGame game;
  static const bool laid_out = [] {
    const std::string data = game.data_dir();
    test::WriteFile(data + "/Disc.cue", "FILE \"Disc.bin\" BINARY\n");
    test::WriteFile(data + "/../Outside.cue", "FILE \"Disc.bin\" BINARY\n");
    fs::create_directory(data + "/Folder.cue");
    ::mkfifo((data + "/Pipe.cue").c_str(), 0600);
    fs::create_directory_symlink("..", data + "/link");
    return true;
  }();
  (void)laid_out;
  return game;
}

}  // namespace

std::vector<std::string> Seeds() {
  std::vector<std::string> seeds;
  for (const hub::DiscInfo& disc : Game().game().discs) {
    test::TempDir dir;
    if (!hub::WriteDiscTxt(dir.path(), disc.serial, "Disc.cue")) std::abort();
    seeds.push_back(test::ReadFile(dir / "disc.txt"));
  }
  const std::string serial = Game().game().discs.front().serial;
  for (const char* name : {"Folder.cue", "Pipe.cue", "link/Outside.cue", "../Outside.cue", " Disc.cue \r"}) {
    seeds.push_back(serial + "\n" + name + "\n");
  }
  return seeds;
}

void CheckInput(std::string_view input) {
  const hub::GameInfo& game = Game().game();
  const std::string data = Game().data_dir();
  test::WriteFile(data + "/disc.txt", std::string(input));
  const hub::InstalledDisc installed = hub::ReadDiscTxt(game);
  if (!installed.disc) {
    QST_FUZZ_CHECK(installed.cue_path.empty());
    return;
  }

  QST_FUZZ_CHECK(installed.disc >= game.discs.data() && installed.disc < game.discs.data() + game.discs.size());
  const std::size_t end = input.find('\n');
  QST_FUZZ_CHECK(input.size() <= 4096 && end != std::string_view::npos);
  QST_FUZZ_CHECK(installed.disc->serial == hub::TrimSpace(input.substr(0, end)));
  const std::string_view rest = input.substr(end + 1);
  QST_FUZZ_CHECK(installed.cue_path == data + "/" + hub::TrimSpace(rest.substr(0, rest.find('\n'))));
  const std::string real = fs::weakly_canonical(installed.cue_path).string();
  QST_FUZZ_CHECK(real.rfind(fs::canonical(data).string() + "/", 0) == 0);
  QST_FUZZ_CHECK(fs::is_regular_file(fs::symlink_status(installed.cue_path)));
}

}  // namespace qst::fuzz
