// Sha256OfFile of a 1 GiB file beside `sha256sum` of the same file, run in turns, on the CPU's SHA
// instructions (when it has them) and on the portable code. Prints the speed ratios and peak memory.
// Usage: bench_sha256 [folder] [rounds]   (the folder defaults to the system's temporary folder)
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "update/sha256.h"

namespace fs = std::filesystem;
using qst::bench::PeakKiB;
using qst::bench::SecondsSince;

namespace {

constexpr std::uint64_t kFileBytes = 1ull << 30;

std::string RunSha256sum(const std::string& path, double* seconds) {
  auto start = std::chrono::steady_clock::now();
  std::FILE* pipe = popen(("sha256sum '" + path + "'").c_str(), "r");
  std::string out;
  char buffer[256];
  while (pipe && std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  if (pipe) pclose(pipe);
  *seconds = SecondsSince(start);
  return out.substr(0, 64);
}

}  // namespace

int main(int argc, char** argv) {
  const qst::bench::BenchRun run = qst::bench::StartBenchRun(argc, argv, "qst-bench-sha256-", 3);
  const fs::path& folder = run.folder;
  const std::string file = (folder / "data.bin").string();
  if (!qst::bench::MakeNoiseFile(run, file, kFileBytes, 0x9E3779B97F4A7C15ull, "file")) return 1;
  long base_kib = PeakKiB(RUSAGE_SELF);

  // Both read the file from the page cache: one untimed pass warms it.
  double ignored = 0;
  std::string expected = RunSha256sum(file, &ignored);

  std::vector<double> theirs, cpu, portable;
  bool same = true;
  bool has_cpu = qst::Sha256UsesCpuInstructions();
  for (int round = 0; round < run.rounds; ++round) {
    double seconds = 0;
    RunSha256sum(file, &seconds);
    theirs.push_back(seconds);
    for (bool force_portable : {false, true}) {
      if (!force_portable && !has_cpu) continue;
      qst::ForcePortableSha256ForTesting(force_portable);
      auto start = std::chrono::steady_clock::now();
      std::string digest = qst::Sha256OfFile(file);
      (force_portable ? portable : cpu).push_back(SecondsSince(start));
      same = same && digest == expected;
    }
  }
  qst::ForcePortableSha256ForTesting(false);

  double mib = static_cast<double>(kFileBytes) / (1 << 20);
  double best_theirs = qst::bench::Best(theirs);
  std::printf("sha256sum:                 %.3f s  (%.0f MiB/s)\n", best_theirs, mib / best_theirs);
  if (!cpu.empty()) {
    double best = qst::bench::Best(cpu);
    std::printf("Sha256OfFile, SHA instr.:  %.3f s  (%.0f MiB/s)  ratio %.2f (sha256sum time / ours)\n", best,
                mib / best, best_theirs / best);
  } else {
    std::printf("Sha256OfFile, SHA instr.:  this CPU has none\n");
  }
  double best_portable = qst::bench::Best(portable);
  std::printf("Sha256OfFile, portable:    %.3f s  (%.0f MiB/s)  ratio %.2f (sha256sum time / ours)\n", best_portable,
              mib / best_portable, best_theirs / best_portable);
  std::printf("digests agree with sha256sum: %s\n", same ? "yes" : "NO");
  std::printf("peak memory: ours %ld KiB (%ld KiB before hashing), sha256sum %ld KiB\n", PeakKiB(RUSAGE_SELF),
              base_kib, PeakKiB(RUSAGE_CHILDREN));
  fs::remove_all(folder);
  return same ? 0 : 1;
}
