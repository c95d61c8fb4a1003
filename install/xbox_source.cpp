#include "install/xbox_source.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/file_helpers.h"
#include "core/install_layout.h"
#include "install/byte_order.h"
#include "install/psx_disc_text.h"
#include "install/stfs_package.h"
#include "install/xex_title_id.h"
#include "platform/paths.h"
#include "platform/regular_file.h"
#include "update/ascii_case.h"

namespace qst::hub {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kPackageCheckBytes = 1024;
constexpr std::size_t kContentTypeAt = 0x344;
constexpr std::size_t kTitleIdAt = 0x360;
constexpr std::uint32_t kGameContentType = 0x000D0000;

// Up to `count` bytes from the start of a regular file; fewer when the file is shorter, none when it is not one.
std::vector<unsigned char> ReadFileStart(const std::string& path, std::size_t count) {
  std::vector<unsigned char> bytes(count);
  std::FILE* file = plat::OpenRegularFileForReading(path);
  if (!file) return {};
  std::size_t n = 0;
  while (n < count) {
    const std::size_t got = std::fread(bytes.data() + n, 1, count - n, file);
    if (got == 0) break;
    n += got;
  }
  std::fclose(file);
  bytes.resize(n);
  return bytes;
}

bool IsDefaultXex(const fs::path& name) { return LowerAscii(PathToUtf8(name)) == "default.xex"; }

}  // namespace

std::uint32_t XexFileTitleId(const std::string& path) {
  const std::vector<unsigned char> header = ReadFileStart(path, kXexTitleIdBytes);
  return XexHeaderTitleId(header.data(), header.size());
}

std::uint32_t PackageTitleId(const std::string& path) {
  const std::vector<unsigned char> header = ReadFileStart(path, kPackageCheckBytes);
  if (header.size() < kPackageCheckBytes) return 0;
  if (!stfs::IsStfsMagic(header.data()) || Big32(header.data() + kContentTypeAt) != kGameContentType) return 0;
  return Big32(header.data() + kTitleIdAt);
}

bool ConsiderSourceCandidate(GameSource& best, std::uint32_t wanted_title_id, const std::string& path,
                             bool is_folder, std::uint32_t title_id) {
  if (title_id == 0) return false;
  if (title_id == wanted_title_id) {
    best = GameSource{path, is_folder, title_id};
    return true;
  }
  if (best.title_id == 0) best = GameSource{path, is_folder, title_id};
  return false;
}

GameSource FindXboxSource(const std::string& path, std::uint32_t wanted_title_id) {
  GameSource best;
  std::error_code ec;
  const fs::file_status status = fs::status(PathFromUtf8(path), ec);

  // 1. A file the user chose is taken as what it is, whatever its size or name.
  if (fs::is_regular_file(status)) {
    if (IsDefaultXex(PathFromUtf8(FileNameOf(path)))) {
      const std::string folder = FolderOf(path);
      ConsiderSourceCandidate(best, wanted_title_id, folder.empty() ? "." : folder, true, XexFileTitleId(path));
    } else {
      ConsiderSourceCandidate(best, wanted_title_id, path, false, PackageTitleId(path));
    }
    return best;
  }
  if (!fs::is_directory(status)) return {};

  // 2. A folder: the game extracted right there, then what lies below it.
  if (ConsiderSourceCandidate(best, wanted_title_id, path, true, XexFileTitleId(plat::JoinPath(path, "default.xex")))) {
    return best;
  }
  fs::recursive_directory_iterator it(PathFromUtf8(path), fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Entries at the deepest level are looked at, but what lies inside them is not.
    if (it.depth() >= kMaxSourceDepth) it.disable_recursion_pending();
    std::error_code entry_error;
    if (!it->is_regular_file(entry_error)) continue;
    const fs::path& entry = it->path();
    const std::string entry_path = PathToUtf8(entry);
    bool found = false;
    if (IsDefaultXex(entry.filename())) {
      found = ConsiderSourceCandidate(best, wanted_title_id, PathToUtf8(entry.parent_path()), true,
                                      XexFileTitleId(entry_path));
    } else if (!entry.has_extension() && it->file_size(entry_error) >= kMinPackageBytes && !entry_error) {
      found = ConsiderSourceCandidate(best, wanted_title_id, entry_path, false, PackageTitleId(entry_path));
    }
    if (found) return best;
  }

  // 3. Not the wanted game: only which other game was seen, so that the refusal can name it.
  return GameSource{"", false, best.title_id};
}

}  // namespace qst::hub
