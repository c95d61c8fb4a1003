#pragma once
// Copies of an Xbox 360 game as a user has them, for the install tests: the same files as an extracted folder,
// as a disc image (XDVDFS) and as a package (STFS), each made by the fixture builders of this folder.
#include <cstdint>
#include <string>

#include "support/game_folder.h"

namespace qst::test {

// A small game of the title id: default.xex, files in nested folders (one of several copy blocks) and an empty
// file. Paths are relative, '/'-separated, parents listed before what they hold.
FileTable XboxGameFiles(std::uint32_t title_id);

void WriteXboxFolderCopy(const std::string& folder, const FileTable& files);
// The image holds the files at its top; `title_id` is only in their default.xex.
void WriteXboxDiscCopy(const std::string& image, const FileTable& files);
// The package's header names `title_id` as a game's content (type 0x000D0000).
void WriteXboxPackageCopy(const std::string& package, std::uint32_t title_id, const FileTable& files);

}  // namespace qst::test
