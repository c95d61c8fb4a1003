#pragma once
// Turning a release chosen by the release check into an installed version: download, check every file
// against the release's own file list, install with undo, retire what earlier versions had and this one
// dropped, and report. The same road serves the launcher itself, each game's port and the second port.
#include <string>
#include <vector>

#include "update/install_files.h"
#include "update/updater_config.h"

namespace qst {

class Task;

// On the job's worker thread. Empty on success, else the user's sentence. `report` may be null; it is reset
// first and filled only on success.
std::string RunUpdate(Task& task, const UpdaterConfig& config, const ReleaseInfo& release, UpdateReport* report);

// The single-file road for a release whose asset is an AppImage: the file named by APPIMAGE is replaced.
std::string UpdateAppImage(Task& task, const UpdaterConfig& config, const ReleaseInfo& release, UpdateReport* report);

// The sentence for an InstallFiles outcome; empty for success.
std::string InstallResultMessage(const InstallResult& result);

// The configuration's protected paths plus its staging folder and state file, relative to its game folder.
std::vector<std::string> ProtectedPaths(const UpdaterConfig& config);

// A log function for the installer that hands each line to the configuration's log hook behind "update: ".
InstallLog LogTo(const UpdaterConfig& config);

}  // namespace qst
