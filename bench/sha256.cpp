// Sha256OfFile of a 1 GiB file beside `sha256sum` of the same file, run in turns, on the CPU's SHA
// instructions (when it has them) and on the portable code. Prints the speed ratios and peak memory.
// Usage: bench_sha256 [folder] [rounds]   (the folder defaults to the system's temporary folder)
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "update/sha256.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kFileBytes = 1ull << 30;

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

bool MakeFile(const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::vector<std::uint64_t> block((1u << 20) / sizeof(std::uint64_t));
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

long PeakKiB(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return usage.ru_maxrss;
}

std::string RunSha256sum(const std::string& path, double* seconds) {
  auto start = std::chrono::steady_clock::now();
  std::FILE* pipe = popen(("sha256sum '" + path + "'").c_str(), "r");
  std::string out;
  char buffer[256];
  while (pipe && std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  if (pipe) pclose(pipe);
  *seconds = Seconds(std::chrono::steady_clock::now() - start);
  return out.substr(0, 64);
}

}  // namespace

int main(int argc, char** argv) {
  fs::path base = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
  int rounds = std::max(1, argc > 2 ? std::atoi(argv[2]) : 3);
  fs::path folder = base / ("qst-bench-sha256-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  fs::create_directories(folder);
  const std::string file = (folder / "data.bin").string();
  std::printf("making a %llu MiB file in %s\n", static_cast<unsigned long long>(kFileBytes >> 20), folder.c_str());
  if (!MakeFile(file)) {
    std::fprintf(stderr, "cannot write the file\n");
    fs::remove_all(folder);
    return 1;
  }
  long base_kib = PeakKiB(RUSAGE_SELF);

  // Both read the file from the page cache: one untimed pass warms it.
  double ignored = 0;
  std::string expected = RunSha256sum(file, &ignored);

  std::vector<double> theirs, cpu, portable;
  bool same = true;
  bool has_cpu = qst::Sha256UsesCpuInstructions();
  for (int round = 0; round < rounds; ++round) {
    double seconds = 0;
    RunSha256sum(file, &seconds);
    theirs.push_back(seconds);
    for (bool force_portable : {false, true}) {
      if (!force_portable && !has_cpu) continue;
      qst::ForcePortableSha256ForTesting(force_portable);
      auto start = std::chrono::steady_clock::now();
      std::string digest = qst::Sha256OfFile(file);
      (force_portable ? portable : cpu).push_back(Seconds(std::chrono::steady_clock::now() - start));
      same = same && digest == expected;
    }
  }
  qst::ForcePortableSha256ForTesting(false);

  double mib = static_cast<double>(kFileBytes) / (1 << 20);
  double best_theirs = *std::min_element(theirs.begin(), theirs.end());
  std::printf("sha256sum:                 %.3f s  (%.0f MiB/s)\n", best_theirs, mib / best_theirs);
  if (!cpu.empty()) {
    double best = *std::min_element(cpu.begin(), cpu.end());
    std::printf("Sha256OfFile, SHA instr.:  %.3f s  (%.0f MiB/s)  ratio %.2f (sha256sum time / ours)\n", best,
                mib / best, best_theirs / best);
  } else {
    std::printf("Sha256OfFile, SHA instr.:  this CPU has none\n");
  }
  double best_portable = *std::min_element(portable.begin(), portable.end());
  std::printf("Sha256OfFile, portable:    %.3f s  (%.0f MiB/s)  ratio %.2f (sha256sum time / ours)\n", best_portable,
              mib / best_portable, best_theirs / best_portable);
  std::printf("digests agree with sha256sum: %s\n", same ? "yes" : "NO");
  std::printf("peak memory: ours %ld KiB (%ld KiB before hashing), sha256sum %ld KiB\n", PeakKiB(RUSAGE_SELF),
              base_kib, PeakKiB(RUSAGE_CHILDREN));
  fs::remove_all(folder);
  return same ? 0 : 1;
}
