// Start-up benchmark: the time from process start to a written screenshot (--frames 1) and the peak memory of
// the launcher, beside the bare SDL2 + ImGui + GL window program doing the same. The two run alternately, one of
// each a round, after one warm-up round that is not counted; it prints the median and the spread (lowest to
// highest) of each, and of the ratio of the two in each round, against the goals.
// Needs a display (run it under xvfb-run). The launcher is copied into a fresh base folder for the runs.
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

// The median and the spread of a list of values.
struct Figures {
  double median = 0;
  double low = 0;
  double high = 0;
};

Figures FiguresOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  Figures f;
  f.median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
  f.low = values.front();
  f.high = values.back();
  return f;
}

template <typename Key>
Figures FiguresOf(const std::vector<Sample>& samples, Key key) {
  std::vector<double> values;
  for (const Sample& s : samples) values.push_back(key(s));
  return FiguresOf(values);
}

template <typename Key>
Figures RatioFigures(const std::vector<Sample>& ours, const std::vector<Sample>& bares, Key key) {
  std::vector<double> ratios;
  for (size_t i = 0; i < ours.size(); ++i) ratios.push_back(key(ours[i]) / key(bares[i]));
  return FiguresOf(ratios);
}

double Screenshot(const Sample& s) { return s.to_screenshot_ms; }
double Exit(const Sample& s) { return s.to_exit_ms; }
double Peak(const Sample& s) { return static_cast<double>(s.peak_kib); }

void PrintRow(const char* name, const Figures& shot, const Figures& exit, const Figures& peak) {
  std::printf("%-20s %8.1f ms [%6.1f .. %6.1f]  %8.1f ms [%6.1f .. %6.1f]  %7.0f KiB [%6.0f .. %6.0f]\n", name,
              shot.median, shot.low, shot.high, exit.median, exit.low, exit.high, peak.median, peak.low, peak.high);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 11;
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
  for (int i = 0; i <= runs; ++i) {
    Sample a, b;
    if (!Measure({copy, "--screenshot", "shot.bmp", "--frames", "1", "--offline"}, base, base + "/shot.bmp", &a)) {
      std::fprintf(stderr, "the launcher run failed\n");
      return 1;
    }
    if (!Measure({bare, "--screenshot", "bare.bmp", "--frames", "1"}, base, base + "/bare.bmp", &b)) {
      std::fprintf(stderr, "the bare window run failed\n");
      return 1;
    }
    if (i == 0) continue;  // the warm-up round: libraries and files come into the page cache
    ours.push_back(a);
    bares.push_back(b);
  }
  fs::remove_all(base, ec);

  std::printf("%d rounds, launcher and bare window alternately; median [lowest .. highest]\n", runs);
  std::printf("%-21s%-32s%-32s%s\n", "", "   to screenshot", "   to exit", "   peak memory");
  PrintRow("launcher", FiguresOf(ours, Screenshot), FiguresOf(ours, Exit), FiguresOf(ours, Peak));
  PrintRow("bare SDL+ImGui+GL", FiguresOf(bares, Screenshot), FiguresOf(bares, Exit), FiguresOf(bares, Peak));
  const Figures time = RatioFigures(ours, bares, Screenshot);
  const Figures memory = RatioFigures(ours, bares, Peak);
  std::printf("ratio to screenshot  %6.2fx [%.2fx .. %.2fx]  goal <= 1.5x: %s\n", time.median, time.low, time.high,
              time.median <= 1.5 ? "met" : "not met");
  std::printf("ratio peak memory    %6.2fx [%.2fx .. %.2fx]  goal <= 1.3x: %s\n", memory.median, memory.low,
              memory.high, memory.median <= 1.3 ? "met" : "not met");
  return 0;
}
