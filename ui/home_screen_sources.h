#pragma once
// What the home screen and the game page read from the App and run on it, gathered in one place: each screen asks
// here instead of reaching into the App's workers. Where the worker behind an answer is not part of the launcher
// yet, the answer is its empty state (nothing running, no picture) and the action does nothing.
#include <string>
#include <vector>

#include "core/textures.h"
#include "install/install_state.h"

namespace qst::hub {

class AppState;

// The game's install state (0, 1 or 2); 0 for an index that is no game.
int InstallStateOf(const AppState& app, int game);
// The game's installed version as last read with the install states; "" for none or an index that is no game.
std::string InstalledVersionOf(const AppState& app, int game);

// A game's job slot as the screens show it.
struct GameJobView {
  bool running = false;   // the slot's task runs
  int kind = 0;           // 1 download, 2 update check, 3 install
  std::string status;     // the task's status text while it runs
  float progress = -1.0f; // 0..1, negative while unknown
  bool error = false;     // the last job failed
  std::string message;    // the last job's outcome
};
GameJobView ViewGameJob(const AppState& app, int game);
// Sets the cancel flag of the game's running job, unless it is an install, which cannot be stopped from here.
void CancelGameJob(AppState& app, int game);

// A game's three pictures; zero textures until they are loaded.
struct GameArt {
  Texture grid;
  Texture hero;
  Texture logo;
};
GameArt GameArtOf(const AppState& app, int game);
// The small blurred copy of a game's hero picture behind the settings pages; zero until it is made.
Texture GameArtThumbnail(const AppState& app, int game);
// What the art cache is doing ("Downloading game art"), or empty.
std::string ArtStatusText(const AppState& app);

// The card and hero pictures of a catalogue row; zero until loaded.
Texture ProjectCardPicture(const AppState& app, int row);
Texture ProjectHeroPicture(const AppState& app, int row);

// A game's achievements as the cards show them.
struct AchievementIcon {
  Texture icon;  // zero: no icon
  bool unlocked = false;
};
struct AchievementSummary {
  bool found = false;  // the game's definitions file was found
  int unlocked = 0;
  int total = 0;
  std::vector<AchievementIcon> items;  // in definition order
};
AchievementSummary GameAchievementSummary(AppState& app, int game);

// The labels of the game's save backups, newest first.
std::vector<std::string> GameBackupLabels(AppState& app, int game);

// The game's main button: its label by the game's job and install state, and its action.
std::string PrimaryButtonLabel(const AppState& app, int game);
void RunPrimaryAction(AppState& app, int game);

// The home screen's Steam button, community button and projects card.
std::string SteamTileLabel(const AppState& app);
void PressSteamTile(AppState& app);
// Opens the community address; when the desktop could not open it, an error toast says so with the address.
void OpenCommunityTile(AppState& app);
void OpenProjectsTile(AppState& app);

}  // namespace qst::hub
