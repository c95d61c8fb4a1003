#include "install/disc_txt.h"

#include <cstdio>

#include "core/install_layout.h"
#include "core/text_lines.h"
#include "install/psx_disc_cue.h"
#include "install/psx_disc_serial.h"
#include "install/psx_disc_text.h"
#include "platform/regular_file.h"

namespace qst::hub {
namespace {

// Two short lines; anything longer was not written by an install.
constexpr std::size_t kMaxDiscTxtBytes = 4096;

// The first two lines of the file (each up to its LF), or false when the file cannot be read or has no second
// line.
bool ReadTwoLines(const std::string& path, std::string& first, std::string& second) {
  std::FILE* in = plat::OpenRegularFileForReading(path);
  if (!in) return false;
  char buffer[kMaxDiscTxtBytes + 1];
  const std::size_t got = std::fread(buffer, 1, sizeof buffer, in);
  const bool failed = std::ferror(in) != 0;
  std::fclose(in);
  if (failed || got > kMaxDiscTxtBytes) return false;

  std::string_view text(buffer, got);
  auto end = text.find('\n');
  if (end == std::string_view::npos) return false;
  first = std::string(text.substr(0, end));
  text.remove_prefix(end + 1);
  if (text.empty()) return false;
  second = std::string(text.substr(0, text.find('\n')));
  return true;
}

}  // namespace

InstalledDisc ReadDiscTxt(const GameInfo& game) {
  const std::string folder = GameDataDir(game);
  std::string serial;
  std::string cue_name;
  if (!ReadTwoLines(folder + "/disc.txt", serial, cue_name)) return {};
  serial = TrimSpace(serial);
  cue_name = TrimSpace(cue_name);

  const DiscInfo* disc = FindDiscBySerial(game, serial);
  // The sheet is handed to the port to play from: it must be a file of this folder, not a folder or a link.
  if (!disc || !IsRegularFileInFolder(folder, cue_name)) return {};
  return {disc, folder + "/" + cue_name};
}

bool WriteDiscTxt(const std::string& folder, const std::string& serial, const std::string& cue_name) {
  return SaveTextLines(TextLines{folder + "/disc.txt", {serial, cue_name}});
}

}  // namespace qst::hub
