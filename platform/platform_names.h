#pragma once
// How this platform names release archives and programs. Every asset pattern and program file name (the
// launcher's own, each port's, the second port's) is built here from the record's stems, so a build never
// downloads, installs or starts another platform's files.
#include <string>
#include <string_view>

namespace qst::plat {

struct PlatformNames {
  std::string_view release_word;    // "linux-x64": the word release archives carry for this platform
  std::string_view program_suffix;  // ".exe" on Windows, nothing on Linux
};

enum class TargetOs { Linux, Windows };

// The names of a platform; NamesOf(kThisOs) is this build's.
PlatformNames NamesOf(TargetOs os);
// The platform this program was built for.
TargetOs ThisOs();

// "<stem>-*-<release word>.zip": the release archives of the program with that stem ('*' is the version).
std::string ReleaseAssetGlob(std::string_view stem, TargetOs os = ThisOs());
// "*<release word>.zip": any release archive of the platform, whatever its program.
std::string AnyReleaseAssetGlob(TargetOs os = ThisOs());
// "<stem><program suffix>".
std::string ProgramFileName(std::string_view stem, TargetOs os = ThisOs());

}  // namespace qst::plat
