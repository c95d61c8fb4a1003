#pragma once
// Steam control: whether the client runs, asking it to exit, opening its library, and whether Steam started the
// launcher itself. None of them reports errors.
#include <string>

namespace qst {

// True when a Steam client process runs; false also when the process list cannot be read.
bool IsSteamRunning();

// Opens "steam://exit": the client closes in its own time.
void AskSteamToExit();

// Opens "steam://open/games", which starts the client when it is not running.
void OpenSteamLibrary();

// Hands a steam:// address to the desktop's handler.
void OpenSteamUrl(const std::string& url);

// True when the environment variable "SteamGameId" or "SteamAppId" is set and not empty.
bool LaunchedFromSteam();

}  // namespace qst
