#pragma once
// What one update check or update needs to know about the program it serves, and what it leaves behind.
// The updater serves the launcher itself, each game's port and the second port with the same functions;
// everything that differs between them travels in UpdaterConfig.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/task.h"
#include "platform/platform_names.h"

namespace qst {

// The release service's address when not empty: from the record's variable, then `--release-server`. Every
// builder of an UpdaterConfig uses it as the API base. Written on the main thread before any other thread
// starts, only read afterwards.
extern std::string ReleaseServerOverride;

struct UpdaterConfig {
  // Replaces HttpGet for every request of the updater, with its contract: (address, body out, task) -> error.
  using FetchHook = std::function<std::string(const std::string& url, std::string& body, Task* task)>;
  // Replaces UnpackZip: (archive path, folder path) -> error, empty on success.
  using UnpackHook = std::function<std::string(const std::string& archive, const std::string& folder)>;
  using LogHook = std::function<void(const std::string& line)>;

  std::string repo;                            // "owner/name": the stable channel's releases
  std::string beta_repo;                       // empty: a beta request is served as stable
  std::string current_version;                 // the version installed now
  // '*' matches any run of bytes; nothing else is a wildcard. By default any archive of this platform.
  std::string asset_glob = plat::AnyReleaseAssetGlob();
  std::string game_folder;                     // UTF-8; every install path is relative to it
  std::string program_file;                    // the program's file name inside an update; may be empty
  std::string manifest_name = "update-files.txt";
  std::string retired_name = "update-retired.txt";
  std::vector<std::string> protected_paths;    // never installed over or retired; relative or absolute
  std::string temp_dir;                        // staging folder; empty: one in the user's own temporary folder
  std::string state_file;                      // only added to the protected paths
  std::string tag_prefix = "v";
  std::string api_base = "https://api.github.com";  // no trailing slash
  FetchHook fetch;
  UnpackHook unpack;
  LogHook log;

  // Hands "update: " + text to the log hook; does nothing without one.
  void Log(const std::string& text) const;
};

// The release a check chose.
struct ReleaseInfo {
  std::string version;         // the tag without its prefix; always begins with a decimal digit
  std::string channel;         // "stable" or "beta"
  std::string page_url;        // the release's web page; may be empty
  std::string download_url;    // the chosen asset's address
  std::string asset_name;      // the chosen asset's file name; never empty
  std::uint64_t size = 0;      // the asset's listed size in bytes; 0 when the release lists none
  std::string sha256sums_url;  // the release's "SHA256SUMS.txt"; empty when it has none
};

struct UpdateCheckResult {
  std::optional<ReleaseInfo> release;  // absent when there is nothing newer
  std::string message;                 // the sentence for the user; empty until a check succeeds
};

struct UpdateReport {
  bool installed = false;
  std::int32_t files_installed = 0;  // the manifest included
  std::int32_t files_retired = 0;
  std::string message;               // "Version ... is installed. Restart to use it." after success
};

// The launcher's own self-update: its last check, its last update and the one task that runs them in turn.
// The flags and `message` belong to the interface thread; `check` and `report` are written by the job and
// read only after the task has finished.
struct UpdatesState {
  UpdateCheckResult check;
  UpdateReport report;
  std::string message;
  bool checking = false;
  bool updating = false;
  bool installed = false;
  Task task;

  // True when no job runs, no update is under way or installed, and the last check found a release.
  bool CanUpdate() const;
};

}  // namespace qst
