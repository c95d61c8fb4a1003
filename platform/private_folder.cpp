#include "platform/private_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/known_folders.h"

namespace qst::plat {
namespace {

constexpr const char* kLauncherFolder = "qst-launcher";

std::string AbsoluteFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return "";
  std::string text = value;
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// A real folder (not a link) of this user that nobody else may enter, as a runtime folder must be.
bool IsPrivateFolderOfOurs(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
         (info.st_mode & 077) == 0;
}

// Where UserTempFolder lives, and whether that place is a cache folder that may be made when missing.
std::string UserTempParent(bool* is_cache) {
  *is_cache = false;
  const std::string runtime = AbsoluteFromEnvironment("XDG_RUNTIME_DIR");
  if (!runtime.empty() && IsPrivateFolderOfOurs(runtime)) return runtime;
  *is_cache = true;
  const std::string cache = AbsoluteFromEnvironment("XDG_CACHE_HOME");
  if (!cache.empty()) return cache;
  const std::string home = HomeFolder();
  return home.empty() ? "" : (home == "/" ? "" : home) + "/.cache";
}

}  // namespace

std::string SystemTempFolder() {
  std::error_code error;
  std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  // TMPDIR naming a folder that is not there: the system's own one.
  if (error) return "/tmp";
  std::string text = folder.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

bool MakePrivateFolder(const std::string& path) {
  if (path.empty()) return false;
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  // Opened without following a final link, so the checks below are about the folder itself and nothing
  // can be swapped in between the check and the narrowing of its access.
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
  if (ok && (info.st_mode & 07777) != 0700) ok = ::fchmod(fd, 0700) == 0;
  ::close(fd);
  return ok;
}

std::string UserTempFolder() {
  bool is_cache = false;
  const std::string parent = UserTempParent(&is_cache);
  return parent.empty() ? "" : parent + "/" + kLauncherFolder;
}

bool MakeUserTempFolder() {
  bool is_cache = false;
  const std::string parent = UserTempParent(&is_cache);
  if (parent.empty()) return false;
  if (is_cache) {
    std::error_code ignored;
    std::filesystem::create_directories(parent, ignored);
  }
  return MakePrivateFolder(parent + "/" + kLauncherFolder);
}

}  // namespace qst::plat
