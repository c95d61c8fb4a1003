#include "update/install_files.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

#include "core/file_helpers.h"
#include "platform/disk_flush.h"
#include "platform/files.h"
#include "platform/page_buffer.h"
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

// The folder that holds `relative` inside `folder`.
std::string FolderOf(const std::string& folder, const std::string& relative) {
  const std::string parent = ParentOf(relative);
  return parent.empty() ? folder : plat::JoinPath(folder, parent);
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
fs::perms ModeFor(const fs::file_status& source, const fs::file_status& target, bool program) {
  fs::perms mode = fs::is_regular_file(target) ? target.permissions() & fs::perms::mask
                                               : source.permissions() & fs::perms::all;
  if (!program) return mode;
  mode |= fs::perms::owner_exec;
  if ((mode & fs::perms::group_read) != fs::perms::none) mode |= fs::perms::group_exec;
  if ((mode & fs::perms::others_read) != fs::perms::none) mode |= fs::perms::others_exec;
  return mode;
}

// The system's reason for the call that just failed; never "no error".
std::error_code LastError() {
  const int code = errno;
  return code != 0 ? std::error_code(code, std::generic_category()) : std::make_error_code(std::errc::io_error);
}

// Copies `from` to `to` and gives the copy `mode`. The copy is always created afresh (a file or link left at that
// name is unlinked first), so that the write lands in a new file of our own and never through a link. `error`
// carries the system's own reason.
bool CopyNew(const std::string& from, const std::string& to, fs::perms mode, plat::PageBuffer& buffer,
             std::error_code& error) {
  error.clear();
  std::FILE* in = plat::OpenRegularFileForReading(from);
  if (in == nullptr) {
    error = LastError();
    return false;
  }
  std::FILE* out = plat::OpenFile(to, "wbx");
  if (out == nullptr && errno == EEXIST && RemoveNonFolder(to, error)) out = plat::OpenFile(to, "wbx");
  if (out == nullptr) {
    if (!error) error = LastError();
    std::fclose(in);
    return false;
  }
  // The blocks go straight between the files and this buffer: a stream buffer of its own would only add a copy
  // and a look at each file to size it.
  std::setvbuf(in, nullptr, _IONBF, 0);
  std::setvbuf(out, nullptr, _IONBF, 0);
  std::int64_t written = 0;
  for (;;) {
    std::size_t got = std::fread(buffer.data(), 1, buffer.size(), in);
    if (got > 0 && std::fwrite(buffer.data(), 1, got, out) != got) {
      error = LastError();
      break;
    }
    if (got < buffer.size()) {  // the end of the file, or a failed read
      if (std::ferror(in)) error = LastError();
      break;
    }
    // A large file's blocks start on their way to the disk as they are written, so that it does not pile up
    // unwritten memory; a file of one block waits for the flush of the whole batch.
    plat::StartWriteBack(out, written, static_cast<std::int64_t>(got));
    written += static_cast<std::int64_t>(got);
  }
  std::fclose(in);
  if (std::fclose(out) != 0 && !error) error = LastError();
  if (!error) {
    std::error_code ignored;
    fs::permissions(PathFromUtf8(to), mode, fs::perm_options::replace, ignored);
  }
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
    // Missing, unreadable, not a regular file, or the wrong size: it needs installing. The size is read only of
    // a regular file (links followed), so this one look answers all four.
    std::error_code error;
    const std::uintmax_t size = fs::file_size(PathFromUtf8(target), error);
    if (error || size != entry.size) {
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
  plat::PageBuffer buffer(kCopyBlockBytes);

  // Pass 1: every new copy is written beside its target; the folder's own files are not touched yet. Every
  // path is checked before anything is written; the folders on the way are checked once each, not once for
  // every file in them.
  std::vector<fs::file_status> sources(paths.size());
  std::set<std::string> checked_parents;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const std::string& path = paths[i];
    if (!IsSafeRelativePath(path)) return {kInstallMissingFile, path};
    const std::string parent = ParentOf(path);
    if (!parent.empty() && checked_parents.insert(parent).second) {
      // A parent that is a link could carry the write out of the folder. It is the folder's state, not the
      // update's, so it is named: trying again cannot help until it is put right.
      std::string link;
      if (!IsSafePathInFolder(folder, parent, &link)) {
        if (link.empty()) {
          Log(log, "install: cannot look at the folders on the way to " + path);
          return {kInstallWriteFailed, path};
        }
        Log(log, "install: " + link + " is a link, so " + path + " is not installed through it");
        return {kInstallThroughLink, link};
      }
      if (!IsSafePathInFolder(source, parent)) {
        Log(log, "install: not in the update: " + path);
        return {kInstallMissingFile, path};
      }
    }
    // The file itself must be a regular file, not a link to one.
    std::error_code error;
    sources[i] = fs::symlink_status(PathFromUtf8(plat::JoinPath(source, path)), error);
    if (error || !fs::is_regular_file(sources[i])) {
      Log(log, "install: not in the update: " + path);
      return {kInstallMissingFile, path};
    }
  }
  // The last file's copy is written first. In an update that is the file list, so from the first copy on, a
  // start after a crash finds the list waiting beside the installed one and knows every other waiting copy.
  // Each folder that receives copies is watched from before the first of them is written, so that the one
  // flush below answers for all of them.
  plat::FileSystemFlush new_copies_flush;
  std::set<std::string> ready_parents;
  for (std::size_t n = 0; n < paths.size(); ++n) {
    const std::size_t i = n == 0 ? paths.size() - 1 : n - 1;
    const std::string& path = paths[i];
    const std::string parent = ParentOf(path);
    const std::string target = plat::JoinPath(folder, path);
    std::error_code error;
    bool written = true;
    if (ready_parents.insert(parent).second) {
      for (std::string& dir : MissingParents(folder, path)) run.created_dirs.push_back(std::move(dir));
      const std::string parent_dir = FolderOf(folder, path);
      if (!parent.empty()) fs::create_directories(PathFromUtf8(parent_dir), error);
      if (!error && !new_copies_flush.Watch(parent_dir)) error = LastError();
      written = !error;
    }
    if (written) {
      std::error_code ignored;
      const fs::file_status replaced = fs::symlink_status(PathFromUtf8(target), ignored);
      const bool is_program = !program.empty() && LowerAscii(path) == program;
      run.new_copies.push_back(target + ".new");
      written = CopyNew(plat::JoinPath(source, path), target + ".new", ModeFor(sources[i], replaced, is_program),
                        buffer, error);
    }
    if (!written) {
      Log(log, "install: could not write " + path + ".new: " + error.message());
      Discard(run);
      return {kInstallWriteFailed, path};
    }
    Reached(InstallStep::kNewCopyWritten, i);
  }
  // No name in the folder may ever point at data that is not on the disk, and a start after a crash must find
  // every waiting copy whole. One flush of the file system puts every copy's data, mode and name there at once;
  // flushing each copy instead would cost a flush of the disk per file (syncing each one's metadata commits the
  // file system's journal each time). A write the disk refused, often seen only now, fails the install here,
  // before anything in the folder was changed.
  if (!new_copies_flush.Flush()) {
    const std::error_code error = LastError();
    Log(log, "install: could not write the new copies to the disk: " + error.message());
    Discard(run);
    return {kInstallWriteFailed, ""};
  }

  // Pass 2: each target steps aside as .old and its new copy takes its place: plain renames, the folders
  // flushed together afterwards. Every file but the last is in place on the disk before the last (the file
  // list, in an update) is moved in, so that a crash can never leave the new list beside files it does not
  // describe.
  std::set<std::string> touched_folders;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const std::string& path = paths[i];
    const std::string target = plat::JoinPath(folder, path);
    const std::string old_copy = target + ".old";
    if (i + 1 == paths.size()) {
      for (const std::string& dir : touched_folders) plat::FlushFolder(dir);
    }
    touched_folders.insert(FolderOf(folder, path));
    // The rename is the look: a target that is not there has nothing to step aside. An old copy left by an
    // earlier run is replaced by it.
    std::error_code error;
    const bool had_old = RenamePath(target, old_copy, error);
    if (!had_old && error != std::errc::no_such_file_or_directory) {
      Log(log, "install: " + path + " is in use (" + error.message() + "): undoing the update");
      UndoInstall(run);
      return {kInstallMoveFailed, path};
    }
    if (had_old) Reached(InstallStep::kMovedAside, i);
    if (!RenamePath(target + ".new", target, error)) {
      Log(log, "install: could not put " + path + " in place (" + error.message() + "): undoing the update");
      std::error_code ignored;
      if (had_old) RenamePath(old_copy, target, ignored);
      UndoInstall(run);
      return {kInstallMoveFailed, path};
    }
    run.moved.push_back({target, had_old});
    Reached(InstallStep::kMovedIn, i);
  }
  // The moves are on the disk before any old copy goes: until then a crash must still find them to put back.
  if (!paths.empty()) plat::FlushFolder(FolderOf(folder, paths.back()));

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
