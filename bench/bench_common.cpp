#include "bench/bench_common.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace qst::bench {

BenchRun StartBenchRun(int argc, char** argv, const std::string& prefix, int default_rounds) {
  const std::filesystem::path base = argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path();
  BenchRun run;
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
  std::uint64_t x = seed;
  for (std::uint64_t written = 0; written < bytes && out;) {
    for (auto& word : block) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      word = x;
    }
    const std::uint64_t chunk = std::min<std::uint64_t>(block.size() * sizeof(block[0]), bytes - written);
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(chunk));
    written += chunk;
  }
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
  return seconds[seconds.size() / 2];
}

Timing TimingOf(const std::vector<double>& seconds) { return {Best(seconds), Median(seconds)}; }

long PeakKiB(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return usage.ru_maxrss;
}

}  // namespace qst::bench
