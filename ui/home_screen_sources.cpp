#include "ui/home_screen_sources.h"

#include "app/app.h"
#include "app/file_helpers.h"
#include "app/hub_config.h"
#include "app/install_layout.h"
#include "install/game_jobs.h"

namespace qst::hub {
namespace {

bool ValidGame(const App& app, int game) { return game >= 0 && game < static_cast<int>(app.games.size()); }

}  // namespace

int InstallStateOf(const App& app, int game) {
  return game >= 0 && game < static_cast<int>(app.install_states.size()) ? app.install_states[game] : kNotInstalled;
}

std::string InstalledVersionOf(const App& app, int game) {
  return game >= 0 && game < static_cast<int>(app.installed_versions.size()) ? app.installed_versions[game]
                                                                              : std::string();
}

GameJobView ViewGameJob(const App& app, int game) {
  GameJobView view;
  if (!ValidGame(app, game)) return view;
  const GameJobs& jobs = app.games[game]->jobs;
  view.running = IsJobRunning(jobs);
  view.kind = jobs.kind;
  if (view.running) {
    view.status = jobs.task.Status();
    view.progress = jobs.task.Progress();
  }
  view.error = jobs.error;
  view.message = jobs.message;
  return view;
}

void CancelGameJob(App& app, int game) {
  if (ValidGame(app, game)) CancelDownload(app.games[game]->jobs);
}

GameArt GameArtOf(const App& app, int game) {
  // PENDING(art cache): the game's grid, hero and logo textures.
  return GameArt{};
}

std::string ArtStatusText(const App& app) {
  // PENDING(art cache): ArtCache::Status.
  return std::string();
}

Texture ProjectCardPicture(const App& app, int row) {
  // PENDING(projects): the card picture of the row's project information.
  return Texture{};
}

Texture ProjectHeroPicture(const App& app, int row) {
  // PENDING(projects): the hero picture of the row's project information.
  return Texture{};
}

AchievementSummary GameAchievementSummary(App& app, int game) {
  // PENDING(achievements): App::Achievements(game): has_file, the unlocked count, the items with their textures.
  return AchievementSummary{};
}

std::vector<std::string> GameBackupLabels(App& app, int game) {
  // PENDING(save backups): the labels of App::Backups(game), newest first.
  return {};
}

std::string PrimaryButtonLabel(const App& app, int game) { return app.PrimaryLabel(game); }

void RunPrimaryAction(App& app, int game) { app.PrimaryAction(game); }

std::string SteamTileLabel(const App& app) {
  // PENDING(Steam): SteamButtonLabel(app). Before Steam has been looked for, the button offers to add the
  // collection.
  return "Add to Steam";
}

void PressSteamTile(App& app) {
  // PENDING(Steam): App::SteamPressed, which does nothing before Steam has been looked for.
}

void OpenCommunityTile() {
  // PENDING(Steam): OpenCommunityLink, which opens the same address.
  const std::string& address = GetHubConfig().community_url;
  if (!address.empty()) ShellOpen(address);
}

void OpenProjectsTile(App& app) {
  // PENDING(projects page): App::OpenProjects, once the page is drawn.
}

}  // namespace qst::hub
