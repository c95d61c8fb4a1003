// The two searches of the PC over a tree of 20,000 folders and 200,000 files (on tmpfs by default, so that the
// disk is not what is timed) beside `find` over the same levels, in alternated rounds: the median and the spread
// of the time ratio, and the peak memory after a tree a tenth the size and after the full one (a walk holds one
// open folder per level and the paths it examined, never the tree).
// Usage: bench_pc_search [folder] [rounds]   (the folder defaults to /dev/shm)
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_common.h"
#include "core/hub_config.h"
#include "install/disc_image_search.h"
#include "install/xbox_source_search.h"
#include "platform/known_folders.h"

namespace fs = std::filesystem;
using qst::bench::SecondsSince;

namespace {

constexpr int kTopFolders = 20;
constexpr int kFilesPerFolder = 10;

bool Touch(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool written = bytes.empty() || ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  return ::close(fd) == 0 && written;
}

// `top` folders each holding `below` folders, every folder holding ten files: files on levels 1 and 2, which both
// searches examine. One folder in a hundred also holds a disc image, a cue sheet and a default.xex that name no
// game, so that the file tests open a file now and then as on a real disk.
bool MakeTree(const fs::path& root, int top, int below, long* folders, long* files) {
  std::error_code ec;
  for (int t = 0; t < top; ++t) {
    const fs::path upper = root / ("d" + std::to_string(t));
    for (int b = -1; b < below; ++b) {
      const fs::path folder = b < 0 ? upper : upper / ("s" + std::to_string(b));
      if (!fs::create_directories(folder, ec) && ec) return false;
      ++*folders;
      for (int f = 0; f < kFilesPerFolder; ++f) {
        const bool candidate = b % 100 == 7 && f < 3;
        const char* names[] = {"image.iso", "sheet.cue", "default.xex"};
        const std::string name = candidate ? names[f] : "file" + std::to_string(f) + (f % 2 ? ".bin" : ".txt");
        if (!Touch((folder / name).string(), candidate ? std::string(2048, '\0') : std::string())) return false;
        ++*files;
      }
    }
  }
  return true;
}

// One search from its start to its end, timed.
template <typename Search>
double TimeSearch() {
  Search search;
  const auto start = std::chrono::steady_clock::now();
  search.StartOnce();
  while (!search.done.load()) std::this_thread::sleep_for(std::chrono::microseconds(100));
  const double seconds = SecondsSince(start);
  if (!search.results.empty()) std::fprintf(stderr, "the search found copies in a tree that holds none\n");
  return seconds;
}

double TimeFind(const fs::path& root, int max_depth) {
  const std::string command =
      "find '" + root.string() + "' -mindepth 1 -maxdepth " + std::to_string(max_depth) + " > /dev/null";
  const auto start = std::chrono::steady_clock::now();
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "find failed\n");
  return SecondsSince(start);
}

struct Side {
  const char* name;
  int find_depth;  // the search's depth limit: find's -maxdepth counts the root's own entries as 1
  double (*search)();
  std::vector<double> ours, finds, ratios;
};

void Report(const Side& side) {
  std::vector<double> ratios = side.ratios;
  std::sort(ratios.begin(), ratios.end());
  std::printf("%s: median %.3f s against find -maxdepth %d %.3f s; ratio median %.2f, spread %.2f..%.2f "
              "(goal: at most 2.00)\n",
              side.name, qst::bench::Median(side.ours), side.find_depth, qst::bench::Median(side.finds),
              qst::bench::Median(ratios), ratios.front(), ratios.back());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  char shm[] = "/dev/shm";
  if (argc < 2) args.push_back(shm);
  const qst::bench::BenchRun run =
      qst::bench::StartBenchRun(static_cast<int>(args.size()), args.data(), "qst-bench-search-", 7);
  // The shipped record (its PlayStation game reads cue sheets); no known folders (a home without them), and the
  // tree as the only drive.
  qst::hub::GetHubConfig() = qst::hub::MakeHubConfig();
  const fs::path home = run.folder / "home";
  fs::create_directories(home);
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);

  Side sides[] = {{"DiscImageSearch", qst::hub::kDiscSearchDepth, &TimeSearch<qst::hub::DiscImageSearch>, {}, {}, {}},
                  {"XboxSourceSearch", qst::hub::kXboxSearchDepth, &TimeSearch<qst::hub::XboxSourceSearch>, {}, {}, {}}};

  // A tree a tenth the size first, for the memory a walk takes when the tree is small.
  long folders = 0;
  long files = 0;
  const fs::path small = run.folder / "small";
  if (!MakeTree(small, kTopFolders, 99, &folders, &files)) {
    std::fprintf(stderr, "cannot make the tree in %s\n", run.folder.c_str());
    fs::remove_all(run.folder);
    return 1;
  }
  ::setenv(qst::plat::kFixedDrivesVariable, small.c_str(), 1);
  for (Side& side : sides) side.search();
  const long small_peak = qst::bench::PeakKiB();
  std::printf("small tree: %ld folders, %ld files; peak memory after both searches %ld KiB\n", folders, files,
              small_peak);

  folders = 0;
  files = 0;
  const fs::path tree = run.folder / "tree";
  std::printf("making the tree in %s\n", tree.c_str());
  if (!MakeTree(tree, kTopFolders, 999, &folders, &files)) {
    std::fprintf(stderr, "cannot make the tree in %s\n", run.folder.c_str());
    fs::remove_all(run.folder);
    return 1;
  }
  std::printf("tree: %ld folders, %ld files\n", folders, files);
  ::setenv(qst::plat::kFixedDrivesVariable, tree.c_str(), 1);

  // One untimed walk each first, so that neither pays for filling the kernel's caches.
  for (Side& side : sides) {
    side.search();
    TimeFind(tree, side.find_depth);
  }
  for (int round = 1; round <= run.rounds; ++round) {
    for (Side& side : sides) {
      // Alternated, and which goes first alternates too.
      double ours = 0;
      double find = 0;
      if (round % 2) {
        find = TimeFind(tree, side.find_depth);
        ours = side.search();
      } else {
        ours = side.search();
        find = TimeFind(tree, side.find_depth);
      }
      side.ours.push_back(ours);
      side.finds.push_back(find);
      side.ratios.push_back(ours / find);
      std::printf("round %d: %s %.3f s, find %.3f s, ratio %.2f\n", round, side.name, ours, find, ours / find);
    }
  }
  const long peak = qst::bench::PeakKiB();
  for (const Side& side : sides) Report(side);
  std::printf("peak memory: %ld KiB after the small tree, %ld KiB after the full one (%+ld KiB for ten times the "
              "tree)\n",
              small_peak, peak, peak - small_peak);
  fs::remove_all(run.folder);
  return 0;
}
