/*
 * Builds the JSON text by joining strings: a list is made of releases and a release of its assets,
 * with text values passed through JsonQuote. Nothing is checked on the way.
 */
#include "support/release_list.h"

#include <cstdio>

namespace qst::test {

std::string JsonQuote(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string ReleaseJson(const FakeRelease& release) {
  std::string out = "{\"url\": \"https://example.invalid/release\", \"tag_name\": " + JsonQuote(release.tag) +
                    ", \"draft\": " + (release.draft ? "true" : "false") +
                    ", \"prerelease\": " + (release.prerelease ? "true" : "false") +
                    ", \"html_url\": " + JsonQuote(release.html_url) + ", \"assets\": [";
  for (std::size_t i = 0; i < release.assets.size(); ++i) {
    const FakeAsset& asset = release.assets[i];
    if (i) out += ", ";
    out += "{\"name\": " + JsonQuote(asset.name) + ", \"browser_download_url\": " + JsonQuote(asset.url);
    // Goes in unquoted, so a size that is not valid JSON makes the whole list unreadable.
    if (!asset.size.empty()) out += ", \"size\": " + asset.size;
    out += ", \"content_type\": \"application/zip\"}";
  }
  return out + "]}";
}

std::string ReleaseListJson(const std::vector<FakeRelease>& releases) {
  std::string out = "[";
  for (std::size_t i = 0; i < releases.size(); ++i) {
    if (i) out += ",\n";
    out += ReleaseJson(releases[i]);
  }
  return out + "]\n";
}

}  // namespace qst::test
