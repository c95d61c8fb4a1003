// The user-dirs.dirs reader on any text: a folder it gives is absolute and has no trailing '/', a line added
// after everything else wins whatever came before it, and a line put before everything else counts only when
// nothing after it names the folder.
#include "fuzz/fuzz_target.h"
#include "platform/known_folders.h"

namespace qst::fuzz {
namespace {

const std::string kHome = "/home/fuzz user";
const char* const kKeys[] = {"XDG_DESKTOP_DIR", "XDG_DOWNLOAD_DIR", "XDG_DOCUMENTS_DIR", "XDG_VIDEOS_DIR"};

}  // namespace

std::vector<std::string> Seeds() {
  return {
      "# This file is written by xdg-user-dirs-update\n"
      "# If you want to change or add directories, just edit the line you're\n"
      "# interested in. All local changes will be retained on the next run.\n"
      "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
      "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
      "XDG_TEMPLATES_DIR=\"$HOME/Templates\"\n"
      "XDG_PUBLICSHARE_DIR=\"$HOME/Public\"\n"
      "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n"
      "XDG_MUSIC_DIR=\"$HOME/Music\"\n"
      "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n"
      "XDG_VIDEOS_DIR=\"$HOME/Videos\"\n",
      "  XDG_DESKTOP_DIR=\"$HOME/Schreibtisch/\"\n"
      "XDG_DOWNLOAD_DIR=\"/mnt/big disk/Downloads\"\n"
      "XDG_DOCUMENTS_DIR=\"$HOME/Docs \\\"quoted\\\"\"\r\n"
      "XDG_VIDEOS_DIR=${HOME}/Videos\n"
      "XDG_VIDEOS_DIR=\"relative/not/taken\"\n"
      "XDG_DESKTOP_DIR=\"$HOMEWORK\"\n",
  };
}

void CheckInput(std::string_view input) {
  const std::string file(input);
  for (const std::string key : kKeys) {
    const std::string value = plat::UserDirsValue(file, key, kHome);
    if (!value.empty()) {
      QST_FUZZ_CHECK(value[0] == '/');
      QST_FUZZ_CHECK(value == "/" || value.back() != '/');
    }
    QST_FUZZ_CHECK(plat::UserDirsValue(file + "\n" + key + "=\"$HOME/Later\"\n", key, kHome) == kHome + "/Later");
    const std::string first = plat::UserDirsValue(key + "=\"/First\"\n" + file, key, kHome);
    QST_FUZZ_CHECK(first == (value.empty() ? "/First" : value));
  }
}

}  // namespace qst::fuzz
