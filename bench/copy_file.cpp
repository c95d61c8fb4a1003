// CopyFileWithProgress of a 1 GiB file beside `cp` of the same file, run in turns, printing the speed ratio.
// `cp` leaves its copy in memory to be written later; the launcher's copy is on the disk before it is moved
// into place, so the same ratio is also printed against `cp` followed by `sync` of the copy.
// Usage: bench_copy_file [folder] [rounds]   (the folder defaults to the system's temporary folder)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/file_helpers.h"
#include "core/task.h"
#include "bench/bench_common.h"

namespace fs = std::filesystem;
using qst::bench::SecondsSince;

namespace {

constexpr std::uint64_t kFileBytes = 1ull << 30;

// Each run starts with nothing waiting to be written, so neither pays for the other's leftovers.
void Settle() { std::system("sync"); }

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

}  // namespace

int main(int argc, char** argv) {
  const qst::bench::BenchRun run = qst::bench::StartBenchRun(argc, argv, "qst-bench-copy-", 3);
  const fs::path& folder = run.folder;
  const std::string source = (folder / "source.bin").string();
  const std::string ours = (folder / "ours.bin").string();
  const std::string theirs = (folder / "cp.bin").string();

  if (!qst::bench::MakeNoiseFile(run, source, kFileBytes, 0x9E3779B97F4A7C15ull, "source file")) return 1;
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
  for (int round = 1; round <= run.rounds; ++round) {
    fs::remove(theirs);
    Settle();
    auto t0 = std::chrono::steady_clock::now();
    int status = std::system(("cp " + Quoted(source) + " " + Quoted(theirs)).c_str());
    double cp_time = SecondsSince(t0);

    // The same with the copy's data flushed to the disk, as the launcher's write-through move does.
    fs::remove(theirs);
    Settle();
    t0 = std::chrono::steady_clock::now();
    status |= std::system(("cp " + Quoted(source) + " " + Quoted(theirs) + " && sync " + Quoted(theirs)).c_str());
    double cp_sync_time = SecondsSince(t0);
    if (status != 0) {
      std::fprintf(stderr, "cp failed\n");
      break;
    }

    fs::remove(ours);
    Settle();
    qst::Task task;
    t0 = std::chrono::steady_clock::now();
    std::string error = qst::CopyFileWithProgress(task, source, ours);
    double our_time = SecondsSince(t0);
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
  const qst::bench::Timing cp = qst::bench::TimingOf(cp_times);
  const qst::bench::Timing cp_sync = qst::bench::TimingOf(cp_sync_times);
  const qst::bench::Timing copy = qst::bench::TimingOf(our_times);
  std::printf("best:   cp %.3f s, cp + sync %.3f s, CopyFileWithProgress %.3f s\n", cp.best, cp_sync.best, copy.best);
  std::printf("median: cp %.3f s, cp + sync %.3f s, CopyFileWithProgress %.3f s\n", cp.median, cp_sync.median,
              copy.median);
  std::printf("speed ratio against cp (best of %zu): %.2f (goal: at least 0.90); median %.2f\n", our_times.size(),
              cp.best / copy.best, cp.median / copy.median);
  std::printf("speed ratio against cp + sync (best): %.2f; median %.2f\n", cp_sync.best / copy.best,
              cp_sync.median / copy.median);
  return 0;
}
