#pragma once
// Retirement: removing files of earlier versions that the installed version no longer lists, but only those
// the user left exactly as a release shipped them.
#include <string>
#include <vector>

#include "update/install_files.h"
#include "update/manifest.h"

namespace qst {

// Removes each candidate path that `manifest` does not list and that is not protected, when the file still
// has the size and digest of one of its candidate entries (a path may have one entry per earlier version).
// Folders left empty are removed up to, not including, `folder`. Returns the relative paths retired.
std::vector<std::string> RetireFiles(const std::string& folder, const UpdateManifest& candidates,
                                     const UpdateManifest& manifest, const std::vector<std::string>& protected_paths,
                                     const InstallLog& log);

}  // namespace qst
