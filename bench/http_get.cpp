// The checked download of a release archive from the loopback release server (DownloadCheckedToFile: the
// checksum list, the archive streamed into its staging file with its size and digest taken on the way, the file
// flushed and moved into place) beside what a shell does for the same: `curl -o FILE`, `openssl dgst -sha256
// FILE` and `sync FILE`, the two run in turn in every round on a 1 GiB archive. Prints the ratio of our time to
// the anchor's (lower is better) with its median and spread. Then the peak memory of one checked download in a
// process of its own for archives of 256 MiB, 1 GiB and 4 GiB, which should not grow with the archive, and for
// contrast that of the download kept in memory (DownloadChecked) for the 256 MiB one.
// Usage: bench_http_get [folder] [rounds]   (the folder defaults to the system's temporary folder)
//        bench_http_get --one file|memory URL SUMS_URL SIZE ASSET ARCHIVE   (one download; prints its memory)
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_common.h"
#include "core/task.h"
#include "platform/process.h"
#include "update/download.h"
#include "update/http_client.h"
#include "update/sha256.h"

namespace fs = std::filesystem;
using qst::bench::SecondsSince;
using qst::bench::ShellQuoted;

namespace {

constexpr std::uint64_t kMiB = 1ull << 20;
constexpr std::uint64_t kTimedBytes = 1024 * kMiB;
constexpr std::uint64_t kMemorySizes[] = {256 * kMiB, 1024 * kMiB, 4096 * kMiB};
// What the issue asks of the checked download against curl + openssl + sync.
constexpr double kGoalAgainstShell = 0.8;

std::string AssetName(std::uint64_t bytes) { return "asset-" + std::to_string(bytes / kMiB) + "m.zip"; }

std::string ReadSmall(const std::string& path) {
  std::ifstream in(path);
  std::string text;
  std::getline(in, text);
  return text;
}

qst::ReleaseInfo Release(const std::string& url, const std::string& sums_url, std::uint64_t size,
                         const std::string& asset) {
  qst::ReleaseInfo release;
  release.version = "1.0.0";
  release.download_url = url;
  release.sha256sums_url = sums_url;
  release.size = size;
  release.asset_name = asset;
  return release;
}

// The child's part: one download, then its peak memory and its result on one line.
int RunOne(char** argv) {
  const bool in_memory = std::strcmp(argv[2], "memory") == 0;
  const qst::ReleaseInfo release = Release(argv[3], argv[4], std::strtoull(argv[5], nullptr, 10), argv[6]);
  const std::string archive = argv[7];
  qst::InitHttp();
  qst::UpdaterConfig config;
  qst::Task task;
  const long base = qst::bench::PeakKiB();
  std::string error;
  if (in_memory) {
    std::string body;
    error = qst::DownloadChecked(task, config, release, "", body);
  } else {
    error = qst::DownloadCheckedToFile(task, config, release, archive);
  }
  std::printf("%ld %ld %s\n", qst::bench::PeakKiB(), base, error.empty() ? "ok" : error.c_str());
  return error.empty() ? 0 : 1;
}

struct Memory {
  long peak_kib = -1;
  long base_kib = -1;
  std::string result;
};

Memory MeasureOne(const char* mode, const std::string& url, const std::string& sums_url, std::uint64_t size,
                  const std::string& archive) {
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string command = ShellQuoted(self) + " --one " + mode + " " + ShellQuoted(url) + " " +
                              ShellQuoted(sums_url) + " " + std::to_string(size) + " " + AssetName(size) + " " +
                              ShellQuoted(archive);
  Memory memory;
  std::FILE* pipe = popen(command.c_str(), "r");
  char line[512] = {};
  if (pipe && std::fgets(line, sizeof line, pipe)) {
    char result[400] = {};
    if (std::sscanf(line, "%ld %ld %399[^\n]", &memory.peak_kib, &memory.base_kib, result) == 3) memory.result = result;
  }
  if (pipe) pclose(pipe);
  std::error_code ignored;
  fs::remove(archive, ignored);
  return memory;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 8 && std::strcmp(argv[1], "--one") == 0) return RunOne(argv);

  const qst::bench::BenchRun run = qst::bench::StartBenchRun(argc, argv, "qst-bench-http-", 5);
  const fs::path& folder = run.folder;
  const std::string routes = (folder / "routes.json").string();
  const std::string port_file = (folder / "port").string();
  const std::string sums_file = (folder / "SHA256SUMS.txt").string();
  const std::string theirs = (folder / "curl.zip").string();
  const std::string ours = (folder / "update.zip").string();
  auto asset_path = [&](std::uint64_t bytes) { return (folder / ("served-" + AssetName(bytes))).string(); };

  // The archives and their checksum list, each listed by openssl, the anchor's own tool; the largest is made
  // only for its memory run at the end.
  std::ofstream(routes) << "{\"routes\": [{\"path\": \"/SHA256SUMS.txt\", \"file\": \"" << sums_file << "\"}"
                        << [&] {
                             std::string rest;
                             for (std::uint64_t bytes : kMemorySizes) {
                               rest += ", {\"path\": \"/" + AssetName(bytes) + "\", \"file\": \"" + asset_path(bytes) +
                                       "\"}";
                             }
                             return rest;
                           }()
                        << "]}\n";
  auto make_asset = [&](std::uint64_t bytes, std::uint64_t seed) {
    if (!qst::bench::MakeNoiseFile(run, asset_path(bytes), bytes, seed, "archive")) return false;
    std::FILE* pipe = popen(("openssl dgst -sha256 -r " + ShellQuoted(asset_path(bytes))).c_str(), "r");
    char line[256] = {};
    const bool read = pipe && std::fgets(line, sizeof line, pipe);
    if (pipe) pclose(pipe);
    if (!read) return false;
    std::ofstream(sums_file, std::ios::app) << std::string(line, 64) << "  " << AssetName(bytes) << "\n";
    return true;
  };
  if (!make_asset(256 * kMiB, 0x2545F4914F6CDD1Dull) || !make_asset(1024 * kMiB, 0x9E3779B97F4A7C15ull)) {
    fs::remove_all(folder);
    return 1;
  }

  // The server script lives beside this file's folder in the source tree.
  fs::path script = fs::path(__FILE__).parent_path().parent_path() / "tests" / "tools" / "release_server.py";
  qst::plat::Process server;
  qst::plat::ProcessSpec spec;
  spec.program = "python3";
  spec.search_path = true;
  spec.arguments = {script.string(), "--routes", routes, "--port-file", port_file};
  std::string error;
  if (!server.Start(spec, &error)) {
    std::fprintf(stderr, "cannot start the release server: %s\n", error.c_str());
    fs::remove_all(folder);
    return 1;
  }
  for (int i = 0; i < 2000 && !fs::exists(port_file); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const std::string base = "http://127.0.0.1:" + ReadSmall(port_file);
  const std::string sums_url = base + "/SHA256SUMS.txt";
  auto url = [&](std::uint64_t bytes) { return base + "/" + AssetName(bytes); };
  std::printf("serving %s\n", base.c_str());

  qst::InitHttp();
  qst::UpdaterConfig config;
  const qst::ReleaseInfo release = Release(url(kTimedBytes), sums_url, kTimedBytes, AssetName(kTimedBytes));
  const std::string shell = "curl -s -f -o " + ShellQuoted(theirs) + " " + ShellQuoted(url(kTimedBytes)) +
                            " && openssl dgst -sha256 " + ShellQuoted(theirs) + " && sync " + ShellQuoted(theirs);
  // Both sides read the served file from the page cache; one untimed run each warms everything else.
  qst::bench::TimeShell(shell);
  {
    qst::Task task;
    qst::DownloadCheckedToFile(task, config, release, ours);
  }

  std::vector<double> shell_times, our_times;
  bool all_ok = true;
  for (int round = 1; round <= run.rounds; ++round) {
    std::error_code ignored;
    fs::remove(theirs, ignored);
    const double shell_time = qst::bench::TimeShell(shell);
    fs::remove(theirs, ignored);

    // The archive of the round before goes first, or it would be found and used again.
    fs::remove(ours, ignored);
    qst::Task task;
    auto start = std::chrono::steady_clock::now();
    const std::string result = qst::DownloadCheckedToFile(task, config, release, ours);
    const double our_time = SecondsSince(start);
    if (shell_time < 0 || !result.empty()) {
      std::fprintf(stderr, "round %d failed: curl + openssl + sync %s, DownloadCheckedToFile \"%s\"\n", round,
                   shell_time < 0 ? "failed" : "ok", result.c_str());
      all_ok = false;
      break;
    }
    std::printf("round %d: curl + openssl + sync %.3f s, DownloadCheckedToFile %.3f s (%.0f MiB/s)\n", round,
                shell_time, our_time, static_cast<double>(kTimedBytes / kMiB) / our_time);
    shell_times.push_back(shell_time);
    our_times.push_back(our_time);
  }
  std::error_code ignored;
  fs::remove(ours, ignored);
  if (!our_times.empty()) {
    std::printf("median: curl + openssl + sync %.3f s, DownloadCheckedToFile %.3f s\n",
                qst::bench::Median(shell_times), qst::bench::Median(our_times));
    qst::bench::PrintRatio("DownloadCheckedToFile", our_times, "curl -o FILE + openssl dgst + sync FILE", shell_times,
                           kGoalAgainstShell);
  }

  // Peak memory, each download in a fresh process. The 1 GiB archive's file goes before the 4 GiB one is made.
  std::vector<Memory> streamed;
  for (std::uint64_t bytes : kMemorySizes) {
    if (bytes == 4096 * kMiB) {
      fs::remove(asset_path(256 * kMiB), ignored);
      fs::remove(asset_path(1024 * kMiB), ignored);
      if (!make_asset(bytes, 0x5DEECE66Dull)) break;
    }
    Memory memory = MeasureOne("file", url(bytes), sums_url, bytes, ours);
    std::printf("peak memory of a checked download of %4llu MiB into its file: %ld KiB (%ld KiB before it): %s\n",
                static_cast<unsigned long long>(bytes / kMiB), memory.peak_kib, memory.base_kib, memory.result.c_str());
    all_ok = all_ok && memory.result == "ok";
    streamed.push_back(memory);
    if (bytes == 256 * kMiB) {
      Memory kept = MeasureOne("memory", url(bytes), sums_url, bytes, ours);
      std::printf("peak memory of the same download kept in memory (DownloadChecked): %ld KiB (%ld KiB before it): %s\n",
                  kept.peak_kib, kept.base_kib, kept.result.c_str());
    }
  }
  if (streamed.size() == std::size(kMemorySizes)) {
    const long growth = streamed.back().peak_kib - streamed.front().peak_kib;
    std::printf("peak memory from 256 MiB to 4 GiB grows by %ld KiB (goal: flat)\n", growth);
  }
  server.Kill();
  fs::remove_all(folder);
  return all_ok ? 0 : 1;
}
