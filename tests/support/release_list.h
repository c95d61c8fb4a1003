#pragma once
// Release lists in the form the release service answers them (a JSON array of releases with draft,
// prerelease, tag_name, html_url and assets with name, browser_download_url and size).
#include <string>
#include <string_view>
#include <vector>

namespace qst::test {

struct FakeAsset {
  std::string name;
  std::string url;
  std::string size;  // the JSON text of "size" as it is ("123", "1e400", "\"9\""); "" leaves the member out
};

struct FakeRelease {
  std::string tag;
  bool draft = false;
  bool prerelease = false;
  std::string html_url;
  std::vector<FakeAsset> assets;
};

// `text` as a JSON string literal.
std::string JsonQuote(std::string_view text);
// One release object.
std::string ReleaseJson(const FakeRelease& release);
// The list the service answers for a repository's releases.
std::string ReleaseListJson(const std::vector<FakeRelease>& releases);

}  // namespace qst::test
