#pragma once
// A PlayStation disc's serial (such as SLPS-11111), read from the BOOT line of its SYSTEM.CNF, and the discs of
// the record it names.
#include <string>

#include "core/hub_config.h"

namespace qst::hub {

// The serial from a SYSTEM.CNF's first BOOT line: the boot program's name without its folder and version,
// '_' as '-', no '.', upper case. "" when no BOOT line names a program.
std::string SerialFromSystemCnf(const std::string& text);

// ResolveDataTrack, ReadSystemCnf, SerialFromSystemCnf; "" when the path resolves to nothing.
std::string ReadDiscSerial(const std::string& path);

// The first of the game's discs with exactly this serial, or null.
const DiscInfo* FindDiscBySerial(const GameInfo& game, const std::string& serial);

// "the <region> disc of <title>" for a disc of any game of the record, else
// "a PlayStation disc of another game (<serial>)".
std::string DescribePsxSerial(const std::string& serial);

// <game folder>/<region key>: the folder of that region's build of the port, its working folder.
std::string PsxRunDir(const GameInfo& game, const DiscInfo& disc);
// PsxRunDir + "/" + the game's program file.
std::string PsxExePath(const GameInfo& game, const DiscInfo& disc);

}  // namespace qst::hub
