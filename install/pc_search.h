#pragma once
// What the two background searches of the PC (install/disc_image_search.h, install/xbox_source_search.h) share:
// their roots (the user's known folders, then the fixed drives), the walk of those roots to a depth limit past the
// folders no copy of a game lives in, and the worker that runs one search at a time and publishes what it found.
//
// Threads: the interface thread calls StartOnce, Restart and Stop, reads `scanning` and `done` and copies
// `results` under `mutex`; the search thread only runs the search's body, which works on a list of its own and
// takes the mutex only to publish it. Nothing is reported to the user from a search.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/hub_config.h"
#include "platform/known_folders.h"

namespace qst::hub {

// A folder the walk starts from and how many levels it looks at: the root's own entries are level 0, and files
// are examined up to level depth_limit - 1.
struct SearchRoot {
  std::string folder;  // UTF-8, '/' separators
  int depth_limit = 0;
};

// Everything one run works from, taken on the thread that starts it, so that the run reads no shared state.
struct SearchRun {
  std::vector<SearchRoot> roots;
  std::vector<GameInfo> games;         // the catalogue as it was at the start
  std::string games_folder;            // BaseDir() + "/games/": the launcher's own installs, never offered
  std::unordered_set<std::string> mount_points;  // other file systems, which a walk does not cross into
};

// The known folders that exist, in the order given, then every fixed drive (plat::FixedDriveRoots, which a test
// points at folders of its own), each with the depth limit; with the catalogue, the games folder and the mount
// table.
SearchRun PlanSearchRun(const std::vector<plat::KnownFolder>& known_folders, int depth_limit);

// True for a folder no walk enters: its last component, ASCII-lowercased, is empty, begins with '$' or '.', or is
// a system or tool folder ("windows", "program files", "program files (x86)", "programdata", "appdata",
// "system volume information", "recovery", "node_modules").
bool IsSkippedFolder(const std::filesystem::path& folder);

// The file name's extension as LowerExtension gives it (install/psx_disc_text.h), except that a name whose only
// '.' is its first character (a hidden file's) has none.
std::string SearchExtension(const std::string& file_name);

// The file's size, or all ones when it cannot be read.
std::uint64_t FileSizeOrAllOnes(const std::string& path);

// True when the UTF-8 path lies below the run's games folder (exact bytes).
bool IsInGamesFolder(const SearchRun& run, const std::string& path);

// Walks the run's roots one after the other, each folder's contents right after the folder, stopping once
// `cancel` is set (tested before each root and each entry). Folders are entered while their level is below the
// depth limit less one, unless they are skipped by name, are links, or are another file system's mount point;
// unreadable folders are passed over, and an error while moving on ends that root. `file` gets every other entry
// that is a regular file after following links (never a FIFO, device or socket). `on_entry`, when set, is called
// before each entry (a test's seam).
void WalkSearchRoots(const SearchRun& run, const std::atomic<bool>& cancel, const std::function<void()>& on_entry,
                     const std::function<void(const std::filesystem::path& file)>& file);

// One search of the PC and its published results. `Run` is the search's body: it walks the run's roots, appends
// to `found` and calls Publish after each file it examined; the worker publishes the list once more at the end,
// also after a cancel or a failure inside the body.
template <typename Result>
class PcSearch {
 public:
  using Body = void (*)(PcSearch& search, const SearchRun& run, std::vector<Result>& found);

  PcSearch(std::vector<plat::KnownFolder> known_folders, int depth_limit, Body body)
      : known_folders_(std::move(known_folders)), depth_limit_(depth_limit), body_(body) {}
  ~PcSearch() { Stop(); }
  PcSearch(const PcSearch&) = delete;
  PcSearch& operator=(const PcSearch&) = delete;

  // Starts a search unless one is running or one has finished (or the search was stopped).
  void StartOnce() {
    if (scanning.load() || done.load() || cancel.load()) return;
    if (thread.joinable()) thread.join();  // the thread of the run before, which has ended
    scanning.store(true);
    try {
      thread = std::thread([this] { Work(); });
    } catch (...) {
      // No thread to be had: the search ends having found nothing, and "Search again" may try once more.
      done.store(true);
      scanning.store(false);
    }
  }

  // Runs the search again once it has finished; the results found before stay until the new run publishes.
  void Restart() {
    if (scanning.load()) return;
    done.store(false);
    StartOnce();
  }

  // Asks the search to stop at its next root or entry and waits for it. A stopped search starts no more.
  void Stop() {
    cancel.store(true);
    if (thread.joinable()) thread.join();
  }

  // The search thread's list replaces the published one.
  void Publish(const std::vector<Result>& found) {
    std::lock_guard<std::mutex> lock(mutex);
    results = found;
  }

  std::thread thread;
  std::atomic<bool> scanning{false};  // a search runs: set by the starter, cleared by the thread at its end
  std::atomic<bool> cancel{false};    // set by Stop; the thread stops at its next root or entry
  std::atomic<bool> done{false};      // a search has ended; cleared by Restart
  mutable std::mutex mutex;           // guards `results`
  std::vector<Result> results;        // in the order found
  // Tests only: called on the search thread before each entry is looked at. Set before a search starts.
  std::function<void()> on_entry;

 private:
  // The thread's body. The roots are read here, not by the starter: a known folder on a slow disk must not hold
  // up the interface thread. Nothing thrown leaves the thread.
  void Work() {
    std::vector<Result> found;
    try {
      const SearchRun run = PlanSearchRun(known_folders_, depth_limit_);
      body_(*this, run, found);
    } catch (...) {
      // Out of memory, or any other failure: what was found so far is what this run found.
    }
    std::lock_guard<std::mutex> lock(mutex);
    results.swap(found);
    // `done` before `scanning`, so that no moment shows neither and lets StartOnce begin a second run.
    done.store(true);
    scanning.store(false);
  }

  std::vector<plat::KnownFolder> known_folders_;
  int depth_limit_ = 0;
  Body body_ = nullptr;
};

}  // namespace qst::hub
