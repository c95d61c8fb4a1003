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

// Our time against an anchor's, from rounds that ran the two in turn in this one process: each round's ratio
// (our time / the anchor's, lower is better), their median, and their spread from the lowest to the highest.
struct Ratio {
  double median = 0;
  double low = 0;
  double high = 0;
};
Ratio RatioOf(const std::vector<double>& ours, const std::vector<double>& anchor);

// Prints one line: "<ours> / <anchor>: median 0.83x, spread 0.80x-0.88x over 5 rounds (goal <= 0.90x: met)".
// A goal of 0 prints none. Returns the ratio.
Ratio PrintRatio(const char* ours_name, const std::vector<double>& ours, const char* anchor_name,
                 const std::vector<double>& anchor, double goal);

// Runs a shell command line with its output thrown away; its time in seconds, or a negative time when it
// failed.
double TimeShell(const std::string& command);

// `text` in single quotes for the shell.
std::string ShellQuoted(const std::string& text);

// The peak resident memory of this process (RUSAGE_SELF) or of its waited-for children (RUSAGE_CHILDREN).
long PeakKiB(int who = RUSAGE_SELF);

}  // namespace qst::bench
