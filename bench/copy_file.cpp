// CopyFileWithProgress of a 1 GiB file beside `cp` of the same file, and beside `cp` followed by `sync` of the
// copy, the three run in turn in every round. `cp` leaves its copy in memory to be written later; the launcher's
// copy is on the disk before it is moved into place, so `cp` + `sync FILE` is the anchor it is measured against.
// Prints the ratio of our time to each anchor's (lower is better) with its median and spread. The same copy with
// the system's copy refused (as another file system would), through the read and write loop, is timed beside them.
// Usage: bench_copy_file [folder] [rounds]   (the folder defaults to the system's temporary folder)
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "core/file_helpers.h"
#include "core/task.h"
#include "platform/copy_range.h"

namespace fs = std::filesystem;
using qst::bench::SecondsSince;
using qst::bench::ShellQuoted;

namespace {

constexpr std::uint64_t kFileBytes = 1ull << 30;
// What the issue asks of the durable copy against cp + sync.
constexpr double kGoalAgainstCpSync = 0.9;

// Each timed copy starts from nothing: the file a round before made is removed (with whatever of it had not
// reached the disk yet) and only its own bytes are written, so neither side pays for the other's.
void Remove(const std::string& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

// The system's copy refused, as between two file systems: every byte goes through the read and write loop.
std::int64_t Refused(int, int, std::size_t) {
  errno = EXDEV;
  return -1;
}

// One timed CopyFileWithProgress into a fresh `destination`; a negative time when it failed.
double TimeOurs(const std::string& source, const std::string& destination) {
  Remove(destination);
  qst::Task task;
  auto t0 = std::chrono::steady_clock::now();
  std::string error = qst::CopyFileWithProgress(task, source, destination);
  double seconds = SecondsSince(t0);
  if (!error.empty()) {
    std::fprintf(stderr, "CopyFileWithProgress: %s\n", error.c_str());
    return -1;
  }
  if (fs::file_size(destination) != kFileBytes || task.done.load() != static_cast<std::int64_t>(kFileBytes)) {
    std::fprintf(stderr, "the copy has the wrong size\n");
    return -1;
  }
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const qst::bench::BenchRun run = qst::bench::StartBenchRun(argc, argv, "qst-bench-copy-", 5);
  const fs::path& folder = run.folder;
  const std::string source = (folder / "source.bin").string();
  const std::string ours = (folder / "ours.bin").string();
  const std::string theirs = (folder / "cp.bin").string();
  const std::string cp = "cp " + ShellQuoted(source) + " " + ShellQuoted(theirs);
  const std::string cp_sync = cp + " && sync " + ShellQuoted(theirs);

  if (!qst::bench::MakeNoiseFile(run, source, kFileBytes, 0x9E3779B97F4A7C15ull, "source file")) return 1;
  // The source goes to the disk before any round (only its own file is flushed), and is read into the cache once
  // so that every side reads it from memory alike.
  qst::bench::TimeShell("sync " + ShellQuoted(source) + " && cat " + ShellQuoted(source));

  // One untimed copy each first: on some machines (virtual ones that hand unused memory back to their host)
  // the first use of fresh memory costs far more than the copy itself, and whichever ran first would pay it.
  {
    qst::Task warm;
    qst::bench::TimeShell(cp_sync);
    qst::CopyFileWithProgress(warm, source, ours);
  }

  std::vector<double> cp_times, cp_sync_times, our_times, loop_times;
  for (int round = 1; round <= run.rounds; ++round) {
    Remove(theirs);
    const double cp_time = qst::bench::TimeShell(cp);
    Remove(theirs);
    const double cp_sync_time = qst::bench::TimeShell(cp_sync);
    Remove(theirs);
    if (cp_time < 0 || cp_sync_time < 0) {
      std::fprintf(stderr, "cp failed\n");
      break;
    }

    const double our_time = TimeOurs(source, ours);
    Remove(ours);
    qst::plat::SetCopyRangeForTesting(&Refused);
    const double loop_time = TimeOurs(source, ours);
    qst::plat::SetCopyRangeForTesting(nullptr);
    Remove(ours);
    if (our_time < 0 || loop_time < 0) break;
    std::printf("round %d: cp %.3f s, cp + sync %.3f s, CopyFileWithProgress %.3f s (%.0f MiB/s), through memory %.3f s\n",
                round, cp_time, cp_sync_time, our_time, 1024 / our_time, loop_time);
    cp_times.push_back(cp_time);
    cp_sync_times.push_back(cp_sync_time);
    our_times.push_back(our_time);
    loop_times.push_back(loop_time);
  }
  fs::remove_all(folder);
  if (our_times.empty()) return 1;
  std::printf("median: cp %.3f s, cp + sync %.3f s, CopyFileWithProgress %.3f s, through memory %.3f s\n",
              qst::bench::Median(cp_times), qst::bench::Median(cp_sync_times), qst::bench::Median(our_times),
              qst::bench::Median(loop_times));
  qst::bench::PrintRatio("CopyFileWithProgress", our_times, "cp + sync FILE", cp_sync_times, kGoalAgainstCpSync);
  qst::bench::PrintRatio("CopyFileWithProgress", our_times, "cp", cp_times, 0);
  qst::bench::PrintRatio("CopyFileWithProgress through memory", loop_times, "cp + sync FILE", cp_sync_times, 0);
  return 0;
}
