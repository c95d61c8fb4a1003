// Home-screen frame rate with the game art on screen, beside the same screen without art (goal: at least 0.9 of
// it). The real launcher draws the home screen offline in its hidden screenshot window, which vsync does not pace,
// once with its art cache filled with pictures of the service's sizes and once with an empty cache. Each round runs
// it for a few and for many frames; the difference of the two run times over the difference of the frame counts is
// the time of one frame, so that start-up, the decode of the art and shutdown fall out.
// Needs a display (run it under xvfb-run).
//   bench_home_frames [--rounds N] [--frames N] [--launcher PATH]
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "core/hub_config.h"
#include "platform/process.h"
#include "support/picture_builder.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSettleFrames = 120;  // by then the art worker has long finished

std::string SelfFolder() {
  std::error_code ec;
  return fs::read_symlink("/proc/self/exe", ec).parent_path().string();
}

// A picture with some detail in it, as art has: a gradient in each channel.
std::string Picture(int width, int height) {
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      unsigned char* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
      p[0] = static_cast<unsigned char>(x * 255 / width);
      p[1] = static_cast<unsigned char>(y * 255 / height);
      p[2] = static_cast<unsigned char>((x + y) & 0xFF);
      p[3] = 255;
    }
  }
  return qst::test::PngBytes(width, height, pixels);
}

// One run of the launcher for `frames` frames in `base`: its time from start to exit, and the processor time it
// used (every thread's, the renderer's included), which other work on a shared machine disturbs far less.
struct RunTime {
  double wall = -1.0;
  double cpu = -1.0;
};

double ChildrenCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

RunTime TimedRun(const std::string& program, const std::string& base, int frames) {
  qst::plat::ProcessSpec spec;
  spec.program = program;
  spec.arguments = {"--screenshot", "shot.bmp", "--offline", "--view", "home", "--frames", std::to_string(frames)};
  spec.working_dir = base;
  spec.extra_env = {{"SDL_AUDIODRIVER", "dummy"}};
  std::string error;
  const double cpu_before = ChildrenCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  const int code = qst::plat::RunAndWait(spec, nullptr, &error);
  RunTime time;
  if (code != 0) {
    std::fprintf(stderr, "the launcher run failed (%d) %s\n", code, error.c_str());
    return time;
  }
  time.wall = qst::bench::SecondsSince(start);
  time.cpu = ChildrenCpuSeconds() - cpu_before;
  return time;
}

// Frames per second of the home screen in `base`, by the clock and by processor time; negative when a run failed.
RunTime FramesPerSecond(const std::string& program, const std::string& base, int frames) {
  const RunTime few = TimedRun(program, base, kSettleFrames);
  const RunTime many = TimedRun(program, base, kSettleFrames + frames);
  RunTime rate;
  if (few.wall < 0 || many.wall < 0 || many.wall <= few.wall || many.cpu <= few.cpu) return rate;
  rate.wall = static_cast<double>(frames) / (many.wall - few.wall);
  rate.cpu = static_cast<double>(frames) / (many.cpu - few.cpu);
  return rate;
}

struct Spread {
  double median = 0, low = 0, high = 0;
};
Spread SpreadOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return {values[values.size() / 2], values.front(), values.back()};
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  int frames = 600;
  std::string launcher = SelfFolder() + "/../TobbleSkidorama";
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--frames") == 0) frames = std::max(60, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--launcher") == 0) launcher = argv[++i];
  }

  // Two base folders with a copy of the launcher each; one has the game's three pictures in its art cache.
  qst::test::TempDir bare, art;
  std::vector<std::string> programs;
  for (const qst::test::TempDir* dir : {&bare, &art}) {
    const std::string copy = dir->path() + "/" + fs::path(launcher).filename().string();
    std::error_code ec;
    fs::copy_file(launcher, copy, fs::copy_options::overwrite_existing, ec);
    if (ec) {
      std::fprintf(stderr, "cannot copy %s: %s\n", launcher.c_str(), ec.message().c_str());
      return 1;
    }
    programs.push_back(copy);
  }
  const std::string folder =
      art.path() + "/cache/art/" + std::to_string(qst::hub::MakeHubConfig().games.at(0).art_id);
  qst::test::WriteFile(folder + "/grid.png", Picture(600, 900));
  qst::test::WriteFile(folder + "/hero.png", Picture(1920, 620));
  qst::test::WriteFile(folder + "/logo.png", Picture(800, 310));

  // Rounds alternate between the two, so that a busy spell of the machine falls on both.
  std::vector<double> wall[2], cpu[2], wall_ratio, cpu_ratio;
  for (int i = 0; i < rounds; ++i) {
    RunTime rate[2];
    for (int k = 0; k < 2; ++k) {
      rate[k] = FramesPerSecond(programs[k], k == 0 ? bare.path() : art.path(), frames);
      if (rate[k].wall <= 0) {
        std::fprintf(stderr, "a round failed\n");
        return 1;
      }
      wall[k].push_back(rate[k].wall);
      cpu[k].push_back(rate[k].cpu);
    }
    wall_ratio.push_back(rate[1].wall / rate[0].wall);
    cpu_ratio.push_back(rate[1].cpu / rate[0].cpu);
    std::printf("round %d: without art %.1f fps (%.1f per cpu second), with art %.1f fps (%.1f per cpu second)\n",
                i + 1, rate[0].wall, rate[0].cpu, rate[1].wall, rate[1].cpu);
  }
  std::printf("home screen, %d frames, %d rounds           median    lowest   highest\n", frames, rounds);
  const struct {
    const char* label;
    const std::vector<double>& values;
  } lines[] = {
      {"without art, frames per second      ", wall[0]}, {"with art, frames per second         ", wall[1]},
      {"with / without                      ", wall_ratio}, {"without art, frames per cpu second  ", cpu[0]},
      {"with art, frames per cpu second     ", cpu[1]},  {"with / without, by cpu time         ", cpu_ratio},
  };
  for (const auto& line : lines) {
    const Spread s = SpreadOf(line.values);
    std::printf("%s %9.2f %9.2f %9.2f\n", line.label, s.median, s.low, s.high);
  }
  std::printf("goal: with / without at least 0.9\n");
  return 0;
}
