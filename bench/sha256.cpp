// Sha256OfFile of a 1 GiB file in the page cache beside `openssl dgst -sha256` and `sha256sum` of the same file,
// the three run in turn in every round (and the portable code once per round as well, on a CPU with SHA
// instructions). Prints the ratio of our time to each anchor's (lower is better) with its median and spread,
// and the peak memory.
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
using qst::bench::ShellQuoted;

namespace {

constexpr std::uint64_t kFileBytes = 1ull << 30;
// What the issue asks of the hash against OpenSSL.
constexpr double kGoalAgainstOpenssl = 0.9;

// The first 64 characters a tool prints for the file (both print the digest first), and its time.
std::string RunTool(const std::string& command, double* seconds) {
  auto start = std::chrono::steady_clock::now();
  std::FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buffer[256];
  while (pipe && std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  const int status = pipe ? pclose(pipe) : -1;
  *seconds = SecondsSince(start);
  return status == 0 ? out.substr(0, 64) : "";
}

double TimeOurs(const std::string& file, bool portable, const std::string& expected, bool& same) {
  qst::ForcePortableSha256ForTesting(portable);
  auto start = std::chrono::steady_clock::now();
  std::string digest = qst::Sha256OfFile(file);
  const double seconds = SecondsSince(start);
  qst::ForcePortableSha256ForTesting(false);
  same = same && digest == expected;
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const qst::bench::BenchRun run = qst::bench::StartBenchRun(argc, argv, "qst-bench-sha256-", 7);
  const fs::path& folder = run.folder;
  const std::string file = (folder / "data.bin").string();
  if (!qst::bench::MakeNoiseFile(run, file, kFileBytes, 0x9E3779B97F4A7C15ull, "file")) return 1;
  long base_kib = PeakKiB(RUSAGE_SELF);
  const std::string openssl = "openssl dgst -sha256 -r " + ShellQuoted(file);
  const std::string sha256sum = "sha256sum " + ShellQuoted(file);

  // All of them read the file from the page cache: one untimed pass warms it.
  double ignored = 0;
  const std::string expected = RunTool(sha256sum, &ignored);
  bool same = RunTool(openssl, &ignored) == expected;

  std::vector<double> openssl_times, sha256sum_times, cpu, portable;
  const bool has_cpu = qst::Sha256UsesCpuInstructions();
  for (int round = 1; round <= run.rounds; ++round) {
    double seconds = 0;
    same = same && RunTool(openssl, &seconds) == expected;
    openssl_times.push_back(seconds);
    cpu.push_back(TimeOurs(file, false, expected, same));
    same = same && RunTool(sha256sum, &seconds) == expected;
    sha256sum_times.push_back(seconds);
    if (has_cpu) portable.push_back(TimeOurs(file, true, expected, same));
    std::printf("round %d: openssl %.3f s, sha256sum %.3f s, Sha256OfFile %.3f s", round, openssl_times.back(),
                sha256sum_times.back(), cpu.back());
    if (has_cpu) std::printf(", portable %.3f s", portable.back());
    std::printf("\n");
  }

  const double mib = static_cast<double>(kFileBytes) / (1 << 20);
  const double median = qst::bench::Median(cpu);
  std::printf("median: openssl %.3f s, sha256sum %.3f s, Sha256OfFile %.3f s (%.0f MiB/s, %s)\n",
              qst::bench::Median(openssl_times), qst::bench::Median(sha256sum_times), median, mib / median,
              has_cpu ? "SHA instructions" : "portable code: this CPU has no SHA instructions");
  qst::bench::PrintRatio("Sha256OfFile", cpu, "openssl dgst -sha256", openssl_times, kGoalAgainstOpenssl);
  qst::bench::PrintRatio("Sha256OfFile", cpu, "sha256sum", sha256sum_times, 0);
  if (has_cpu) qst::bench::PrintRatio("Sha256OfFile, portable code", portable, "openssl dgst -sha256", openssl_times, 0);
  std::printf("digests agree with sha256sum and openssl: %s\n", same ? "yes" : "NO");
  std::printf("peak memory: ours %ld KiB (%ld KiB before hashing), the tools' largest %ld KiB\n", PeakKiB(RUSAGE_SELF),
              base_kib, PeakKiB(RUSAGE_CHILDREN));
  fs::remove_all(folder);
  return same ? 0 : 1;
}
