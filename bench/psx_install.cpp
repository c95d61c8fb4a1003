// Installing a PlayStation disc image against a plain `cp` of the same file: the install copies through the
// task's progress and cancel checks, then reads the copy's serial back and renames the folder into place.
// Prints both times and the ratio cp / install (1.0 means as fast as cp; the goal is at least 0.8).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/hub_config.h"
#include "core/task.h"
#include "bench/bench_common.h"
#include "install/psx_disc_install.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kImageBytes = 700ull << 20;
constexpr std::size_t kRaw = 2352;
constexpr int kRounds = 5;

void Put32(unsigned char* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(v >> (8 * i));
}

// A raw mode 2 image whose every sector carries sync and header, with just enough ISO 9660 in it for the
// install to find SYSTEM.CNF: the volume descriptor at 16, the root directory at 18, the file at 19.
bool WriteImage(const std::string& path) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  std::vector<unsigned char> sector(kRaw);
  std::uint32_t noise = 0x9E3779B9u;
  const std::uint64_t count = kImageBytes / kRaw;
  bool ok = true;
  for (std::uint64_t i = 0; i < count && ok; ++i) {
    unsigned char* data = sector.data() + 24;
    for (std::size_t k = 0; k < kRaw; ++k) {
      noise ^= noise << 13;
      noise ^= noise >> 17;
      noise ^= noise << 5;
      sector[k] = static_cast<unsigned char>(noise);
    }
    std::memset(sector.data(), 0xFF, 12);
    sector[0] = sector[11] = 0;
    sector[15] = 2;
    if (i == 16 || i == 18 || i == 19) std::memset(data, 0, 2048);
    if (i == 16) {
      data[0] = 1;
      std::memcpy(data + 1, "CD001", 5);
      Put32(data + 156 + 2, 18);
      Put32(data + 156 + 10, 2048);
    } else if (i == 18) {
      data[0] = 46;
      Put32(data + 2, 19);
      Put32(data + 10, 29);
      data[32] = 12;
      std::memcpy(data + 33, "SYSTEM.CNF;1", 12);
    } else if (i == 19) {
      std::memcpy(data, "BOOT = cdrom:\\QRSU_004.17;1\r\n", 29);
    }
    ok = std::fwrite(sector.data(), 1, kRaw, out) == kRaw;
  }
  return std::fclose(out) == 0 && ok;
}

}  // namespace

int main() {
  qst::hub::GetHubConfig() = qst::hub::MakeHubConfig();
  const qst::hub::GameInfo& game = qst::hub::Games().front();

  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  const fs::path root = fs::temp_directory_path() / ("psx-install-bench-" + std::to_string(stamp));
  fs::create_directories(root / "source");
  const std::string image = (root / "source/Tobble Skidorama (USA).bin").string();
  if (!WriteImage(image)) {
    std::fprintf(stderr, "cannot write the image in %s\n", root.c_str());
    return 1;
  }
  const std::string destination = (root / "games/tobble_skidorama/game").string();
  const std::string copy = (root / "copy.bin").string();

  std::vector<double> installs;
  std::vector<double> cps;
  std::vector<double> ratios;
  for (int round = 0; round < kRounds; ++round) {
    // Both start from the same state: the source in the page cache, no copy at the target, nothing dirty waiting
    // to be written.
    std::error_code ignored;
    fs::remove_all(root / "games", ignored);
    std::system(("cat '" + image + "' > /dev/null; sync").c_str());
    auto start = std::chrono::steady_clock::now();
    qst::Task task;
    std::string error = qst::hub::RunPsxDiscInstall(task, game, image, destination);
    std::system("sync");
    double install = qst::bench::SecondsSince(start);
    if (!error.empty()) {
      std::fprintf(stderr, "install failed: %s\n", error.c_str());
      return 1;
    }

    std::system(("cat '" + image + "' > /dev/null; sync").c_str());
    start = std::chrono::steady_clock::now();
    if (std::system(("cp '" + image + "' '" + copy + "'").c_str()) != 0) return 1;
    std::system("sync");
    double cp = qst::bench::SecondsSince(start);
    fs::remove(copy);

    std::printf("round %d: install %.3f s, cp %.3f s\n", round + 1, install, cp);
    installs.push_back(install);
    cps.push_back(cp);
    ratios.push_back(cp / install);
  }
  std::error_code ec;
  fs::remove_all(root, ec);

  // Writing back 700 MiB is at the mercy of the disk and of everything else writing to it: the best round of each
  // shows what the code costs, the median how a busy machine treats it.
  const double best_install = qst::bench::Best(installs);
  const double best_cp = qst::bench::Best(cps);
  const double mib = static_cast<double>(kImageBytes) / (1 << 20);
  std::printf("700 MiB raw image, best of %d: install %.3f s (%.0f MiB/s), cp %.3f s (%.0f MiB/s)\n", kRounds,
              best_install, mib / best_install, best_cp, mib / best_cp);
  std::printf("ratio cp/install: best rounds %.2f, median of rounds %.2f (goal 0.80)\n", best_cp / best_install,
              qst::bench::Median(ratios));
  return 0;
}
