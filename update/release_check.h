#pragma once
// Asking the release service for a program's releases, choosing the newest suitable one, and the one rule by
// which versions are compared everywhere.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "update/updater_config.h"

namespace qst {

class Task;

// A version text taken apart.
struct ParsedVersion {
  std::vector<std::int64_t> numbers;    // never empty; trailing zeros removed (but one is always kept)
  std::vector<std::string> prerelease;  // lowercased identifiers; empty for a plain release
};

// Starts the launcher's own check on state.task. Does nothing while that task runs or while an update is
// under way or installed.
void StartUpdateCheck(UpdatesState& state, const UpdaterConfig& config, const std::string& channel, bool reoffer);

// The check itself, on a worker thread. Empty on success (a release found or not), else the sentence.
// `out` may be null and is written only on success.
std::string RunUpdateCheck(Task& task, const UpdaterConfig& config, std::string channel, bool reoffer,
                           UpdateCheckResult* out);

// One request for one repository's releases. `reached` tells whether the service answered at all; `untrusted`
// (when given) receives what PickRelease refused.
std::optional<ReleaseInfo> FetchReleases(const UpdaterConfig& config, Task& task, const std::string& repo, bool beta,
                                         bool& reached, std::optional<ReleaseInfo>* untrusted = nullptr);

// The newest release in one answer of the service that carries an asset matching `asset_glob`. A release whose
// asset lists a size no byte count can hold is never chosen; the newest such one goes to `untrusted` (when given).
std::optional<ReleaseInfo> PickRelease(std::string_view body, const std::string& asset_glob,
                                       const std::string& tag_prefix, bool allow_prerelease,
                                       std::optional<ReleaseInfo>* untrusted = nullptr);

// The release to offer, given the two channels' candidates.
std::optional<ReleaseInfo> ChooseRelease(const std::string& channel, bool reoffer, const std::string& current,
                                         const std::optional<ReleaseInfo>& stable,
                                         const std::optional<ReleaseInfo>& beta);

ParsedVersion ParseVersion(std::string_view text);
// -1, 0 or 1: a is older than, equal to, or newer than b.
int CompareVersions(std::string_view a, std::string_view b);
int CompareVersionNumbers(const std::vector<std::int64_t>& a, const std::vector<std::int64_t>& b);

// The asset pattern test: '*' matches any run of bytes (none included), every other byte only itself.
bool GlobMatch(std::string_view pattern, std::string_view text);

}  // namespace qst
