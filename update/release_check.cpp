#include "update/release_check.h"

#include <utility>

#include "core/decimal_number.h"
#include "core/task.h"
#include "update/ascii_case.h"
#include "update/download.h"
#include "update/json.h"
#include "update/update_sentences.h"

namespace qst {
namespace {

using sentences::kCancelled;
constexpr const char* kUnreachable = sentences::kCheckUnreachable;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// An asset's listed size: a positive number, its fraction cut off; anything else (missing, 0, negative, a string)
// lists no size, so only the checksum list vouches for the download. False for a positive number no 64-bit byte
// count can hold (infinity included): that listing cannot be trusted at all.
bool ReadAssetSize(const JsonValue& asset, std::uint64_t& size) {
  size = 0;
  const JsonValue* member = asset.FindMember("size");
  if (!member || member->type != JsonValue::Type::Number || !(member->number > 0)) return true;
  // 2^64 is exactly representable; anything at or above it does not fit.
  constexpr double kTwoTo64 = 18446744073709551616.0;
  if (member->number >= kTwoTo64) return false;
  size = static_cast<std::uint64_t>(member->number);
  return true;
}

bool OnlyWhiteSpaceFrom(std::string_view text, std::uint64_t pos) {
  for (; pos < text.size(); ++pos) {
    char c = text[pos];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
  }
  return true;
}

// What one candidate of a release list turned out to be.
enum class Candidate { kSkipped, kSuitable, kUntrusted };

// Reads one candidate into `release`: skipped, suitable, or suitable but for an asset size that cannot be
// trusted.
Candidate ReadRelease(const JsonValue& candidate, const std::string& asset_glob, const std::string& tag_prefix,
                      bool allow_prerelease, ReleaseInfo& release) {
  if (candidate.type != JsonValue::Type::Object) return Candidate::kSkipped;
  if (candidate.IsMemberTrue("draft")) return Candidate::kSkipped;

  std::string version = candidate.StringMember("tag_name");
  if (!tag_prefix.empty() && version.compare(0, tag_prefix.size(), tag_prefix) == 0) {
    version.erase(0, tag_prefix.size());
  }
  if (version.empty() || !IsDigit(version[0])) return Candidate::kSkipped;
  if (!allow_prerelease) {
    if (candidate.IsMemberTrue("prerelease")) return Candidate::kSkipped;
    if (!ParseVersion(version).prerelease.empty()) return Candidate::kSkipped;
  }

  release = ReleaseInfo{};
  release.version = version;
  release.page_url = candidate.StringMember("html_url");
  bool chosen = false;
  bool trusted = true;
  const JsonValue* assets = candidate.FindMember("assets");
  if (assets && assets->type == JsonValue::Type::Array) {
    for (const JsonValue& asset : assets->array) {
      std::string name = asset.StringMember("name");
      if (!chosen && !asset_glob.empty() && GlobMatch(asset_glob, name)) {
        chosen = true;
        release.asset_name = name;
        release.download_url = asset.StringMember("browser_download_url");
        trusted = ReadAssetSize(asset, release.size);
      }
      if (name == "SHA256SUMS.txt") release.sha256sums_url = asset.StringMember("browser_download_url");
    }
  }
  if (!chosen) return Candidate::kSkipped;
  return trusted ? Candidate::kSuitable : Candidate::kUntrusted;
}

// Keeps the newer of the two; equal versions keep the one listed first.
void KeepNewest(std::optional<ReleaseInfo>& best, ReleaseInfo&& release) {
  if (!best || CompareVersions(release.version, best->version) == 1) best = std::move(release);
}

}  // namespace

void StartUpdateCheck(UpdatesState& state, const UpdaterConfig& config, const std::string& channel, bool reoffer) {
  if (state.task.state.load() == Task::kRunning || state.updating || state.installed) return;
  state.checking = true;
  state.check = UpdateCheckResult{};
  state.message.clear();
  // The job works on its own copies, so later changes to the caller's records never reach it.
  UpdateCheckResult* out = &state.check;
  state.task.Start("Checking for updates", [config, channel, reoffer, out](Task& task) {
    return RunUpdateCheck(task, config, channel, reoffer, out);
  });
}

std::string RunUpdateCheck(Task& task, const UpdaterConfig& config, std::string channel, bool reoffer,
                           UpdateCheckResult* out) {
  task.SetStatus("Checking for updates");
  channel = (channel == "beta" && !config.beta_repo.empty()) ? "beta" : "stable";
  const bool beta_channel = channel == "beta";

  bool reached_stable = false;
  std::optional<ReleaseInfo> untrusted_stable;
  std::optional<ReleaseInfo> stable =
      FetchReleases(config, task, config.repo, false, reached_stable, &untrusted_stable);
  if (task.cancel.load()) return kCancelled;

  bool reached_beta = false;
  std::optional<ReleaseInfo> beta;
  std::optional<ReleaseInfo> untrusted_beta;
  if (beta_channel) {
    beta = FetchReleases(config, task, config.beta_repo, true, reached_beta, &untrusted_beta);
    if (task.cancel.load()) return kCancelled;
  }
  if (!reached_stable && !reached_beta) return kUnreachable;

  const std::string& current = config.current_version;
  std::optional<ReleaseInfo> chosen = ChooseRelease(channel, reoffer, current, stable, beta);
  config.Log(channel + ": stable " + (stable ? stable->version : "none") + ", beta " +
             (beta ? beta->version : (beta_channel ? "none" : "not asked")) + ", this is " + current);
  // A release that would have been offered but for a listing that cannot be trusted: "you have the newest"
  // would not be true.
  std::optional<ReleaseInfo> refused;
  if (!chosen) refused = ChooseRelease(channel, reoffer, current, untrusted_stable, untrusted_beta);

  std::string message;
  if (chosen && reoffer) {
    message = "Version " + chosen->version + " is the newest on the " + channel + " channel.";
  } else if (chosen) {
    message = "Version " + chosen->version + " is out. You have version " + current + ".";
  } else if (refused) {
    message = "Version " + refused->version + " is out, but its download is listed with a size that cannot be " +
              "trusted, so it is not offered. You have version " + current + ".";
  } else if (beta_channel && reoffer) {
    message = "There is no beta right now, so you stay on version " + current +
              ". The next beta is offered as soon as it is out.";
  } else {
    message = "You have the newest version (" + current + ").";
  }
  if (out) {
    out->release = std::move(chosen);
    out->message = std::move(message);
  }
  return "";
}

std::optional<ReleaseInfo> FetchReleases(const UpdaterConfig& config, Task& task, const std::string& repo, bool beta,
                                         bool& reached, std::optional<ReleaseInfo>* untrusted) {
  if (untrusted) untrusted->reset();
  // One page of 20: releases beyond it are never looked at.
  std::string address = config.api_base + "/repos/" + repo + "/releases?per_page=20";
  std::string body;
  std::string error = FetchUrl(config, address, body, &task);
  reached = error.empty();
  if (!reached) {
    config.Log(repo + ": " + error);
    return std::nullopt;
  }
  // An answer that does not parse still came from the service: it was reached, and offers nothing.
  std::optional<ReleaseInfo> refused;
  std::optional<ReleaseInfo> release = PickRelease(body, config.asset_glob, config.tag_prefix, beta, &refused);
  const char* channel = beta ? "beta" : "stable";
  if (release) release->channel = channel;
  if (refused) {
    config.Log(repo + ": version " + refused->version + " lists a size for " + refused->asset_name +
               " that cannot be trusted");
    refused->channel = channel;
    if (untrusted) *untrusted = std::move(refused);
  }
  return release;
}

std::optional<ReleaseInfo> PickRelease(std::string_view body, const std::string& asset_glob,
                                       const std::string& tag_prefix, bool allow_prerelease,
                                       std::optional<ReleaseInfo>* untrusted) {
  if (untrusted) untrusted->reset();
  JsonParser parser{body.data(), body.size(), 0};
  JsonValue value;
  if (!ParseJsonValue(parser, value, 0) || !OnlyWhiteSpaceFrom(body, parser.pos)) return std::nullopt;

  // A list of releases, or the answer for a single release.
  std::vector<const JsonValue*> candidates;
  if (value.type == JsonValue::Type::Array) {
    for (const JsonValue& element : value.array) candidates.push_back(&element);
  } else if (value.type == JsonValue::Type::Object) {
    candidates.push_back(&value);
  }

  std::optional<ReleaseInfo> best;
  std::optional<ReleaseInfo> refused;
  for (const JsonValue* candidate : candidates) {
    ReleaseInfo release;
    switch (ReadRelease(*candidate, asset_glob, tag_prefix, allow_prerelease, release)) {
      case Candidate::kSuitable: KeepNewest(best, std::move(release)); break;
      case Candidate::kUntrusted: KeepNewest(refused, std::move(release)); break;
      case Candidate::kSkipped: break;
    }
  }
  if (untrusted) *untrusted = std::move(refused);
  return best;
}

std::optional<ReleaseInfo> ChooseRelease(const std::string& channel, bool reoffer, const std::string& current,
                                         const std::optional<ReleaseInfo>& stable,
                                         const std::optional<ReleaseInfo>& beta) {
  auto offered = [&](const std::optional<ReleaseInfo>& candidate) {
    if (!candidate) return false;
    int order = CompareVersions(candidate->version, current);
    return reoffer ? order != 0 : order == 1;
  };
  if (channel == "beta") {
    if (reoffer) return offered(beta) ? beta : std::nullopt;
    std::optional<ReleaseInfo> pick = offered(beta) ? beta : std::nullopt;
    // The newer of the two wins; an equal version stays with the beta release.
    if (offered(stable) && (!pick || CompareVersions(stable->version, pick->version) == 1)) pick = stable;
    return pick;
  }
  return offered(stable) ? stable : std::nullopt;
}

ParsedVersion ParseVersion(std::string_view text) {
  ParsedVersion parsed;
  if (!text.empty() && (text[0] == 'v' || text[0] == 'V')) text.remove_prefix(1);
  text = text.substr(0, text.find('+'));  // build information is ignored
  std::size_t dash = text.find('-');
  std::string_view numeric = text.substr(0, dash);

  for (std::size_t start = 0;;) {
    std::size_t dot = numeric.find('.', start);
    const std::size_t length = dot == std::string_view::npos ? dot : dot - start;
    parsed.numbers.push_back(ReadDecimalNumber(numeric.substr(start, length)));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  while (parsed.numbers.size() > 1 && parsed.numbers.back() == 0) parsed.numbers.pop_back();

  if (dash == std::string_view::npos) return parsed;
  std::string current;
  auto finish = [&] {
    if (!current.empty()) parsed.prerelease.push_back(std::move(current));
    current.clear();
  };
  for (char c : text.substr(dash + 1)) {
    if (!IsDigit(c) && !IsLetter(c)) {
      finish();
      continue;
    }
    // A change between digits and letters starts a new identifier: "rc10" is rc, 10.
    if (!current.empty() && IsDigit(current.back()) != IsDigit(c)) finish();
    current += LowerAsciiChar(c);
  }
  finish();
  if (parsed.prerelease.empty()) parsed.prerelease.push_back("0");
  return parsed;
}

int CompareVersionNumbers(const std::vector<std::int64_t>& a, const std::vector<std::int64_t>& b) {
  std::size_t count = a.size() > b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < count; ++i) {
    std::int64_t x = i < a.size() ? a[i] : 0;
    std::int64_t y = i < b.size() ? b[i] : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

int CompareVersions(std::string_view a, std::string_view b) {
  ParsedVersion x = ParseVersion(a);
  ParsedVersion y = ParseVersion(b);
  if (int order = CompareVersionNumbers(x.numbers, y.numbers); order != 0) return order;

  // A plain release is newer than any pre-release of the same numbers.
  if (x.prerelease.empty() != y.prerelease.empty()) return x.prerelease.empty() ? 1 : -1;
  for (std::size_t i = 0;; ++i) {
    bool x_done = i >= x.prerelease.size();
    bool y_done = i >= y.prerelease.size();
    if (x_done || y_done) return x_done == y_done ? 0 : (x_done ? -1 : 1);
    const std::string& p = x.prerelease[i];
    const std::string& q = y.prerelease[i];
    bool p_numeric = IsDigit(p[0]);
    bool q_numeric = IsDigit(q[0]);
    if (p_numeric && q_numeric) {
      std::int64_t m = ReadDecimalNumber(p);
      std::int64_t n = ReadDecimalNumber(q);
      if (m != n) return m < n ? -1 : 1;
    } else if (p_numeric != q_numeric) {
      return p_numeric ? -1 : 1;
    } else if (int order = p.compare(q); order != 0) {
      return order < 0 ? -1 : 1;
    }
  }
}

bool GlobMatch(std::string_view pattern, std::string_view text) {
  std::size_t p = 0;
  std::size_t t = 0;
  std::size_t star = std::string_view::npos;  // the last '*' seen
  std::size_t star_text = 0;                  // where the text stood when it was seen
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_text = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      // Let the last '*' swallow one more byte and try again from there.
      p = star + 1;
      t = ++star_text;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace qst
