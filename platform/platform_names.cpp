/*
 * Builds archive patterns and program names from the pair of words NamesOf gives; ThisOs is
 * settled when the program is compiled.
 */
#include "platform/platform_names.h"

namespace qst::plat {

PlatformNames NamesOf(TargetOs os) {
  if (os == TargetOs::Windows) return {"windows-x64", ".exe"};
  return {"linux-x64", ""};
}

TargetOs ThisOs() {
#ifdef _WIN32
  return TargetOs::Windows;
#else
  return TargetOs::Linux;
#endif
}

// Stem "app" on Linux gives "app-*-linux-x64.zip".
std::string ReleaseAssetGlob(std::string_view stem, TargetOs os) {
  return std::string(stem) + "-*-" + std::string(NamesOf(os).release_word) + ".zip";
}

std::string AnyReleaseAssetGlob(TargetOs os) { return "*" + std::string(NamesOf(os).release_word) + ".zip"; }

std::string ProgramFileName(std::string_view stem, TargetOs os) {
  return std::string(stem) + std::string(NamesOf(os).program_suffix);
}

}  // namespace qst::plat
