/*
 * Builds each picture's address and downloads them one after another, leaving a picture empty when
 * it fails so that the rest still arrive.
 */
#include "integration/steam_art.h"

#include <string_view>

#include "core/hub_config.h"
#include "update/http_client.h"
#include "update/updater_config.h"

namespace qst {
namespace {

constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1A\n";

}  // namespace

std::string SteamArtBaseUrl() {
  const std::string& base = hub::GetHubConfig().steam_art_base_url;
  if (ReleaseServerOverride.empty()) return base;
  std::string server = ReleaseServerOverride;
  while (!server.empty() && server.back() == '/') server.pop_back();
  // The path begins at the first '/' after the scheme's "://".
  const std::size_t scheme = base.find("://");
  // Skipping three characters passes over "://", whose slashes would otherwise be taken for the
  // start of the path.
  const std::size_t path = scheme == std::string::npos ? std::string::npos : base.find('/', scheme + 3);
  return server + (path == std::string::npos ? "/" : base.substr(path));
}

std::vector<SteamArtFile> FetchSteamArt() {
  std::vector<SteamArtFile> files;
  const std::string base = SteamArtBaseUrl();
  for (const SteamArtRow& row : kSteamArtRows) {
    SteamArtFile file{row.suffix, base + row.remote_name, {}};
    std::string body;
    // An empty result from HttpGet means success. The signature test then drops a body that is
    // something else, and a body shorter than the signature simply compares unequal.
    if (HttpGet(file.url, body).empty() && std::string_view(body).substr(0, kPngSignature.size()) == kPngSignature) {
      file.png = std::move(body);
    }
    files.push_back(std::move(file));
  }
  return files;
}

}  // namespace qst
