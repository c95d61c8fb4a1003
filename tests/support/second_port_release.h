#pragma once
// A release of the catalogue's second port on the loopback release server, as its repository publishes one: the
// archive "gorlath-<version>-linux-x64.zip" with the port's program and its file list "gl-files.txt" inside a top
// folder, listed after the same release's Windows build, which must never be taken.
#include <string>
#include <vector>

#include "support/release_server.h"

namespace qst::test {

inline constexpr const char* kSecondPortReleasesPath = "/repos/Quarrystone/gorlath-recompiled/releases";

struct SecondPortRelease {
  std::string asset_name;    // the Linux archive's name
  std::string decoy_name;    // the Windows archive's name, listed first
  std::vector<Route> routes; // the release list and the Linux archive; the decoy is not served
};

// Builds the archive in `folder` with the program's bytes and a data file, and the routes that serve it from
// `server`. The program is what the port's install leaves at its program path.
SecondPortRelease MakeSecondPortRelease(const ReleaseServer& server, const std::string& folder,
                                        const std::string& version, const std::string& program);

}  // namespace qst::test
