/*
 * Supplies the steps a benchmark goes through: set up a scratch folder, fill it with noise, time
 * shell commands, then reduce the round times to medians and ratios. Nothing is shared between
 * calls except the BenchRun the caller passes along. The ratios are built from per-round pairs, so
 * both time lists must be in the same round order.
 */
#include "bench/bench_common.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace qst::bench {

BenchRun StartBenchRun(int argc, char** argv, const std::string& prefix, int default_rounds) {
  const std::filesystem::path base = argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path();
  BenchRun run;
  // A count of 0, a negative one or text that atoi reads as 0 becomes one round.
  run.rounds = std::max(1, argc > 2 ? std::atoi(argv[2]) : default_rounds);
  run.folder = base / (prefix + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::filesystem::create_directories(run.folder);
  return run;
}

bool MakeNoiseFile(const BenchRun& run, const std::string& path, std::uint64_t bytes, std::uint64_t seed,
                   const char* what) {
  std::printf("making a %llu MiB %s in %s\n", static_cast<unsigned long long>(bytes >> 20), what, run.folder.c_str());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::vector<std::uint64_t> block((1u << 20) / sizeof(std::uint64_t));
  // The seed must not be zero: xorshift maps zero to itself, and the file would be all zeros.
  std::uint64_t x = seed;
  for (std::uint64_t written = 0; written < bytes && out;) {
    for (auto& word : block) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      word = x;
    }
    // The last block is cut to what remains: 1.5 MiB is written as 1 MiB, then 512 KiB.
    const std::uint64_t chunk = std::min<std::uint64_t>(block.size() * sizeof(block[0]), bytes - written);
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(chunk));
    written += chunk;
  }
  // A stream that failed in an earlier write is still failed here, so one test covers the whole
  // file.
  if (out.flush()) return true;
  std::fprintf(stderr, "cannot write the %s\n", what);
  std::filesystem::remove_all(run.folder);
  return false;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Best(const std::vector<double>& seconds) { return *std::min_element(seconds.begin(), seconds.end()); }

double Median(std::vector<double> seconds) {
  std::sort(seconds.begin(), seconds.end());
  // An even count takes the upper middle value: {1, 2, 3, 4} gives 3.
  return seconds[seconds.size() / 2];
}

Timing TimingOf(const std::vector<double>& seconds) { return {Best(seconds), Median(seconds)}; }

Ratio RatioOf(const std::vector<double>& ours, const std::vector<double>& anchor) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < ours.size() && i < anchor.size(); ++i) {
    // Rounds without a positive anchor time are dropped: {2, 3} against {4, 0} leaves only 0.5.
    if (anchor[i] > 0) ratios.push_back(ours[i] / anchor[i]);
  }
  if (ratios.empty()) return {};
  return {Median(ratios), *std::min_element(ratios.begin(), ratios.end()),
          *std::max_element(ratios.begin(), ratios.end())};
}

Ratio PrintRatio(const char* ours_name, const std::vector<double>& ours, const char* anchor_name,
                 const std::vector<double>& anchor, double goal) {
  const Ratio ratio = RatioOf(ours, anchor);
  std::printf("%s / %s: median %.2fx, spread %.2fx-%.2fx over %zu rounds", ours_name, anchor_name, ratio.median,
              ratio.low, ratio.high, std::min(ours.size(), anchor.size()));
  if (goal > 0) std::printf(" (goal <= %.2fx: %s)", goal, ratio.median <= goal ? "met" : "NOT met");
  std::printf("\n");
  return ratio;
}

double TimeShell(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  // The braces make the redirection cover a whole list such as `a && b`, not just its last
  // command; stderr stays visible.
  const int status = std::system(("{ " + command + "; } > /dev/null").c_str());
  const double seconds = SecondsSince(start);
  return status == 0 ? seconds : -1;
}

std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  // A single quote can't appear inside single quotes, so each one closes the string, adds an
  // escaped quote and reopens it: it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

long PeakKiB(int who) {
  rusage usage{};
  getrusage(who, &usage);
  // Linux reports this in KiB; for RUSAGE_CHILDREN it is the largest child's peak, not a sum.
  return usage.ru_maxrss;
}

}  // namespace qst::bench
