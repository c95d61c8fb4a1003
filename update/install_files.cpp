#include "update/install_files.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

#include "core/file_helpers.h"
#include "platform/files.h"
#include "platform/regular_file.h"
#include "platform/write_back.h"
#include "update/ascii_case.h"
#include "update/game_folder_ops.h"
#include "update/protected_paths.h"
#include "update/sha256.h"
#include "platform/paths.h"

namespace qst {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kCopyBlockBytes = 1u << 20;

std::function<void(InstallStep, std::size_t)>& StepHook() {
  static std::function<void(InstallStep, std::size_t)> hook;
  return hook;
}

void Reached(InstallStep step, std::size_t index) {
  if (StepHook()) StepHook()(step, index);
}

void Log(const InstallLog& log, const std::string& line) {
  if (log) log(line);
}

std::string ParentOf(const std::string& relative) {
  std::size_t slash = relative.find_last_of('/');
  return slash == std::string::npos ? std::string() : relative.substr(0, slash);
}

// One file moved in by pass 2.
struct Moved {
  std::string target;
  bool had_old = false;
};

// What one install has done so far, so that it can be taken back.
struct InstallRun {
  const std::string& folder;
  const InstallLog& log;
  std::vector<std::string> new_copies;      // every .new written
  std::vector<std::string> created_dirs;    // folders made for them, outermost first, in creation order
  std::vector<Moved> moved;                 // targets moved in, in order
};

// Removes every .new copy still present and the folders made for them that are empty again. Only those
// folders go: an empty folder that was there before the install stays.
void Discard(InstallRun& run) {
  for (const std::string& copy : run.new_copies) {
    std::error_code ignored;
    RemoveNonFolder(copy, ignored);
  }
  for (auto it = run.created_dirs.rbegin(); it != run.created_dirs.rend(); ++it) {
    std::error_code error;
    const fs::path dir = PathFromUtf8(*it);
    if (fs::is_directory(fs::symlink_status(dir, error)) && !error && fs::is_empty(dir, error) && !error) {
      fs::remove(dir, error);
    }
  }
}

// Takes back what pass 2 moved, last first: each new file goes and its old copy comes back.
void UndoInstall(InstallRun& run) {
  for (auto it = run.moved.rbegin(); it != run.moved.rend(); ++it) {
    std::error_code error;
    if (!RemoveNonFolder(it->target, error)) {
      std::error_code ignored;
      RenamePath(it->target, it->target + ".undo", ignored);
    }
    if (it->had_old && !RenamePath(it->target + ".old", it->target, error)) {
      Log(run.log, "install: UNDO could not put back " + it->target + ": " + error.message());
    }
  }
  Discard(run);
}

// The parent folders of `relative` that do not exist yet, outermost first.
std::vector<std::string> MissingParents(const std::string& folder, const std::string& relative) {
  std::vector<std::string> missing;
  for (std::string parent = ParentOf(relative); !parent.empty(); parent = ParentOf(parent)) {
    const std::string path = plat::JoinPath(folder, parent);
    if (ExistsHere(path)) break;
    missing.insert(missing.begin(), path);
  }
  return missing;
}

// The new copy gets the mode of the file it replaces, or the update's own when it replaces none; the program
// also needs to be runnable whatever the archive said. The archive's set-user, set-group and sticky bits are never
// taken over: unpacked by an administrator they would make a downloaded program run with the administrator's rights.
void SetMode(const std::string& copy, const std::string& source, const std::string& target, bool program) {
  std::error_code error;
  fs::file_status model = fs::symlink_status(PathFromUtf8(target), error);
  fs::perms keep = fs::perms::mask;
  if (error || !fs::is_regular_file(model)) {
    model = fs::symlink_status(PathFromUtf8(source), error);
    keep = fs::perms::all;
  }
  if (!error && fs::is_regular_file(model)) {
    fs::permissions(PathFromUtf8(copy), model.permissions() & keep, fs::perm_options::replace, error);
  }
  if (!program) return;
  fs::perms mode = fs::status(PathFromUtf8(copy), error).permissions();
  if (error) return;
  fs::perms exec = fs::perms::owner_exec;
  if ((mode & fs::perms::group_read) != fs::perms::none) exec |= fs::perms::group_exec;
  if ((mode & fs::perms::others_read) != fs::perms::none) exec |= fs::perms::others_exec;
  fs::permissions(PathFromUtf8(copy), exec, fs::perm_options::add, error);
}

// The system's reason for the call that just failed; never "no error".
std::error_code LastError() {
  const int code = errno;
  return code != 0 ? std::error_code(code, std::generic_category()) : std::make_error_code(std::errc::io_error);
}

// Copies `from` to `to`, which is unlinked first and then created afresh, so that the write always lands in a
// new file of our own and never through a link left at that name. `error` carries the system's own reason.
bool CopyNew(const std::string& from, const std::string& to, std::vector<char>& buffer, std::error_code& error) {
  error.clear();
  if (ExistsHere(to) && !RemoveNonFolder(to, error)) return false;
  std::FILE* in = plat::OpenRegularFileForReading(from);
  if (in == nullptr) {
    error = LastError();
    return false;
  }
  std::FILE* out = plat::OpenFile(to, "wbx");
  if (out == nullptr) {
    error = LastError();
    std::fclose(in);
    return false;
  }
  std::int64_t written = 0;
  for (;;) {
    std::size_t got = std::fread(buffer.data(), 1, buffer.size(), in);
    if (got == 0) {
      if (std::ferror(in)) error = LastError();
      break;
    }
    if (std::fwrite(buffer.data(), 1, got, out) != got) {
      error = LastError();
      break;
    }
    // Each block starts on its way to the disk now, so a large file does not pile up unwritten memory.
    plat::StartWriteBack(out, written, static_cast<std::int64_t>(got));
    written += static_cast<std::int64_t>(got);
  }
  std::fclose(in);
  if (std::fclose(out) != 0 && !error) error = LastError();
  return !error;
}

// The plan with later spellings of a path already in it (letter case ignored) left out: moving the same file
// in twice would overwrite the one old copy that undo needs.
std::vector<std::string> Unique(const std::vector<std::string>& plan) {
  std::vector<std::string> unique;
  std::set<std::string> seen;
  for (const std::string& path : plan) {
    if (seen.insert(LowerAscii(path)).second) unique.push_back(path);
  }
  return unique;
}

}  // namespace

std::vector<std::string> PlanInstall(const std::string& folder, const UpdateManifest& manifest,
                                     const std::vector<std::string>& protected_paths, std::uint64_t hash_size_limit) {
  std::vector<std::string> plan;
  std::set<std::string> seen;
  for (const ManifestEntry& entry : manifest.entries) {
    if (!seen.insert(LowerAscii(entry.path)).second) continue;
    if (IsProtectedPath(protected_paths, entry.path)) continue;
    const std::string target = plat::JoinPath(folder, entry.path);
    // Missing, unreadable, not a regular file, or the wrong size: it needs installing.
    std::error_code error;
    const fs::path p = PathFromUtf8(target);
    std::uintmax_t size = 0;
    bool regular = fs::is_regular_file(fs::status(p, error)) && !error;
    if (regular) size = fs::file_size(p, error);
    if (!regular || error || size != entry.size) {
      plan.push_back(entry.path);
      continue;
    }
    // A file too large to hash counts as installed when its size is right.
    if (size <= hash_size_limit && Sha256OfFile(target) != entry.sha256) plan.push_back(entry.path);
  }
  return plan;
}

InstallResult InstallFiles(const std::string& source, const std::string& folder, const std::vector<std::string>& plan,
                           const InstallLog& log, const std::string& program_file) {
  const std::vector<std::string> paths = Unique(plan);
  const std::string program = LowerAscii(program_file);
  InstallRun run{folder, log, {}, {}, {}};
  std::vector<char> buffer(kCopyBlockBytes);

  // Pass 1: every new copy is written beside its target; the folder's own files are not touched yet. Every
  // path is checked before anything is written.
  for (const std::string& path : paths) {
    if (!IsSafeRelativePath(path)) return {kInstallMissingFile, path};
    // A parent that is a link could carry the write out of the folder. It is the folder's state, not the
    // update's, so it is named: trying again cannot help until it is put right.
    const std::string parent = ParentOf(path);
    std::string link;
    if (!parent.empty() && !IsSafePathInFolder(folder, parent, &link)) {
      if (link.empty()) {
        Log(log, "install: cannot look at the folders on the way to " + path);
        return {kInstallWriteFailed, path};
      }
      Log(log, "install: " + link + " is a link, so " + path + " is not installed through it");
      return {kInstallThroughLink, link};
    }
    if (!IsSafePathInFolder(source, path) || !IsRegularFileHere(plat::JoinPath(source, path))) {
      Log(log, "install: not in the update: " + path);
      return {kInstallMissingFile, path};
    }
  }
  // The last file's copy is written first. In an update that is the file list, so from the first copy on, a
  // start after a crash finds the list waiting beside the installed one and knows every other waiting copy.
  for (std::size_t n = 0; n < paths.size(); ++n) {
    const std::size_t i = n == 0 ? paths.size() - 1 : n - 1;
    const std::string& path = paths[i];
    const std::string parent = ParentOf(path);
    const std::string from = plat::JoinPath(source, path);
    const std::string target = plat::JoinPath(folder, path);
    for (std::string& dir : MissingParents(folder, path)) run.created_dirs.push_back(std::move(dir));
    std::error_code error;
    bool written = true;
    if (!parent.empty()) {
      fs::create_directories(PathFromUtf8(plat::JoinPath(folder, parent)), error);
      written = !error;
    }
    if (written) {
      run.new_copies.push_back(target + ".new");
      written = CopyNew(from, target + ".new", buffer, error);
    }
    if (!written) {
      Log(log, "install: could not write " + path + ".new: " + error.message());
      Discard(run);
      return {kInstallWriteFailed, path};
    }
    SetMode(target + ".new", from, target, !program.empty() && LowerAscii(path) == program);
    Reached(InstallStep::kNewCopyWritten, i);
  }

  // Pass 2: each target steps aside as .old and its new copy takes its place.
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const std::string& path = paths[i];
    const std::string target = plat::JoinPath(folder, path);
    const std::string old_copy = target + ".old";
    bool had_old = false;
    std::error_code error;
    if (ExistsHere(target)) {
      std::error_code ignored;
      if (ExistsHere(old_copy)) RemoveNonFolder(old_copy, ignored);
      if (!RenamePath(target, old_copy, error)) {
        Log(log, "install: " + path + " is in use (" + error.message() + "): undoing the update");
        UndoInstall(run);
        return {kInstallMoveFailed, path};
      }
      had_old = true;
      Reached(InstallStep::kMovedAside, i);
    }
    // The new copy reaches the disk before its name does.
    if (!MoveReplace(target + ".new", target)) {
      error = LastError();
      Log(log, "install: could not put " + path + " in place (" + error.message() + "): undoing the update");
      std::error_code ignored;
      if (had_old) RenamePath(old_copy, target, ignored);
      UndoInstall(run);
      return {kInstallMoveFailed, path};
    }
    run.moved.push_back({target, had_old});
    Reached(InstallStep::kMovedIn, i);
  }

  // Pass 3: the replaced copies go. One that cannot (a running program on some systems) stays until the
  // next start clears it.
  for (std::size_t i = 0; i < run.moved.size(); ++i) {
    if (!run.moved[i].had_old) continue;
    std::error_code ignored;
    RemoveNonFolder(run.moved[i].target + ".old", ignored);
    Reached(InstallStep::kOldRemoved, i);
  }
  Log(log, "install: " + std::to_string(paths.size()) + " files installed");
  return {};
}

void SetInstallStepHookForTesting(std::function<void(InstallStep step, std::size_t index)> hook) {
  StepHook() = std::move(hook);
}

}  // namespace qst
