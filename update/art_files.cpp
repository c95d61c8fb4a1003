#include "update/art_files.h"

#include <atomic>

#include "core/file_helpers.h"
#include "core/hub_config.h"
#include "core/install_layout.h"
#include "update/http_client.h"
#include "update/picture_cache.h"
#include "update/updater_config.h"

namespace qst {
namespace {

// The game-art service's picture base address; every relative art path of the record lies under it.
constexpr std::string_view kArtServiceBase = "https://pictures.gridvault.example/";
constexpr std::string_view kHttps = "https://";
// Where the release-server override serves the art.

std::atomic<bool> g_downloads_enabled{true};

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

const char* ArtPathOf(const hub::GameInfo& game, int kind) {
  switch (kind) {
    case kArtGrid:
      return game.grid_art;
    case kArtHero:
      return game.hero_art;
    case kArtLogo:
      return game.logo_art;
    default:
      return "";
  }
}

}  // namespace

void SetArtDownloadsEnabled(bool enabled) { g_downloads_enabled.store(enabled); }

bool ArtDownloadsEnabled() { return g_downloads_enabled.load(); }

const char* ArtKindStem(int kind) {
  switch (kind) {
    case kArtGrid:
      return "grid";
    case kArtHero:
      return "hero";
    case kArtLogo:
      return "logo";
    default:
      return "";
  }
}

std::string ArtFolder(int art_id) { return hub::CacheDir() + "/art/" + std::to_string(art_id); }

std::string FindArtFile(int art_id, int kind) {
  const std::string stem = ArtFolder(art_id) + "/" + ArtKindStem(kind);
  for (const char* extension : {".png", ".jpg"}) {
    const std::string path = stem + extension;
    std::error_code ec;
    if (!std::filesystem::exists(PathFromUtf8(path), ec)) continue;
    // An empty file is what an interrupted first download could leave: it is fetched again.
    if (FileSize(path) != 0) return path;
  }
  return std::string();
}

std::string ArtAddress(std::string_view path) {
  if (!ReleaseServerOverride.empty()) return PictureAddressVia(ReleaseServerOverride, path);
  if (StartsWith(path, kHttps)) return std::string(path);
  return std::string(kArtServiceBase) + std::string(path);
}

std::string DownloadGameArt(int art_id, int kind, std::string& bytes, std::string& extension) {
  bytes.clear();
  // 1.
  if (!ArtDownloadsEnabled()) return kArtOffline;
  // 2. The first game with this art id names the picture.
  const char* path = "";
  for (const hub::GameInfo& game : hub::Games()) {
    if (game.art_id == art_id) {
      path = ArtPathOf(game, kind);
      break;
    }
  }
  if (path == nullptr || *path == '\0') return kArtNoPath;
  // 3-5.
  extension = ArtExtension(path);
  return HttpGet(ArtAddress(path), bytes);
}

}  // namespace qst
