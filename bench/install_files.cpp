// Installing an update file by file with undo, for a tree of 10,000 files of 4 KiB, beside `cp -r` of the same
// tree followed by `sync -f` (a flush of the file system the copy is on, as the install flushes its own). Each
// round times both, in turns whose order alternates, and the ratio is taken round by round; the median and the
// spread of those ratios are printed. Nothing machine-wide runs inside a timed region: the global `sync` that
// empties the write-back before each run is outside it.
//
//   bench_install_files [folder] [rounds]   (default: the system's temporary folder, 7 rounds)
//
// Run it on a real disk: on a tmpfs every flush is free and the ratio says nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "update/install_files.h"
#include "update/manifest.h"
#include "update/sha256.h"

namespace fs = std::filesystem;
using qst::bench::SecondsSince;

namespace {

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 100;
constexpr std::size_t kFileBytes = 4096;

// What earlier steps left unwritten is not charged to the next run.
void Settle() { std::system("sync"); }

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

bool Shell(const std::string& command) {
  if (std::system(command.c_str()) == 0) return true;
  std::fprintf(stderr, "failed: %s\n", command.c_str());
  return false;
}

// Writes a release tree of incompressible files and returns its paths.
std::vector<std::string> WriteRelease(const std::string& root, std::uint32_t seed) {
  std::vector<std::string> paths;
  std::mt19937 random(seed);
  std::string bytes(kFileBytes, '\0');
  for (int d = 0; d < kFolders; ++d) {
    fs::create_directories(root + "/data" + std::to_string(d));
    for (int f = 0; f < kFilesPerFolder; ++f) {
      for (std::size_t i = 0; i < kFileBytes; i += 4) {
        const std::uint32_t value = random();
        for (std::size_t k = 0; k < 4; ++k) bytes[i + k] = static_cast<char>(value >> (8 * k));
      }
      const std::string path = "data" + std::to_string(d) + "/file" + std::to_string(f) + ".bin";
      std::ofstream(root + "/" + path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(kFileBytes));
      paths.push_back(path);
    }
  }
  return paths;
}

// Median and spread (smallest to largest) of one figure over the rounds.
struct Summary {
  double median = 0;
  double low = 0;
  double high = 0;
};
Summary Summarise(const std::vector<double>& values) {
  return {qst::bench::Median(values), qst::bench::Best(values), *std::max_element(values.begin(), values.end())};
}

}  // namespace

int main(int argc, char** argv) {
  const qst::bench::BenchRun run = qst::bench::StartBenchRun(argc, argv, "qst-bench-install-", 7);
  const std::string work = run.folder.string();
  const std::string v1 = work + "/v1";
  const std::string v2 = work + "/v2";
  const std::string copy = work + "/copy";
  const std::string game = work + "/game";
  std::printf("SHA-256 with CPU instructions: %s\n", qst::Sha256UsesCpuInstructions() ? "yes" : "no");
  std::printf("writing two releases of %d files of %zu bytes in %s\n", kFolders * kFilesPerFolder, kFileBytes,
              work.c_str());
  const std::vector<std::string> plan = WriteRelease(v1, 1);
  WriteRelease(v2, 2);

  // The anchor: a plain copy, then the flush of its file system, timed as one. Its removal afterwards is timed
  // too: an install over an older version deletes as many old copies as it writes new ones.
  double cp_only = 0, rm_time = 0;
  auto anchor = [&]() -> double {
    Settle();
    auto start = std::chrono::steady_clock::now();
    if (!Shell("cp -r " + Quoted(v1) + " " + Quoted(copy))) std::exit(1);
    cp_only = SecondsSince(start);
    if (!Shell("sync -f " + Quoted(copy))) std::exit(1);
    const double seconds = SecondsSince(start);
    Settle();
    start = std::chrono::steady_clock::now();
    if (!Shell("rm -r " + Quoted(copy))) std::exit(1);
    rm_time = SecondsSince(start);
    return seconds;
  };
  // The install into an empty folder, and then of the next version over it (every file replaced).
  auto install = [&](const std::string& from) -> double {
    Settle();
    auto start = std::chrono::steady_clock::now();
    qst::InstallResult result = qst::InstallFiles(from, game, plan, nullptr);
    const double seconds = SecondsSince(start);
    if (result.code != qst::kInstalled) {
      std::fprintf(stderr, "install failed: %d %s\n", result.code, result.path.c_str());
      std::exit(1);
    }
    return seconds;
  };
  auto fresh = [&]() -> double {
    fs::remove_all(game);
    fs::create_directories(game);
    return install(v1);
  };

  // One untimed run of each first, so that neither pays for memory the machine hands out for the first time.
  anchor();
  fresh();

  std::vector<double> cp_times, cp_sync_times, rm_times, fresh_times, over_times, fresh_ratios, over_ratios,
      over_rm_ratios, cp_ratios;
  for (int round = 1; round <= run.rounds; ++round) {
    double anchor_time = 0, fresh_time = 0;
    if (round % 2 == 1) {
      anchor_time = anchor();
      fresh_time = fresh();
    } else {
      fresh_time = fresh();
      anchor_time = anchor();
    }
    const double over_time = install(v2);
    std::printf("round %d: cp -r %.3f s, cp -r + sync -f %.3f s, rm -r %.3f s, install into an empty folder %.3f s "
                "(%.2fx), over the old version %.3f s (%.2fx)\n",
                round, cp_only, anchor_time, rm_time, fresh_time, fresh_time / anchor_time, over_time,
                over_time / anchor_time);
    cp_times.push_back(cp_only);
    cp_sync_times.push_back(anchor_time);
    rm_times.push_back(rm_time);
    over_rm_ratios.push_back(over_time / (anchor_time + rm_time));
    fresh_times.push_back(fresh_time);
    over_times.push_back(over_time);
    fresh_ratios.push_back(fresh_time / anchor_time);
    over_ratios.push_back(over_time / anchor_time);
    cp_ratios.push_back(fresh_time / cp_only);
  }

  // What the next version's plan costs (every file of the right size hashed), once, for reference.
  qst::UpdateManifest next;
  for (const std::string& path : plan) {
    next.entries.push_back({path, kFileBytes, qst::Sha256OfFile(v1 + "/" + path)});
  }
  auto start = std::chrono::steady_clock::now();
  const std::size_t planned = qst::PlanInstall(game, next, {}, std::numeric_limits<std::uint64_t>::max()).size();
  const double plan_time = SecondsSince(start);
  fs::remove_all(run.folder);

  auto print = [](const char* name, const std::vector<double>& values, const char* unit) {
    const Summary s = Summarise(values);
    std::printf("  %-50s median %.3f%s, spread %.3f%s to %.3f%s\n", name, s.median, unit, s.low, unit, s.high, unit);
  };
  std::printf("%d files of %zu bytes, %zu rounds:\n", kFolders * kFilesPerFolder, kFileBytes, fresh_times.size());
  print("cp -r", cp_times, " s");
  print("cp -r + sync -f", cp_sync_times, " s");
  print("rm -r", rm_times, " s");
  print("install into an empty folder", fresh_times, " s");
  print("install over the old version", over_times, " s");
  print("into an empty folder / (cp -r + sync -f)", fresh_ratios, "x");
  print("over the old version / (cp -r + sync -f)", over_ratios, "x");
  print("over the old version / (cp -r + sync -f + rm -r)", over_rm_ratios, "x");
  print("into an empty folder / cp -r", cp_ratios, "x");
  std::printf("goal: into an empty folder at most 2x cp -r + sync -f: %s\n",
              Summarise(fresh_ratios).median <= 2.0 ? "met" : "not met");
  std::printf("plan of the next version (%zu files to install, every file hashed): %.3f s\n", planned, plan_time);
  return 0;
}
