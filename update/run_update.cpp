#include "update/run_update.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <system_error>

#include "core/file_helpers.h"
#include "core/install_layout.h"
#include "core/task.h"
#include "update/download.h"
#include "update/game_folder_ops.h"
#include "update/install_leftovers.h"
#include "update/manifest.h"
#include "update/protected_paths.h"
#include "update/retire_files.h"
#include "update/sha256.h"
#include "update/update_sentences.h"
#include "platform/paths.h"

namespace qst {
namespace {

namespace fs = std::filesystem;

using sentences::kCancelled;
using sentences::kCannotReplaceAppImage;
using sentences::kCannotSaveAppImage;
using sentences::kCannotWrite;
using sentences::kDamagedList;
using sentences::kFailedCheck;
using sentences::kNotAppImage;
// An unpacked tree that cannot be walked whole is an unpacking that did not work.
constexpr const char* kCannotReadTree = sentences::kCannotUnpack;

void RemoveTree(const std::string& path) {
  std::error_code ignored;
  fs::remove_all(PathFromUtf8(path), ignored);
}

bool EndsWith(const std::string& text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string InstalledSentence(const ReleaseInfo& release) {
  return "Version " + release.version + " is installed. Restart to use it.";
}

// The update's own copy of a planned file must be exactly what its file list says.
bool CopyMatchesList(const std::string& root, const UpdateManifest& manifest, const std::string& path) {
  const ManifestEntry* entry = FindManifestEntry(manifest, path);
  if (entry == nullptr || !IsSafePathInFolder(root, path)) return false;
  const std::string file = plat::JoinPath(root, path);
  return IsRegularFileHere(file) && FileMatchesEntry(file, *entry);
}

// Every regular file of an update without a file list that is safe and not protected, in the order of the
// walk. False when the tree cannot be read whole.
bool PlanWholeTree(const std::string& root, const std::vector<std::string>& protected_paths,
                   std::vector<std::string>& plan) {
  std::error_code error;
  const fs::path base = PathFromUtf8(root);
  fs::recursive_directory_iterator it(base, fs::directory_options::none, error);
  for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    std::error_code status_error;
    if (!fs::is_regular_file(it->symlink_status(status_error)) || status_error) continue;
    std::string relative = hub::PathToUtf8(it->path().lexically_relative(base));
    for (char& c : relative) {
      if (c == '\\') c = '/';
    }
    if (IsSafeRelativePath(relative) && !IsProtectedPath(protected_paths, relative)) plan.push_back(relative);
  }
  return !error;
}

}  // namespace

std::string RunUpdate(Task& task, const UpdaterConfig& config, const ReleaseInfo& release, UpdateReport* report) {
  if (report) *report = UpdateReport{};
  if (EndsWith(release.asset_name, ".AppImage")) return UpdateAppImage(task, config, release, report);

  // Download, check and unpack into the staging folder; the game folder is not touched yet.
  const std::string staging = UpdateStagingDir(config);
  const std::string files = staging + "/files";
  std::string root;
  // On failure DownloadAndUnpack has already cleared what it unpacked, and a staging folder it refused is
  // not ours to touch.
  std::string error = DownloadAndUnpack(task, config, release, staging, root);
  if (!error.empty()) return error;
  // The last point where a cancel counts: from here the update runs to its end or its undo.
  if (task.cancel.load()) {
    RemoveTree(files);
    return kCancelled;
  }
  task.SetStatus("Installing the files");
  task.done.store(0);
  task.total.store(-1);

  const std::vector<std::string> protected_paths = ProtectedPaths(config);
  const InstallLog log = LogTo(config);
  const std::string& folder = config.game_folder;

  std::vector<std::string> plan;
  std::optional<UpdateManifest> fresh;
  std::optional<UpdateManifest> previous;
  const bool has_list = IsSafeRelativePath(config.manifest_name) && ExistsHere(plat::JoinPath(root, config.manifest_name));
  if (has_list) {
    std::string list_error;
    fresh = ReadManifestFile(plat::JoinPath(root, config.manifest_name), &list_error);
    if (!fresh) {
      config.Log(config.manifest_name + ": " + list_error);
      RemoveTree(files);
      return kDamagedList;
    }
    // An earlier install that stopped part-way is put back first, so that the plan compares with one
    // whole version.
    RecoverInterruptedInstall(folder, config.manifest_name);
    previous = ReadManifestFile(plat::JoinPath(folder, config.manifest_name), nullptr);
    plan = PlanInstall(folder, *fresh, protected_paths, std::numeric_limits<std::uint64_t>::max());
    for (const std::string& path : plan) {
      if (!CopyMatchesList(root, *fresh, path)) {
        config.Log("the update's copy of " + path + " does not match its file list");
        RemoveTree(files);
        return kDamagedList;
      }
    }
    // The list goes in last, after every file it names, so the folder's list always describes what is there.
    plan.push_back(config.manifest_name);
    config.Log("version " + fresh->version + " lists " + std::to_string(fresh->entries.size()) + " files; " +
               std::to_string(plan.size()) + " to install");
  } else {
    if (!PlanWholeTree(root, protected_paths, plan)) {
      RemoveTree(files);
      return kCannotReadTree;
    }
    config.Log("version " + release.version + " has no " + config.manifest_name + ": " + std::to_string(plan.size()) +
               " files");
  }

  InstallResult result = InstallFiles(root, folder, plan, log, config.program_file);
  if (result.code != kInstalled) {
    RemoveTree(files);
    return InstallResultMessage(result);
  }

  // Files of earlier versions that this one no longer lists go, when the user left them as shipped.
  std::vector<std::string> retired;
  if (has_list) {
    UpdateManifest candidates;
    if (IsSafeRelativePath(config.retired_name)) {
      if (auto list = ReadManifestFile(plat::JoinPath(root, config.retired_name), nullptr)) candidates = std::move(*list);
    }
    if (previous) {
      candidates.entries.insert(candidates.entries.end(), previous->entries.begin(), previous->entries.end());
    }
    std::vector<std::string> protected_and_list = protected_paths;
    AddProtectedPath(protected_and_list, config.manifest_name);
    retired = RetireFiles(folder, candidates, *fresh, protected_and_list, log);
  }

  RemoveTree(staging);
  if (report) {
    report->installed = true;
    report->files_installed = static_cast<std::int32_t>(plan.size());
    report->files_retired = static_cast<std::int32_t>(retired.size());
    report->message = InstalledSentence(release);
  }
  config.Log("installed version " + release.version);
  return "";
}

std::string UpdateAppImage(Task& task, const UpdaterConfig& config, const ReleaseInfo& release, UpdateReport* report) {
  const char* variable = std::getenv("APPIMAGE");
  if (variable == nullptr || *variable == '\0') return kNotAppImage;
  const std::string target = variable;

  std::string body;
  std::string error = DownloadChecked(task, config, release, "", body);
  if (!error.empty()) return error;
  if (body.size() < 4 || body.compare(0, 4, "\x7f" "ELF") != 0) return kFailedCheck;
  if (task.cancel.load()) return kCancelled;

  task.SetStatus("Installing the files");
  const std::string fresh = target + ".new";
  std::error_code ignored;
  // Whatever holds the name goes first, so the write lands in a new file and never through a link.
  if (ExistsHere(fresh)) RemoveNonFolder(fresh, ignored);
  std::FILE* file = OpenUtf8File(fresh, "wb");
  bool written = file != nullptr && std::fwrite(body.data(), 1, body.size(), file) == body.size();
  if (file != nullptr && std::fclose(file) != 0) written = false;
  if (!written) {
    RemoveNonFolder(fresh, ignored);
    return kCannotSaveAppImage;
  }
  fs::permissions(PathFromUtf8(fresh), fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                  fs::perm_options::add, ignored);
  if (!MoveReplace(fresh, target)) {
    RemoveNonFolder(fresh, ignored);
    return kCannotReplaceAppImage;
  }
  if (report) {
    report->installed = true;
    report->files_installed = 1;
    report->message = InstalledSentence(release);
  }
  return "";
}

std::string InstallResultMessage(const InstallResult& result) {
  switch (result.code) {
    case kInstalled:
      return "";
    case kInstallMissingFile:
      return kFailedCheck;
    case kInstallMoveFailed:
      return result.path + sentences::kInUse;
    case kInstallThroughLink:
      return result.path + sentences::kLinkInGameFolder;
    default:
      return kCannotWrite;
  }
}

std::vector<std::string> ProtectedPaths(const UpdaterConfig& config) {
  std::vector<std::string> list = config.protected_paths;
  std::error_code error;
  const std::string staging_dir = UpdateStagingDir(config);
  fs::path staging = fs::absolute(PathFromUtf8(staging_dir), error);
  if (!error && !staging_dir.empty()) list.push_back(hub::PathToUtf8(staging));
  if (!config.state_file.empty()) {
    fs::path state = fs::absolute(PathFromUtf8(config.state_file), error);
    if (!error) list.push_back(hub::PathToUtf8(state));
  }
  return RelativeToGameFolder(list, config.game_folder);
}

InstallLog LogTo(const UpdaterConfig& config) {
  // Only the log hook is needed, but going through Log keeps its prefix in one place.
  UpdaterConfig logger;
  logger.log = config.log;
  return [logger](const std::string& line) { logger.Log(line); };
}

}  // namespace qst
