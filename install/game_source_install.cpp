#include "install/game_source_install.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/file_helpers.h"
#include "core/install_layout.h"
#include "core/task.h"
#include "install/extracted_file.h"
#include "install/stfs_package.h"
#include "platform/page_buffer.h"
#include "platform/paths.h"
#include "platform/regular_file.h"

namespace qst::hub {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kPieceBytes = 1u << 20;
constexpr const char* kCancelled = "Cancelled.";

std::string SystemText(int error) {
  return error == 0 ? std::string("the file could not be read or written")
                    : std::error_code(error, std::generic_category()).message();
}

std::string CannotRead(const std::error_code& ec) { return "Could not read the folder: " + ec.message(); }

// True when `inner` is `outer` itself or lies anywhere inside it; both are canonical.
bool Holds(const fs::path& outer, const fs::path& inner) {
  auto o = outer.begin();
  auto i = inner.begin();
  for (; o != outer.end(); ++o, ++i) {
    if (i == inner.end() || *o != *i) return false;
  }
  return true;
}

// One folder copied file by file, with the bytes of all of them on the task's counters.
struct FolderCopy {
  Task& task;
  std::uint64_t total = 0;
  std::uint64_t done = 0;
  plat::PageBuffer buffer{kPieceBytes};
};

// The bytes of every regular file below `root`, links to files followed and links to folders not entered. An
// error ends the count early: the copy then shows what it finds.
std::uint64_t CountBytes(const fs::path& root) {
  std::uint64_t total = 0;
  std::error_code ec;
  fs::recursive_directory_iterator it(root, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code entry_error;
    if (!it->is_regular_file(entry_error)) continue;
    const std::uintmax_t size = it->file_size(entry_error);
    if (!entry_error) total += size;
  }
  return total;
}

// Copies one regular file through a private temporary beside its target, which it replaces only once complete.
// Returns the sentence for the user: why the file could not be copied, "Cancelled.", or "" once it is in place.
std::string CopyRegularFile(FolderCopy& copy, const fs::path& from, const std::string& to) {
  const std::string name = PathToUtf8(from.filename());
  errno = 0;
  // Only a regular file is opened, so a FIFO put there since the walk looked cannot block the copy.
  std::FILE* in = plat::OpenRegularFileForReading(PathToUtf8(from));
  if (!in) return "Could not copy " + name + ": " + SystemText(errno);
  ExtractedFile out;
  std::string error;
  errno = 0;
  if (!out.Create(to)) error = SystemText(errno);
  while (error.empty()) {
    const std::size_t n = std::fread(copy.buffer.data(), 1, copy.buffer.size(), in);
    if (n == 0) {
      if (std::ferror(in)) error = SystemText(errno);
      break;
    }
    errno = 0;
    if (!out.Write(copy.buffer.data(), n)) {
      error = SystemText(errno);
      break;
    }
    copy.done += n;
    copy.task.done.store(static_cast<std::int64_t>(copy.done));
    copy.task.total.store(static_cast<std::int64_t>(copy.total));
    // A large file is not waited for to the end once the user has asked to stop.
    if (copy.task.cancel.load()) {
      std::fclose(in);
      return kCancelled;
    }
  }
  std::fclose(in);
  errno = 0;
  if (error.empty() && !out.Commit()) error = SystemText(errno);
  return error.empty() ? std::string() : "Could not copy " + name + ": " + error;
}

std::string CopyFolder(Task& task, const std::string& source, const std::string& destination) {
  // The two places as the system names them, so that relative paths and the test below hold.
  std::error_code ec;
  const fs::path root = fs::canonical(PathFromUtf8(source), ec);
  if (ec) return CannotRead(ec);
  const fs::path target_root = fs::weakly_canonical(PathFromUtf8(destination), ec);
  if (ec) return CannotRead(ec);
  // Copying a folder into a folder inside it would copy the copy again, without end.
  if (Holds(root, target_root)) {
    return "The folder you chose holds the launcher's own game folder, so it cannot be copied. Choose the folder "
           "your copy of the game was extracted to.";
  }

  // First pass: the total, so that the progress means the whole copy.
  FolderCopy copy{task, CountBytes(root)};
  task.done.store(0);
  task.total.store(static_cast<std::int64_t>(copy.total));

  // Second pass: each folder made and each regular file copied in the order the walk meets them. Anything
  // else (a FIFO, a device, a socket, a link to nothing) is not game data and is passed over.
  fs::recursive_directory_iterator it(root, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (task.cancel.load()) return kCancelled;
    const std::string target = plat::JoinPath(PathToUtf8(target_root), PathToUtf8(it->path().lexically_relative(root)));
    std::error_code kind_error;
    if (it->is_directory(kind_error)) {
      // A folder that cannot be made shows as the first file in it that cannot be copied.
      std::error_code ignored;
      fs::create_directories(PathFromUtf8(target), ignored);
    } else if (it->is_regular_file(kind_error)) {
      std::string error = CopyRegularFile(copy, it->path(), target);
      if (!error.empty()) return error;
    }
  }
  if (ec) return CannotRead(ec);
  return {};
}

std::string ExtractPackage(Task& task, const std::string& package_path, const std::string& destination) {
  stfs::StfsPackage package;
  std::string error;
  if (!package.Open(package_path, &error)) return "The package could not be read: " + error;
  const bool extracted = package.ExtractAll(
      destination,
      [&task](const stfs::StfsEntry&, std::uint64_t done, std::uint64_t total) {
        task.done.store(static_cast<std::int64_t>(done));
        task.total.store(static_cast<std::int64_t>(total));
        return !task.cancel.load();
      },
      &error);
  if (task.cancel.load()) return kCancelled;
  if (!extracted) return "The package could not be extracted: " + error;
  return {};
}

}  // namespace

std::string InstallGameSource(Task& task, const GameSource& source, const std::string& destination) {
  // A destination that cannot be made shows as the first file that cannot be written.
  std::error_code ignored;
  fs::create_directories(PathFromUtf8(destination), ignored);
  return source.is_folder ? CopyFolder(task, source.path, destination)
                          : ExtractPackage(task, source.path, destination);
}

}  // namespace qst::hub
