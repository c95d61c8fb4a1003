// CopyFileWithProgress of a 1 GiB file beside `cp` of the same file, run in turns, printing the speed ratio.
// `cp` leaves its copy in memory to be written later; the launcher's copy is on the disk before it is moved
// into place, so the same ratio is also printed against `cp` followed by `sync` of the copy.
// Usage: bench_copy_file [folder] [rounds]   (the folder defaults to the system's temporary folder)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/file_helpers.h"
#include "app/task.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kFileBytes = 1ull << 30;

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Incompressible bytes, so that no layer can shortcut the copy.
bool MakeSource(const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::vector<std::uint64_t> block((8u << 20) / sizeof(std::uint64_t));
  std::uint64_t x = 0x9E3779B97F4A7C15ull;
  for (std::uint64_t written = 0; written < kFileBytes && out; written += block.size() * sizeof(block[0])) {
    for (auto& word : block) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      word = x;
    }
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
  }
  return static_cast<bool>(out);
}

// Each run starts with nothing waiting to be written, so neither pays for the other's leftovers.
void Settle() { std::system("sync"); }

double Best(std::vector<double> v) { return *std::min_element(v.begin(), v.end()); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

}  // namespace

int main(int argc, char** argv) {
  fs::path base = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
  int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  if (rounds < 1) rounds = 1;
  fs::path folder = base / ("qst-bench-copy-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  fs::create_directories(folder);
  const std::string source = (folder / "source.bin").string();
  const std::string ours = (folder / "ours.bin").string();
  const std::string theirs = (folder / "cp.bin").string();

  std::printf("making a %llu MiB source in %s\n", static_cast<unsigned long long>(kFileBytes >> 20), folder.c_str());
  if (!MakeSource(source)) {
    std::fprintf(stderr, "cannot write the source file\n");
    fs::remove_all(folder);
    return 1;
  }
  // Warm the cache once so that both sides read the source from memory alike.
  std::system(("cat " + Quoted(source) + " > /dev/null").c_str());

  // One untimed copy each first: on some machines (virtual ones that hand unused memory back to their host)
  // the first use of fresh memory costs far more than the copy itself, and whichever ran first would pay it.
  {
    qst::Task warm;
    std::system(("cp " + Quoted(source) + " " + Quoted(theirs)).c_str());
    qst::CopyFileWithProgress(warm, source, ours);
  }

  std::vector<double> cp_times, cp_sync_times, our_times;
  for (int round = 1; round <= rounds; ++round) {
    fs::remove(theirs);
    Settle();
    auto t0 = std::chrono::steady_clock::now();
    int status = std::system(("cp " + Quoted(source) + " " + Quoted(theirs)).c_str());
    double cp_time = Seconds(std::chrono::steady_clock::now() - t0);

    // The same with the copy's data flushed to the disk, as the launcher's write-through move does.
    fs::remove(theirs);
    Settle();
    t0 = std::chrono::steady_clock::now();
    status |= std::system(("cp " + Quoted(source) + " " + Quoted(theirs) + " && sync " + Quoted(theirs)).c_str());
    double cp_sync_time = Seconds(std::chrono::steady_clock::now() - t0);
    if (status != 0) {
      std::fprintf(stderr, "cp failed\n");
      break;
    }

    fs::remove(ours);
    Settle();
    qst::Task task;
    t0 = std::chrono::steady_clock::now();
    std::string error = qst::CopyFileWithProgress(task, source, ours);
    double our_time = Seconds(std::chrono::steady_clock::now() - t0);
    if (!error.empty()) {
      std::fprintf(stderr, "CopyFileWithProgress: %s\n", error.c_str());
      break;
    }
    if (fs::file_size(ours) != kFileBytes) {
      std::fprintf(stderr, "the copy has the wrong size\n");
      break;
    }
    std::printf("round %d: cp %.3f s, cp + sync %.3f s, CopyFileWithProgress %.3f s (%.0f MiB/s)\n", round, cp_time,
                cp_sync_time, our_time, 1024 / our_time);
    cp_times.push_back(cp_time);
    cp_sync_times.push_back(cp_sync_time);
    our_times.push_back(our_time);
  }
  fs::remove_all(folder);
  if (our_times.empty()) return 1;
  double cp_best = Best(cp_times), cp_sync_best = Best(cp_sync_times), ours_best = Best(our_times);
  double cp_median = Median(cp_times), cp_sync_median = Median(cp_sync_times), ours_median = Median(our_times);
  std::printf("best:   cp %.3f s, cp + sync %.3f s, CopyFileWithProgress %.3f s\n", cp_best, cp_sync_best, ours_best);
  std::printf("median: cp %.3f s, cp + sync %.3f s, CopyFileWithProgress %.3f s\n", cp_median, cp_sync_median,
              ours_median);
  std::printf("speed ratio against cp (best of %zu): %.2f (goal: at least 0.90); median %.2f\n", our_times.size(),
              cp_best / ours_best, cp_median / ours_median);
  std::printf("speed ratio against cp + sync (best): %.2f; median %.2f\n", cp_sync_best / ours_best,
              cp_sync_median / ours_median);
  return 0;
}
