#pragma once
// The record of the PlayStation disc that is installed in a game's data folder: "disc.txt", two lines (the disc
// serial, then the file name of the cue sheet beside it), each ended by LF.
#include <string>

#include "core/hub_config.h"

namespace qst::hub {

struct InstalledDisc {
  const DiscInfo* disc = nullptr;  // the game's row for the installed disc; null when there is no valid record
  std::string cue_path;            // full path of the installed cue sheet; empty unless `disc` is set
};

// The disc recorded in GameDataDir(game)/disc.txt, when it names one of the game's discs and its cue sheet exists.
InstalledDisc ReadDiscTxt(const GameInfo& game);

// Writes `folder`/disc.txt, replacing any file of that name. False when the file could not be fully written and
// closed; a failed write leaves no half-written record behind.
bool WriteDiscTxt(const std::string& folder, const std::string& serial, const std::string& cue_name);

}  // namespace qst::hub
