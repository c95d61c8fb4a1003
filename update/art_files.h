#pragma once
// The game art's files: where each game's three pictures are cached, and where they are downloaded from. Each
// GameInfo names its art id and the paths of its grid, hero and logo pictures on the game-art service.
#include <cstdint>
#include <string>
#include <string_view>

namespace qst {

// The art kinds, in the order the cache goes through them; also the index of a game's texture slot.
inline constexpr int kArtGrid = 0;
inline constexpr int kArtHero = 1;
inline constexpr int kArtLogo = 2;
inline constexpr int kArtKinds = 3;
// Not a picture of the service: the small blurred copy of the hero picture that the cache makes.
inline constexpr int kArtHeroThumbnail = -1;

// The sentences the art cache shows.
inline constexpr const char* kArtDownloading = "Downloading game art";
inline constexpr const char* kArtSomeFailed = "Some game art could not be downloaded; it is tried again next time.";
inline constexpr const char* kArtOffline = "offline";
inline constexpr const char* kArtNoPath = "no art for this game";

// A cached picture is at most as large as a download may be.
inline constexpr std::uint64_t kMaxArtFileBytes = 64ull << 20;

// The process-wide switch that allows art downloads: on at start; the launcher switches it off when it runs
// offline, before the art cache's worker starts. Any thread may read it.
void SetArtDownloadsEnabled(bool enabled);
bool ArtDownloadsEnabled();

// "grid", "hero" or "logo"; "" for any other kind.
const char* ArtKindStem(int kind);

// CacheDir() + "/art/" + the art id in decimal.
std::string ArtFolder(int art_id);

// The cached picture of that kind: its stem with ".png", then ".jpg", in ArtFolder(art_id). An empty file is
// passed over (one whose size cannot be read is not). "" when there is none.
std::string FindArtFile(int art_id, int kind);

// Where a picture path of a GameInfo is fetched from: an "https://" address as it is, any other path under the
// art service's base address. With the release-server override set, every picture comes from that server
// instead, under "/art/": a path as it is, an address without its "https://" (so tests never leave the machine).
std::string ArtAddress(std::string_view path);

// Downloads the picture of that kind of the first game with this art id into `bytes` (cleared first), and gives
// its extension. Returns "" on success, else "offline" while downloads are switched off, "no art for this game"
// when no game has the id or its path for the kind is empty, or the network client's sentence.
std::string DownloadGameArt(int art_id, int kind, std::string& bytes, std::string& extension);

}  // namespace qst
