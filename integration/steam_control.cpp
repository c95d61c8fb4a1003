#include "integration/steam_control.h"

#include <cstdlib>

#include "platform/process.h"
#include "platform/shell.h"

namespace qst {
namespace {

bool EnvironmentSet(const char* name) {
  const char* value = std::getenv(name);
  // getenv gives null for an unset variable, so that is tested before the first character is read.
  return value && *value;
}

}  // namespace

bool IsSteamRunning() { return plat::IsProcessRunning("steam.exe"); }

void AskSteamToExit() { OpenSteamUrl("steam://exit"); }

void OpenSteamLibrary() { OpenSteamUrl("steam://open/games"); }

void OpenSteamUrl(const std::string& url) { plat::ShellOpen(url); }

bool LaunchedFromSteam() { return EnvironmentSet("SteamGameId") || EnvironmentSet("SteamAppId"); }

}  // namespace qst
