#pragma once
// What the file and network benchmarks share: their command line and scratch folder, the incompressible input
// they time, the clock, the best and median of their rounds, and the peak memory.
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qst::bench {

// `bench_x [folder] [rounds]`: a fresh folder, `prefix` followed by a time stamp, created inside the given folder
// (the system's temporary folder when none is given), and how many rounds to run (at least 1).
struct BenchRun {
  std::filesystem::path folder;
  int rounds = 1;
};
BenchRun StartBenchRun(int argc, char** argv, const std::string& prefix, int default_rounds);

// Writes `bytes` of xorshift noise seeded by `seed`, so that no layer can shortcut a copy or a transfer of it.
// Says "making a <N> MiB <what> in <folder>" first; on failure says "cannot write the <what>", removes the
// folder and returns false.
bool MakeNoiseFile(const BenchRun& run, const std::string& path, std::uint64_t bytes, std::uint64_t seed,
                   const char* what);

double SecondsSince(std::chrono::steady_clock::time_point start);

// The best (shortest) and the median of a benchmark's round times; the list must not be empty.
struct Timing {
  double best = 0;
  double median = 0;
};
double Best(const std::vector<double>& seconds);
double Median(std::vector<double> seconds);
Timing TimingOf(const std::vector<double>& seconds);

// The peak resident memory of this process (RUSAGE_SELF) or of its waited-for children (RUSAGE_CHILDREN).
long PeakKiB(int who = RUSAGE_SELF);

}  // namespace qst::bench
