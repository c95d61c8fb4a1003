// The release list through PickRelease, on any answer: what it picks is a release it may offer, letting
// pre-releases in never picks an older one, the pick over a list is the newest of the picks over its releases one
// by one (the first of equals), and the version order it picks by is a total order.
#include <optional>

#include "fuzz/fuzz_target.h"
#include "support/json_text.h"
#include "support/release_list.h"
#include "update/json.h"
#include "update/release_check.h"

namespace qst::fuzz {
namespace {

const std::string kGlob = "*-linux-x64.zip";
const std::string kPrefix = "v";
// Each candidate is picked again alone; beyond these the property costs more than it finds.
constexpr std::size_t kMaxCandidates = 64;
constexpr std::size_t kMaxOrderedTags = 8;

bool SameRelease(const ReleaseInfo& a, const ReleaseInfo& b) {
  return a.version == b.version && a.page_url == b.page_url && a.download_url == b.download_url &&
         a.asset_name == b.asset_name && a.size == b.size && a.sha256sums_url == b.sha256sums_url;
}

void CheckOffered(const std::optional<ReleaseInfo>& release, bool allow_prerelease) {
  if (!release) return;
  QST_FUZZ_CHECK(!release->version.empty() && release->version[0] >= '0' && release->version[0] <= '9');
  QST_FUZZ_CHECK(!release->asset_name.empty() && GlobMatch(kGlob, release->asset_name));
  if (!allow_prerelease) QST_FUZZ_CHECK(ParseVersion(release->version).prerelease.empty());
}

// The whole answer as PickRelease reads it: one value and nothing but white space after it.
bool ParseAnswer(std::string_view body, JsonValue& value) {
  JsonParser parser{body.data(), body.size(), 0};
  if (!ParseJsonValue(parser, value, 0)) return false;
  for (std::uint64_t i = parser.pos; i < body.size(); ++i) {
    if (body[i] != ' ' && body[i] != '\t' && body[i] != '\n' && body[i] != '\r') return false;
  }
  return true;
}

void CheckVersionOrder(const std::vector<std::string>& versions) {
  for (const std::string& a : versions) {
    QST_FUZZ_CHECK(CompareVersions(a, a) == 0);
    for (const std::string& b : versions) {
      const int ab = CompareVersions(a, b);
      QST_FUZZ_CHECK(ab == -CompareVersions(b, a));
      for (const std::string& c : versions) {
        if (ab <= 0 && CompareVersions(b, c) <= 0) QST_FUZZ_CHECK(CompareVersions(a, c) <= 0);
      }
    }
  }
}

}  // namespace

std::vector<std::string> Seeds() {
  using test::FakeAsset;
  using test::FakeRelease;
  const FakeAsset zip{"Port-1.2.0-linux-x64.zip", "https://example.invalid/1.2.0.zip", "4096"};
  const FakeAsset windows{"Port-1.2.0-windows-x64.zip", "https://example.invalid/w.zip", "4096"};
  const FakeAsset sums{"SHA256SUMS.txt", "https://example.invalid/SHA256SUMS.txt", "300"};
  return {
      test::ReleaseListJson({
          {"v1.2.0", false, false, "https://example.invalid/v1.2.0", {windows, zip, sums}},
          {"v1.10.0-rc2", false, true, "", {{"Port-1.10.0-rc2-linux-x64.zip", "https://example.invalid/rc", "10"}}},
          {"v2.0.0", true, false, "", {zip}},
          {"v1.2", false, false, "", {{"Port-linux-x64.zip", "https://example.invalid/same", ""}}},
          {"release-3", false, false, "", {zip}},
      }),
      test::ReleaseListJson({
          {"v3.0.0+build.7", false, false, "", {{"P-linux-x64.zip", "u", "1e400"}}},
          {"v2.9.9", false, false, "", {{"P-linux-x64.zip", "u", "-1"}}},
          {"v2.9.8", false, false, "", {{"P-linux-x64.zip", "u", "\"9\""}}},
          {"v2.9.7", false, false, "", {{"P-linux-x64.zip", "u", "18446744073709551615"}}},
      }),
      test::ReleaseJson({"v0.9.1-beta.3", false, true, "https://example.invalid/b", {zip, sums}}),
  };
}

void CheckInput(std::string_view input) {
  const std::optional<ReleaseInfo> stable = PickRelease(input, kGlob, kPrefix, false);
  const std::optional<ReleaseInfo> any = PickRelease(input, kGlob, kPrefix, true);
  CheckOffered(stable, false);
  CheckOffered(any, true);
  // Letting pre-releases in adds candidates: never fewer, never an older pick.
  if (stable) QST_FUZZ_CHECK(any && CompareVersions(any->version, stable->version) >= 0);

  JsonValue answer;
  if (!ParseAnswer(input, answer)) {
    QST_FUZZ_CHECK(!any);
    return;
  }
  std::vector<const JsonValue*> candidates;
  if (answer.type == JsonValue::Type::Array) {
    for (const JsonValue& element : answer.array) candidates.push_back(&element);
  } else {
    candidates.push_back(&answer);
  }
  if (candidates.size() > kMaxCandidates) return;

  for (bool allow_prerelease : {false, true}) {
    // Each release alone, written back as an answer of its own; the newest wins, the first of equal versions.
    std::optional<ReleaseInfo> newest;
    for (const JsonValue* candidate : candidates) {
      if (candidate->type != JsonValue::Type::Object) continue;
      std::optional<ReleaseInfo> alone = PickRelease(test::JsonText(*candidate), kGlob, kPrefix, allow_prerelease);
      if (alone && (!newest || CompareVersions(alone->version, newest->version) > 0)) newest = alone;
    }
    const std::optional<ReleaseInfo>& picked = allow_prerelease ? any : stable;
    QST_FUZZ_CHECK(picked.has_value() == newest.has_value());
    if (picked) QST_FUZZ_CHECK(SameRelease(*picked, *newest));
  }

  std::vector<std::string> tags;
  for (const JsonValue* candidate : candidates) {
    if (tags.size() < kMaxOrderedTags) tags.push_back(candidate->StringMember("tag_name"));
  }
  CheckVersionOrder(tags);
}

}  // namespace qst::fuzz
