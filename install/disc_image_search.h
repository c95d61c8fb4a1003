#pragma once
// The background search for disc images on the PC: ".iso" files of the catalogue's Xbox 360 games and ".cue"
// sheets of its PlayStation games, in the user's Desktop, Downloads, Documents and Videos folders and on every
// fixed drive, down to two levels of folders below each. Each image is known by its Xbox 360 title id or its
// PlayStation serial, and only those of a game of the catalogue are kept. The install screen starts it, offers
// what it found and can run it again (install/pc_search.h has the worker's threads and states).
#include <cstdint>
#include <string>
#include <vector>

#include "core/hub_config.h"
#include "install/pc_search.h"

namespace qst::hub {

// The levels of a disc search: files in the root and in two levels of folders below it.
inline constexpr int kDiscSearchDepth = 3;

struct DiscSearchResult {
  std::string path;            // the ".iso" or ".cue" file, UTF-8 with '/' separators
  std::uint32_t title_id = 0;  // an ".iso"'s Xbox 360 title id; 0 for a ".cue"
  std::string serial;          // a ".cue"'s PlayStation serial; "" for an ".iso"
  // An ".iso"'s size (all ones when it cannot be read); a ".cue"'s tracks together, the sheet not counted.
  std::uint64_t size = 0;
};

class DiscImageSearch : public PcSearch<DiscSearchResult> {
 public:
  DiscImageSearch();

  // A copy of the results that belong to the game: for a PlayStation game those whose serial names one of its
  // discs, for any other game those with its title id.
  std::vector<DiscSearchResult> Matches(const GameInfo& game) const;

  // The search's body (the worker's thread only).
  static void Run(PcSearch<DiscSearchResult>& search, const SearchRun& run, std::vector<DiscSearchResult>& found);
};

}  // namespace qst::hub
