// Extracting a 1 GiB Xbox 360 package and a 1 GiB Xbox 360 disc image beside `cp` of the same file, run in
// turns. Every extracted file reaches the disk before it is moved into place, so the rounds are timed up to a
// `sync` for both sides; plain `cp` (which leaves its copy in memory to be written later) is printed as well.
// Each extraction runs in a child process of its own, whose peak memory is printed: it must not grow with the
// image, so a 128 MiB image is extracted once too.
// Usage: bench_xbox_extract [folder] [rounds]   (the folder defaults to the system's temporary folder)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "core/task.h"
#include "install/stfs_package.h"
#include "install/xbox360_disc.h"
#include "support/stfs_package_builder.h"
#include "support/xdvdfs_image_builder.h"

namespace fs = std::filesystem;
using qst::bench::SecondsSince;

namespace {

constexpr std::uint64_t kLargeBytes = 1ull << 30;
constexpr std::uint64_t kSmallBytes = 128ull << 20;
constexpr int kFiles = 8;

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// A game's worth of files: an executable and `kFiles` files of noise sharing `bytes`, in a folder.
void WritePackage(const std::string& path, std::uint64_t bytes) {
  qst::test::StfsFixture f;
  qst::test::StfsFixtureEntry xex;
  xex.name = "default.xex";
  xex.data = "XEX2";
  qst::test::StfsFixtureEntry folder;
  folder.name = "media";
  folder.is_directory = true;
  f.entries = {xex, folder};
  for (int i = 0; i < kFiles; ++i) {
    qst::test::StfsFixtureEntry file;
    file.name = "part" + std::to_string(i) + ".bin";
    file.parent = 1;
    file.noise_size = bytes / kFiles;
    file.noise_seed = static_cast<std::uint32_t>(i + 1);
    f.entries.push_back(file);
  }
  qst::test::WriteStfsPackage(path, f);
}

void WriteDisc(const std::string& path, std::uint64_t bytes) {
  std::vector<qst::test::XdvdfsNode> media;
  for (int i = 0; i < kFiles; ++i) {
    qst::test::XdvdfsNode file;
    file.name = "part" + std::to_string(i) + ".bin";
    file.noise_size = bytes / kFiles;
    file.noise_seed = static_cast<std::uint32_t>(i + 1);
    media.push_back(file);
  }
  qst::test::WriteXdvdfsImage(
      path, qst::test::XdvdfsImageOf({qst::test::XdvdfsFile("default.xex", "XEX2"),
                                     qst::test::XdvdfsFolder("media", std::move(media))}));
}

std::string ExtractPackage(const std::string& package_path, const std::string& destination) {
  qst::stfs::StfsPackage package;
  std::string error;
  qst::Task task;  // what the install job ties the callback to
  const auto progress = [&](const qst::stfs::StfsEntry&, std::uint64_t done, std::uint64_t total) {
    task.done.store(static_cast<std::int64_t>(done));
    task.total.store(static_cast<std::int64_t>(total));
    return !task.cancel.load();
  };
  if (!package.Open(package_path, &error) || !package.ExtractAll(destination, progress, &error)) return error;
  return "";
}

std::string ExtractDisc(const std::string& image, const std::string& destination) {
  qst::Task task;
  return qst::ExtractXbox360Disc(task, image, destination);
}

struct Run {
  double seconds = 0;
  long peak_kib = 0;
  bool ok = false;
};

// Runs the extraction in a child process, timed up to a sync, with the child's own peak memory.
Run ExtractInChild(const std::function<std::string()>& extract) {
  Run run;
  std::system("sync");
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const std::string error = extract();
    if (!error.empty()) std::fprintf(stderr, "extraction failed: %s\n", error.c_str());
    _exit(error.empty() ? 0 : 1);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return run;
  std::system("sync");
  run.seconds = SecondsSince(start);
  run.peak_kib = usage.ru_maxrss;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

double TimeShell(const std::string& command) {
  std::system("sync");
  const auto start = std::chrono::steady_clock::now();
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "failed: %s\n", command.c_str());
    std::exit(1);
  }
  return SecondsSince(start);
}

double Spread(const std::vector<double>& seconds) {
  return *std::max_element(seconds.begin(), seconds.end()) - *std::min_element(seconds.begin(), seconds.end());
}

// Times one kind of image against cp; false when an extraction failed.
bool Compare(const char* what, const qst::bench::BenchRun& run, const std::string& image,
             const std::function<std::string(const std::string&)>& extract) {
  const std::string out = (run.folder / "out").string();
  const std::string copy = (run.folder / "copy.bin").string();
  const std::string cp = "cp " + Quoted(image) + " " + Quoted(copy);
  std::system(("cat " + Quoted(image) + " > /dev/null").c_str());
  // One untimed round of each first: fresh memory costs more than the copy on some virtual machines.
  extract(out);
  fs::remove_all(out);
  TimeShell(cp);
  fs::remove(copy);

  std::vector<double> ours, plain, synced, ratios;
  long peak = 0;
  for (int round = 1; round <= run.rounds; ++round) {
    const Run r = ExtractInChild([&] { return extract(out); });
    fs::remove_all(out);
    if (!r.ok) return false;
    const double cp_time = TimeShell(cp);
    fs::remove(copy);
    const double cp_sync_time = TimeShell(cp + " && sync " + Quoted(copy));
    fs::remove(copy);
    std::printf("%s round %d: extract + sync %.3f s (%.0f MiB/s, peak %ld KiB), cp %.3f s, cp + sync %.3f s\n",
                what, round, r.seconds, 1024 / r.seconds, r.peak_kib, cp_time, cp_sync_time);
    ours.push_back(r.seconds);
    plain.push_back(cp_time);
    synced.push_back(cp_sync_time);
    ratios.push_back(cp_sync_time / r.seconds);
    peak = std::max(peak, r.peak_kib);
  }
  std::printf("%s median: extract %.3f s (spread %.3f), cp %.3f s (spread %.3f), cp + sync %.3f s (spread %.3f)\n",
              what, qst::bench::Median(ours), Spread(ours), qst::bench::Median(plain), Spread(plain),
              qst::bench::Median(synced), Spread(synced));
  std::printf("%s speed against cp + sync: median of rounds %.2f (min %.2f, max %.2f; goal at least 0.80); "
              "against plain cp %.2f; peak memory %ld KiB\n",
              what, qst::bench::Median(ratios), *std::min_element(ratios.begin(), ratios.end()),
              *std::max_element(ratios.begin(), ratios.end()), qst::bench::Median(plain) / qst::bench::Median(ours),
              peak);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const qst::bench::BenchRun run = qst::bench::StartBenchRun(argc, argv, "qst-bench-xbox-", 5);
  const std::string package = (run.folder / "game.package").string();
  const std::string disc = (run.folder / "game.iso").string();
  const std::string small_package = (run.folder / "small.package").string();
  const std::string small_disc = (run.folder / "small.iso").string();
  std::printf("making a %llu MiB package and disc image in %s\n", static_cast<unsigned long long>(kLargeBytes >> 20),
              run.folder.c_str());
  WritePackage(package, kLargeBytes);
  WriteDisc(disc, kLargeBytes);
  WritePackage(small_package, kSmallBytes);
  WriteDisc(small_disc, kSmallBytes);

  const std::string out = (run.folder / "out").string();
  const Run small_p = ExtractInChild([&] { return ExtractPackage(small_package, out); });
  fs::remove_all(out);
  const Run small_d = ExtractInChild([&] { return ExtractDisc(small_disc, out); });
  fs::remove_all(out);
  std::printf("128 MiB: package peak %ld KiB, disc image peak %ld KiB (this process: %ld KiB)\n", small_p.peak_kib,
              small_d.peak_kib, qst::bench::PeakKiB());

  const bool ok = small_p.ok && small_d.ok &&
                  Compare("package", run, package, [&](const std::string& to) { return ExtractPackage(package, to); }) &&
                  Compare("disc image", run, disc, [&](const std::string& to) { return ExtractDisc(disc, to); });
  fs::remove_all(run.folder);
  return ok ? 0 : 1;
}
