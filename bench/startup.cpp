// Start-up benchmark: the time from process start to a written screenshot (--frames 1) and the peak memory of
// the launcher, beside the bare SDL2 + ImGui + GL window program doing the same, and the ratio of the two.
// Needs a display (run it under xvfb-run). The launcher is copied into a fresh base folder for every run.
//   bench_startup [--runs N] [--launcher PATH] [--bare PATH]
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t kShotBytes = 54 + 1440 * 3 * 860;  // the BMP of a 1440 x 860 window

struct Sample {
  double to_screenshot_ms = 0;  // process start until the screenshot file is complete
  double to_exit_ms = 0;
  long peak_kib = 0;
};

std::string SelfFolder() {
  std::error_code ec;
  return fs::read_symlink("/proc/self/exe", ec).parent_path().string();
}

// Runs `argv` in `folder`; returns false when it could not start or failed.
bool Measure(const std::vector<std::string>& argv, const std::string& folder, const std::string& shot, Sample* out) {
  std::error_code ec;
  fs::remove(shot, ec);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  bool shot_seen = false;
  int status = 0;
  rusage usage{};
  while (true) {
    if (!shot_seen && fs::exists(shot, ec) && fs::file_size(shot, ec) >= kShotBytes) {
      shot_seen = true;
      out->to_screenshot_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    const pid_t done = wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  out->to_exit_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (!shot_seen) out->to_screenshot_ms = out->to_exit_ms;
  out->peak_kib = usage.ru_maxrss;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && fs::exists(shot, ec);
}

Sample Median(std::vector<Sample> samples) {
  auto mid = [&](auto key) {
    std::vector<double> v;
    for (const Sample& s : samples) v.push_back(key(s));
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  Sample m;
  m.to_screenshot_ms = mid([](const Sample& s) { return s.to_screenshot_ms; });
  m.to_exit_ms = mid([](const Sample& s) { return s.to_exit_ms; });
  m.peak_kib = static_cast<long>(mid([](const Sample& s) { return static_cast<double>(s.peak_kib); }));
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  std::string launcher = SelfFolder() + "/../TobbleSkidorama";
  std::string bare = SelfFolder() + "/bench_bare_window";
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--launcher") == 0) launcher = argv[++i];
    else if (std::strcmp(argv[i], "--bare") == 0) bare = argv[++i];
  }
  char pattern[] = "/tmp/qst-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string base = pattern;
  const std::string copy = base + "/" + fs::path(launcher).filename().string();
  std::error_code ec;
  fs::copy_file(launcher, copy, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    std::fprintf(stderr, "cannot copy %s: %s\n", launcher.c_str(), ec.message().c_str());
    return 1;
  }
  setenv("SDL_AUDIODRIVER", "dummy", 0);

  std::vector<Sample> ours;
  std::vector<Sample> bares;
  for (int i = 0; i < runs; ++i) {
    Sample s;
    if (!Measure({copy, "--screenshot", "shot.bmp", "--frames", "1", "--offline"}, base, base + "/shot.bmp", &s)) {
      std::fprintf(stderr, "the launcher run failed\n");
      return 1;
    }
    ours.push_back(s);
    if (!Measure({bare, "--screenshot", "bare.bmp", "--frames", "1"}, base, base + "/bare.bmp", &s)) {
      std::fprintf(stderr, "the bare window run failed\n");
      return 1;
    }
    bares.push_back(s);
  }
  fs::remove_all(base, ec);

  const Sample a = Median(ours);
  const Sample b = Median(bares);
  std::printf("median of %d runs       to screenshot   to exit    peak memory\n", runs);
  std::printf("launcher                %9.1f ms  %8.1f ms  %8ld KiB\n", a.to_screenshot_ms, a.to_exit_ms, a.peak_kib);
  std::printf("bare SDL+ImGui+GL       %9.1f ms  %8.1f ms  %8ld KiB\n", b.to_screenshot_ms, b.to_exit_ms, b.peak_kib);
  const double time_ratio = a.to_screenshot_ms / b.to_screenshot_ms;
  const double memory_ratio = static_cast<double>(a.peak_kib) / static_cast<double>(b.peak_kib);
  std::printf("ratio                   %9.2fx     %17.2fx (goal: under 2x)\n", time_ratio, memory_ratio);
  return 0;
}
