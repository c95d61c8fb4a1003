// HttpGet of a 256 MiB asset from the loopback release server beside `curl -o /dev/null` of the same address,
// run in turns. Prints the speed ratio and the peak memory against the body's size. HttpGet keeps the whole
// body in fresh memory, which /dev/null never needs, so curl writing into a memory-backed file (/dev/shm) is
// timed as well: it pays the same first touch of every page.
// Usage: bench_http_get [folder] [rounds]   (the folder defaults to the system's temporary folder)
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_common.h"
#include "platform/process.h"
#include "update/http_client.h"
#include "update/sha256.h"

namespace fs = std::filesystem;
using qst::bench::SecondsSince;

namespace {

constexpr std::uint64_t kAssetBytes = 256ull << 20;

std::string ReadSmall(const std::string& path) {
  std::ifstream in(path);
  std::string text;
  std::getline(in, text);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const qst::bench::BenchRun run = qst::bench::StartBenchRun(argc, argv, "qst-bench-http-", 9);
  const fs::path& folder = run.folder;
  const std::string asset = (folder / "asset.zip").string();
  const std::string routes = (folder / "routes.json").string();
  const std::string port_file = (folder / "port").string();
  if (!qst::bench::MakeNoiseFile(run, asset, kAssetBytes, 0x2545F4914F6CDD1Dull, "asset")) return 1;
  std::ofstream(routes) << "{\"routes\": [{\"path\": \"/asset.zip\", \"file\": \"" << asset << "\"}]}\n";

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
  std::string url = "http://127.0.0.1:" + ReadSmall(port_file) + "/asset.zip";
  std::printf("serving %s\n", url.c_str());

  qst::InitHttp();
  std::string expected = qst::Sha256OfFile(asset);
  long base_kib = qst::bench::PeakKiB();
  std::vector<double> ours, theirs, theirs_in_memory;
  const bool has_shm = fs::is_directory("/dev/shm");
  const std::string shm_copy = "/dev/shm/qst-bench-http-" + std::to_string(getpid());
  bool same = true;
  for (int round = 0; round < run.rounds; ++round) {
    auto start = std::chrono::steady_clock::now();
    int status = std::system(("curl -s -o /dev/null '" + url + "'").c_str());
    theirs.push_back(SecondsSince(start));
    if (status != 0) std::fprintf(stderr, "curl failed\n");
    if (has_shm) {
      start = std::chrono::steady_clock::now();
      std::system(("curl -s -o '" + shm_copy + "' '" + url + "'").c_str());
      theirs_in_memory.push_back(SecondsSince(start));
      std::error_code ec;
      fs::remove(shm_copy, ec);
    }

    std::string body;
    start = std::chrono::steady_clock::now();
    std::string result = qst::HttpGet(url, body, nullptr, kAssetBytes);
    ours.push_back(SecondsSince(start));
    if (!result.empty()) std::fprintf(stderr, "HttpGet: %s\n", result.c_str());
    same = same && result.empty() && qst::Sha256OfBytes(body.data(), body.size()) == expected;
  }
  server.Kill();

  double mib = static_cast<double>(kAssetBytes) / (1 << 20);
  const qst::bench::Timing http = qst::bench::TimingOf(ours);
  const qst::bench::Timing curl = qst::bench::TimingOf(theirs);
  std::printf("curl -o /dev/null: best %.3f s (%.0f MiB/s), median %.3f s\n", curl.best, mib / curl.best, curl.median);
  std::printf("HttpGet:           best %.3f s (%.0f MiB/s), median %.3f s\n", http.best, mib / http.best, http.median);
  std::printf("ratio (curl time / ours): best %.2f, median %.2f\n", curl.best / http.best, curl.median / http.median);
  if (has_shm) {
    const qst::bench::Timing shm = qst::bench::TimingOf(theirs_in_memory);
    std::printf("curl -o /dev/shm:  best %.3f s (%.0f MiB/s), median %.3f s; ratio to ours: best %.2f, median %.2f\n",
                shm.best, mib / shm.best, shm.median, shm.best / http.best, shm.median / http.median);
  }
  std::printf("bodies complete and correct: %s\n", same ? "yes" : "NO");
  long peak = qst::bench::PeakKiB();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("page faults in all: %ld\n", usage.ru_minflt);
  std::printf("peak memory: %ld KiB, %ld KiB above the start: %.2f times the body\n", peak, peak - base_kib,
              static_cast<double>(peak - base_kib) * 1024 / static_cast<double>(kAssetBytes));
  fs::remove_all(folder);
  return same ? 0 : 1;
}
