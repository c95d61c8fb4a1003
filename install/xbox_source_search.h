#pragma once
// The background search for Xbox 360 games on the PC that are not disc images: folders the game was extracted to
// (known by their default.xex) and package files (kept in a folder named 000D0000), in the user's Desktop,
// Downloads and Documents folders and on every fixed drive, down to four levels of folders below each. Each copy
// is known by its title id; only those of a game of the catalogue are kept, and never the launcher's own installs.
// The install screen starts it, offers what it found and can run it again (install/pc_search.h has the worker).
#include <cstdint>
#include <string>
#include <vector>

#include "install/pc_search.h"

namespace qst::hub {

// The levels of an Xbox 360 source search: files in the root and in four levels of folders below it.
inline constexpr int kXboxSearchDepth = 5;

struct XboxSearchResult {
  std::string path;            // the folder holding default.xex, or the package file; UTF-8, '/' separators
  std::uint32_t title_id = 0;
  std::uint64_t size = 0;      // of default.xex itself or of the package file; all ones when it cannot be read
  bool is_folder = false;      // a folder holding default.xex, not a package file
};

class XboxSourceSearch : public PcSearch<XboxSearchResult> {
 public:
  XboxSourceSearch();

  // A copy of the results with this title id (never any for 0).
  std::vector<XboxSearchResult> Matches(std::uint32_t title_id) const;

  // The search's body (the worker's thread only).
  static void Run(PcSearch<XboxSearchResult>& search, const SearchRun& run, std::vector<XboxSearchResult>& found);
};

}  // namespace qst::hub
