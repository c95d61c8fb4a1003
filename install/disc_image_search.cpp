#include "install/disc_image_search.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <unordered_set>

#include "core/file_helpers.h"
#include "core/install_layout.h"
#include "install/psx_disc_cue.h"
#include "install/psx_disc_serial.h"
#include "install/xbox360_disc.h"

namespace qst::hub {
namespace {

bool IsPlayStation(const GameInfo& game) { return game.source_kind == kPlayStationSource; }

}  // namespace

DiscImageSearch::DiscImageSearch()
    : PcSearch({plat::KnownFolder::Desktop, plat::KnownFolder::Downloads, plat::KnownFolder::Documents,
                plat::KnownFolder::Videos},
               kDiscSearchDepth, &DiscImageSearch::Run) {}

std::vector<DiscSearchResult> DiscImageSearch::Matches(const GameInfo& game) const {
  std::vector<DiscSearchResult> matching;
  std::lock_guard<std::mutex> lock(mutex);
  for (const DiscSearchResult& result : results) {
    const bool belongs = IsPlayStation(game)
                             ? !result.serial.empty() && FindDiscBySerial(game, result.serial) != nullptr
                             : result.title_id != 0 && result.title_id == game.xbox_title_id;
    if (belongs) matching.push_back(result);
  }
  return matching;
}

void DiscImageSearch::Run(PcSearch<DiscSearchResult>& search, const SearchRun& run,
                          std::vector<DiscSearchResult>& found) {
  const bool any_playstation = std::any_of(run.games.begin(), run.games.end(), IsPlayStation);
  std::unordered_set<std::string> examined;
  WalkSearchRoots(run, search.cancel, search.on_entry, [&](const std::filesystem::path& file) {
    // 1. Only disc images and cue sheets are opened.
    const std::string extension = SearchExtension(PathToUtf8(file.filename()));
    const bool cue = extension == ".cue";
    if (!cue && extension != ".iso") return;
    // 2. Each once, however many roots reach it; the launcher's own installs are never offered.
    const std::string path = PathToUtf8(file);
    if (IsInGamesFolder(run, path) || !examined.insert(path).second) return;
    if (cue) {
      // 3. A sheet is read only for a PlayStation game, and belongs to the first game that lists its serial.
      if (!any_playstation) return;
      const std::string serial = ReadDiscSerial(path);
      for (const GameInfo& game : run.games) {
        if (!serial.empty() && FindDiscBySerial(game, serial) != nullptr) {
          found.push_back(DiscSearchResult{path, 0, serial, DiscImageSize(path)});
          break;
        }
      }
    } else {
      // 4. An image belongs to every Xbox 360 game of its title id; one that names none belongs to no game.
      const std::uint32_t title_id = Xbox360DiscTitleId(path);
      for (const GameInfo& game : run.games) {
        if (title_id != 0 && !IsPlayStation(game) && game.xbox_title_id == title_id) {
          found.push_back(DiscSearchResult{path, title_id, "", FileSizeOrAllOnes(path)});
        }
      }
    }
    // 5. Shown while the search goes on, also when this file added nothing.
    search.Publish(found);
  });
}

}  // namespace qst::hub
