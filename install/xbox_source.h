#pragma once
// Where an Xbox 360 game's data is besides a disc image: a folder it was extracted to (with default.xex, the
// game's executable, at its top) or a package file (an STFS container of content type 0x000D0000, kept in a
// folder named 000D0000). Both are known by their title id. FindXboxSource looks at or below the path the user
// chose and picks the wanted game's copy; InstallGameSource (install/game_source_install.h) copies it.
#include <cstdint>
#include <string>

namespace qst::hub {

struct GameSource {
  std::string path;         // the folder holding default.xex, or the package file; "" when nothing usable was found
  bool is_folder = false;   // a folder holding default.xex, not a package file
  std::uint32_t title_id = 0;  // 0 when no game was found; with an empty path, another game that was found
};

// Below the chosen folder, entries this many levels down are still looked at (0: directly inside it).
inline constexpr int kMaxSourceDepth = 4;
// Inside a chosen folder, a file without an extension is taken for a package only from this size on.
inline constexpr std::uint64_t kMinPackageBytes = 40960;

// The title id in a regular file's XEX2 header (the one rule of install/xex_title_id.h), or 0.
std::uint32_t XexFileTitleId(const std::string& path);

// The title id of a regular file that starts as a game package does ("LIVE", "PIRS" or "CON ", content type
// 0x000D0000), or 0. Only the first 1024 bytes are read; the package reader checks the rest at install.
std::uint32_t PackageTitleId(const std::string& path);

// Weighs one candidate against the best so far: the wanted game's copy replaces it and ends the search (true);
// the first other game found is kept, so that a refusal can name it; a title id of 0 counts for nothing.
bool ConsiderSourceCandidate(GameSource& best, std::uint32_t wanted_title_id, const std::string& path,
                             bool is_folder, std::uint32_t title_id);

// The wanted game's copy at `path`: the file itself (default.xex stands for its folder; any other file is taken
// for a package), or, for a folder, its own default.xex and then the sources found up to kMaxSourceDepth levels
// below it (links to folders are not entered). Without the wanted game the path is empty, except for a file the
// user chose, and the title id names the first other game found.
GameSource FindXboxSource(const std::string& path, std::uint32_t wanted_title_id);

}  // namespace qst::hub
