/*
 * Turns the boot program's name in a disc's system.cnf into a serial and looks it up among the
 * known games' discs. A missing track, an unreadable image and a text without a BOOT line all end
 * as the same empty string. The lookup compares exactly, so a serial must already have the
 * normalised form made here.
 */
#include "install/psx_disc_serial.h"

#include "core/install_layout.h"
#include "install/psx_disc_cue.h"
#include "install/psx_disc_iso.h"
#include "install/psx_disc_text.h"

namespace qst::hub {

std::string SerialFromSystemCnf(const std::string& text) {
  for (const std::string& line : TrimmedLines(text)) {
    auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    // The whole key must match, so a BOOT2 line is passed over.
    if (ToLower(TrimSpace(std::string_view(line).substr(0, equals))) != "boot") continue;

    // "cdrom:\SLPS_111.11;1": the program's name without its device, folders and version.
    std::string value = TrimSpace(std::string_view(line).substr(equals + 1));
    auto separator = value.find_last_of("\\:/");
    if (separator != std::string::npos) value.erase(0, separator + 1);
    auto semicolon = value.find(';');
    if (semicolon != std::string::npos) value.erase(semicolon);

    // From the value above SLPS_111.11 is left, and it comes out as SLPS-11111.
    std::string serial;
    for (char c : value) {
      if (c == '.') continue;
      if (c == '_') c = '-';
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      serial += c;
    }
    return serial;
  }
  return {};
}

std::string ReadDiscSerial(const std::string& path) {
  const std::string track = ResolveDataTrack(path);
  if (track.empty()) return {};
  return SerialFromSystemCnf(ReadSystemCnf(track));
}

const DiscInfo* FindDiscBySerial(const GameInfo& game, const std::string& serial) {
  for (const DiscInfo& disc : game.discs) {
    // The result points into the game's own list and must not outlive it.
    if (serial == disc.serial) return &disc;
  }
  return nullptr;
}

std::string DescribePsxSerial(const std::string& serial) {
  for (const GameInfo& game : Games()) {
    if (const DiscInfo* disc = FindDiscBySerial(game, serial)) {
      return std::string("the ") + disc->region + " disc of " + game.title;
    }
  }
  return "a PlayStation disc of another game (" + serial + ")";
}

std::string PsxRunDir(const GameInfo& game, const DiscInfo& disc) { return GameDir(game) + "/" + disc.region_key; }

std::string PsxExePath(const GameInfo& game, const DiscInfo& disc) { return PsxRunDir(game, disc) + "/" + game.exe; }

}  // namespace qst::hub
