#include "install/data_folder.h"

#include <filesystem>
#include <system_error>

#include "core/file_helpers.h"

namespace qst::hub {
namespace {

namespace fs = std::filesystem;

bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(PathFromUtf8(path), ec));
}

}  // namespace

void RemoveTree(const std::string& path) {
  std::error_code ec;
  fs::remove_all(PathFromUtf8(path), ec);
}

std::string ReplaceDataFolder(const std::string& staging, const std::string& destination) {
  const std::string old = destination + ".old";
  std::error_code ec;
  const bool had_data = Exists(destination);
  if (had_data) {
    // A ".old" beside a data folder is what an earlier replace failed to remove.
    RemoveTree(old);
    fs::rename(PathFromUtf8(destination), PathFromUtf8(old), ec);
    if (ec) return ec.message();
  }
  fs::rename(PathFromUtf8(staging), PathFromUtf8(destination), ec);
  if (ec) {
    std::error_code ignored;
    if (had_data) fs::rename(PathFromUtf8(old), PathFromUtf8(destination), ignored);
    return ec.message();
  }
  // Without a data folder, a ".old" is the data an interrupted replace set aside; the new copy supersedes it.
  RemoveTree(old);
  return {};
}

}  // namespace qst::hub
