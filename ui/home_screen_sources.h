#pragma once
// What the home screen and the game page read from the App and run on it, gathered in one place: each screen asks
// here instead of reaching into the App's workers. Where the worker behind an answer is not part of the launcher
// yet, the answer is its empty state (nothing running, no picture, no backups) and the action does nothing.
#include <string>
#include <vector>

#include "app/textures.h"

namespace qst::hub {

class App;

// The game's install state (0, 1 or 2); 0 for an index that is no game.
int InstallStateOf(const App& app, int game);
// The game's installed version as last read with the install states; "" for none or an index that is no game.
std::string InstalledVersionOf(const App& app, int game);

// A game's job slot as the screens show it.
struct GameJobView {
  bool running = false;   // the slot's task runs
  int kind = 0;           // 1 download, 2 update check, 3 install
  std::string status;     // the task's status text while it runs
  float progress = -1.0f; // 0..1, negative while unknown
  bool error = false;     // the last job failed
  std::string message;    // the last job's outcome
};
GameJobView ViewGameJob(const App& app, int game);
// Sets the cancel flag of the game's running job, unless it is an install, which cannot be stopped from here.
void CancelGameJob(App& app, int game);

// A game's three pictures; zero textures until they are loaded.
struct GameArt {
  Texture grid;
  Texture hero;
  Texture logo;
};
GameArt GameArtOf(const App& app, int game);
// What the art cache is doing ("Downloading game art"), or empty.
std::string ArtStatusText(const App& app);

// The card and hero pictures of a catalogue row; zero until loaded.
Texture ProjectCardPicture(const App& app, int row);
Texture ProjectHeroPicture(const App& app, int row);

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
AchievementSummary GameAchievementSummary(App& app, int game);

// The labels of the game's save backups, newest first.
std::vector<std::string> GameBackupLabels(App& app, int game);

// The game's main button: its label by the game's job and install state, and its action.
std::string PrimaryButtonLabel(const App& app, int game);
void RunPrimaryAction(App& app, int game);

// The home screen's Steam button, community button and projects card.
std::string SteamTileLabel(const App& app);
void PressSteamTile(App& app);
void OpenCommunityTile();
void OpenProjectsTile(App& app);

}  // namespace qst::hub
