#include "install/xbox_source_search.h"

#include <filesystem>
#include <mutex>
#include <unordered_set>

#include "core/file_helpers.h"
#include "core/install_layout.h"
#include "install/xbox_source.h"
#include "update/ascii_case.h"

namespace qst::hub {
namespace {

// The folder a console keeps a game's package in: its content type, as PackageTitleId accepts it.
constexpr const char* kPackageFolder = "000d0000";

}  // namespace

XboxSourceSearch::XboxSourceSearch()
    : PcSearch({plat::KnownFolder::Desktop, plat::KnownFolder::Downloads, plat::KnownFolder::Documents},
               kXboxSearchDepth, &XboxSourceSearch::Run) {}

std::vector<XboxSearchResult> XboxSourceSearch::Matches(std::uint32_t title_id) const {
  std::vector<XboxSearchResult> matching;
  if (title_id == 0) return matching;
  std::lock_guard<std::mutex> lock(mutex);
  for (const XboxSearchResult& result : results) {
    if (result.title_id == title_id) matching.push_back(result);
  }
  return matching;
}

void XboxSourceSearch::Run(PcSearch<XboxSearchResult>& search, const SearchRun& run,
                           std::vector<XboxSearchResult>& found) {
  std::unordered_set<std::string> examined;
  WalkSearchRoots(run, search.cancel, search.on_entry, [&](const std::filesystem::path& file) {
    // 1-3. An extracted game stands in its folder by its default.xex; a package has no extension and lives in a
    // folder named after its content type. Nothing else is opened.
    const std::string name = LowerAscii(PathToUtf8(file.filename()));
    const bool is_folder = name == "default.xex";
    if (!is_folder && (!SearchExtension(name).empty() ||
                       LowerAscii(PathToUtf8(file.parent_path().filename())) != kPackageFolder)) {
      return;
    }
    const std::string file_path = PathToUtf8(file);
    const std::string path = is_folder ? PathToUtf8(file.parent_path()) : file_path;
    // 4-5. The launcher's own installs are never offered; each copy is examined once, however many roots reach it.
    if (IsInGamesFolder(run, path) || !examined.insert(path).second) return;
    // 6. The copy belongs to every game of its title id.
    const std::uint32_t title_id = is_folder ? XexFileTitleId(file_path) : PackageTitleId(file_path);
    for (const GameInfo& game : run.games) {
      if (title_id != 0 && game.xbox_title_id == title_id) {
        found.push_back(XboxSearchResult{path, title_id, FileSizeOrAllOnes(file_path), is_folder});
      }
    }
    // 7. Shown while the search goes on.
    search.Publish(found);
  });
}

}  // namespace qst::hub
