#pragma once
// The five pictures of the launcher's Steam shortcut, downloaded from the build's Steam art address and written
// into each account's grid folder as <app id><suffix>.
#include <array>
#include <string>
#include <vector>

namespace qst {

struct SteamArtRow {
  const char* suffix;       // of the grid file's name, after the app id
  const char* remote_name;  // after the build's Steam art address
};

inline constexpr std::array<SteamArtRow, 5> kSteamArtRows = {{
    {"p.png", "cover.png"},
    {".png", "wide.png"},
    {"_hero.png", "hero.png"},
    {"_logo.png", "logo.png"},
    {"_icon.png", "icon.png"},
}};

// The row whose picture becomes the shortcut's icon.
inline constexpr const char* kSteamIconSuffix = "_icon.png";

struct SteamArtFile {
  std::string suffix;
  std::string url;
  std::string png;  // empty when the download failed or was not a PNG
};

// The build's Steam art address (ending in '/'). With the release-server override set, the same path on that
// server instead, so that a stand-in for the release service serves the pictures as well.
std::string SteamArtBaseUrl();

// One GET per row, in the rows' order; always five files. A body is kept only when the request succeeded and it
// begins with the PNG signature.
std::vector<SteamArtFile> FetchSteamArt();

}  // namespace qst
