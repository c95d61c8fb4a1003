// Installing an update file by file (new copies, moves with undo, write-through) and retiring it again, for a tree
// of 10,000 files of 4 KiB and for one file of 1 GiB, each beside a plain `cp -r` (and `rm -r`) of the same tree.
//
//   bench_install_files [folder]   (default: a new folder in the system's temporary folder)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/install_layout.h"
#include "update/install_files.h"
#include "update/manifest.h"
#include "update/retire_files.h"
#include "update/sha256.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 100;
constexpr std::size_t kSmallBytes = 4096;
constexpr std::size_t kLargeBytes = std::size_t{1} << 30;

double Seconds(const std::function<void()>& work) {
  std::system("sync");  // what earlier steps left unwritten is not charged to this one
  auto start = std::chrono::steady_clock::now();
  work();
  std::system("sync");  // and what this one leaves unwritten is
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Shell(const std::string& command) {
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "failed: %s\n", command.c_str());
    std::exit(1);
  }
}

// Writes the release tree and returns its file list.
qst::UpdateManifest WriteRelease(const std::string& root, bool large, std::uint32_t seed) {
  qst::UpdateManifest manifest;
  manifest.version = "bench";
  std::mt19937 random(seed);
  auto write = [&](const std::string& path, std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; i += 4) {
      std::uint32_t value = random();
      for (std::size_t k = 0; k < 4 && i + k < size; ++k) bytes[i + k] = static_cast<char>(value >> (8 * k));
    }
    fs::create_directories(fs::path(root + "/" + path).parent_path());
    std::ofstream(root + "/" + path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(size));
    manifest.entries.push_back({path, size, qst::Sha256OfBytes(bytes.data(), bytes.size())});
  };
  if (large) {
    write("movie.bin", kLargeBytes);
  } else {
    for (int d = 0; d < kFolders; ++d) {
      for (int f = 0; f < kFilesPerFolder; ++f) {
        write("data" + std::to_string(d) + "/file" + std::to_string(f) + ".bin", kSmallBytes);
      }
    }
  }
  return manifest;
}

std::vector<std::string> PlanOf(const qst::UpdateManifest& manifest) {
  std::vector<std::string> plan;
  for (const auto& entry : manifest.entries) plan.push_back(entry.path);
  return plan;
}

void Run(const std::string& work, const char* name, bool large) {
  const std::string v1 = work + "/v1";
  const std::string v2 = work + "/v2";
  const std::string game = work + "/game";
  const std::string copy = work + "/copy";
  const qst::UpdateManifest first = WriteRelease(v1, large, 1);
  const qst::UpdateManifest second = WriteRelease(v2, large, 2);

  double cp = Seconds([&] { Shell("cp -r '" + v1 + "' '" + copy + "'"); });
  double rm = Seconds([&] { Shell("rm -r '" + copy + "'"); });

  fs::create_directories(game);
  qst::InstallResult result;
  double fresh = Seconds([&] { result = qst::InstallFiles(v1, game, PlanOf(first), nullptr); });
  if (result.code != qst::kInstalled) std::fprintf(stderr, "install failed: %d %s\n", result.code, result.path.c_str());
  double plan_seconds = 0;
  std::vector<std::string> plan;
  plan_seconds = Seconds([&] { plan = qst::PlanInstall(game, second, {}, std::numeric_limits<std::uint64_t>::max()); });
  double over = Seconds([&] { result = qst::InstallFiles(v2, game, plan, nullptr); });
  if (result.code != qst::kInstalled) std::fprintf(stderr, "update failed: %d %s\n", result.code, result.path.c_str());
  std::size_t retired = 0;
  double retire = Seconds([&] { retired = qst::RetireFiles(game, second, qst::UpdateManifest{}, {}, nullptr).size(); });

  std::printf("%s (%zu files)\n", name, first.entries.size());
  std::printf("  cp -r                      %8.3f s\n", cp);
  std::printf("  install into an empty folder %6.3f s   %6.2f x cp -r\n", fresh, fresh / cp);
  std::printf("  plan the next version      %8.3f s   (every file hashed)\n", plan_seconds);
  std::printf("  install over the old one   %8.3f s   %6.2f x cp -r\n", over, over / cp);
  std::printf("  rm -r                      %8.3f s\n", rm);
  std::printf("  retire every file          %8.3f s   %6.2f x rm -r   (%zu retired, each hashed)\n", retire,
              retire / rm, retired);
  fs::remove_all(work);
}

}  // namespace

int main(int argc, char** argv) {
  std::string base = argc > 1 ? argv[1] : qst::hub::PathToUtf8(fs::temp_directory_path() / "qst-bench-install");
  fs::remove_all(base);
  std::printf("SHA-256 with CPU instructions: %s\n", qst::Sha256UsesCpuInstructions() ? "yes" : "no");
  Run(base + "/small", "10,000 files of 4 KiB", false);
  Run(base + "/large", "one file of 1 GiB", true);
  fs::remove_all(base);
  return 0;
}
