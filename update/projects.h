#pragma once
// The back end of the projects page: the catalogue of the maker's projects with each one's repository information
// and pictures, and the install of the one project that lives in this collection, the second port.
//
// One worker goes once through the catalogue, taking each project's repository information (a cached answer
// younger than a day, else a fresh one) and its card and hero pictures (cached ones whatever their age), all kept
// under ProjectsCacheDir. The interface thread polls what it found every frame and uploads the pictures as
// textures. The second port installs through the updater on a task of its own, one install at a time.
//
// The constructor, Start, Poll, InstallStatusText, StartGorlathInstall and the destructor belong to the interface
// thread; `info` and the textures too. The worker and the install job touch only their own state below.
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/hub_config.h"
#include "core/task.h"
#include "core/textures.h"
#include "update/project_info.h"
#include "update/updater_config.h"

namespace qst::hub {

// A decoded picture waiting for its upload.
struct ProjectImage {
  int project = 0;       // index of the catalogue row
  bool is_hero = false;  // false: the card picture
  int width = 0;
  int height = 0;
  std::vector<unsigned char> pixels;  // RGBA8, width x height x 4
};

// Where repository information is asked for unless the release-server override says otherwise.
inline constexpr const char* kRepositoryInfoHost = "https://api.github.com";

// CacheDir() + "/projects".
std::string ProjectsCacheDir();

// The second port's updater configuration: its repository, its folder, program, file lists and kept paths, and
// the release-server override when one is set.
UpdaterConfig GorlathUpdaterConfig();

// The install job's body: the release check into `check`, then the update into `report`.
std::string GorlathInstallJob(Task& task, const UpdaterConfig& config, UpdateCheckResult* check,
                              UpdateReport* report);

class Projects {
 public:
  using Clock = std::chrono::system_clock;
  using ClockFn = Clock::time_point (*)();

  // `server`: the release service's address (the release-server override) when set, from which both the
  // repository information and the pictures are then fetched; empty: the information from kRepositoryInfoHost
  // and each picture from its own address. Offline (`online` false) nothing is fetched and only the cache is read.
  // Sizes `info` to the catalogue; nothing runs yet.
  Projects(CreateTextureFn create_texture, bool online, std::string server);
  // Stops the worker (a request in flight is cancelled) and joins it, then the install job; frees the textures.
  ~Projects();
  Projects(const Projects&) = delete;
  Projects& operator=(const Projects&) = delete;

  // Starts the worker unless it was started before.
  void Start();
  // The worker's body: once through the catalogue, stopping early when the destructor asks.
  void Run();
  // Every frame: copies what the worker found into `info` and uploads the pictures it decoded.
  void Poll();
  // The record's catalogue rows, as they were when this was made.
  const std::vector<ProjectEntry>& Catalogue() const { return catalogue_; }
  // The last Poll found the worker ended with everything taken, and no install running: nothing shown on the
  // page changes any more until the user acts. Screenshots wait for it.
  bool Settled() const { return settled_; }

  // The ended install job's message, given once (the page shows it as a notice); "" while nothing ended.
  std::string InstallStatusText();
  // Starts the second port's install unless it is running.
  void StartGorlathInstall();
  static std::string GorlathDir();      // BaseDir() + "/games/gorlath"
  static std::string GorlathExePath();  // the second port's program in GorlathDir
  static bool IsGorlathInstalled();     // something exists at GorlathExePath

  CreateTextureFn create_texture = nullptr;
  bool online = true;
  std::vector<ProjectInfo> info;  // one per catalogue row; the interface thread's copy, read by the page
  // How old a cached answer is measured against; tests move it. Set before Start.
  ClockFn clock = [] { return Clock::now(); };

  UpdateCheckResult check;      // the release the install job found; read after the task ended
  UpdateReport report;          // that job's install; read after the task ended
  bool install_failed = false;  // the last ended install failed: its message is an error
  Task install_task;            // the second port's install; its job ends before `check` and `report` go

 private:
  // One row: its information, then its two pictures. False when the worker was asked to stop.
  bool RunRow(int row);
  std::string CachedAnswer(const ProjectEntry& row) const;
  void LoadPicture(int row, bool hero, const char* address);

  std::vector<ProjectEntry> catalogue_;
  std::string server_;
  std::mutex mutex_;                      // guards pending_ and worker_info_
  std::vector<ProjectImage> pending_;     // decoded pictures waiting for Poll
  std::vector<ProjectInfo> worker_info_;  // the worker's copy of the texts
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> worker_ended_{false};
  Task request_;  // never started: its cancel flag stops a request in flight when the worker must stop
  bool settled_ = false;
};

}  // namespace qst::hub
