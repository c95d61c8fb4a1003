#include "ui/home_screen_sources.h"

#include "ui/app_state.h"
#include "core/file_helpers.h"
#include "core/hub_config.h"
#include "core/install_layout.h"
#include "install/install_state.h"
#include "install/game_jobs.h"

namespace qst::hub {
namespace {

bool ValidGame(const AppState& app, int game) { return game >= 0 && game < static_cast<int>(app.games.size()); }

}  // namespace

int InstallStateOf(const AppState& app, int game) {
  return game >= 0 && game < static_cast<int>(app.install_states.size()) ? app.install_states[game] : kNotInstalled;
}

std::string InstalledVersionOf(const AppState& app, int game) {
  return game >= 0 && game < static_cast<int>(app.installed_versions.size()) ? app.installed_versions[game]
                                                                              : std::string();
}

GameJobView ViewGameJob(const AppState& app, int game) {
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

void CancelGameJob(AppState& app, int game) {
  if (ValidGame(app, game)) CancelDownload(app.games[game]->jobs);
}

GameArt GameArtOf(const AppState& app, int game) {
  // PENDING(art cache): the game's grid, hero and logo textures.
  return GameArt{};
}

std::string ArtStatusText(const AppState& app) {
  // PENDING(art cache): ArtCache::Status.
  return std::string();
}

Texture ProjectCardPicture(const AppState& app, int row) {
  // PENDING(projects): the card picture of the row's project information.
  return Texture{};
}

Texture ProjectHeroPicture(const AppState& app, int row) {
  // PENDING(projects): the hero picture of the row's project information.
  return Texture{};
}

AchievementSummary GameAchievementSummary(AppState& app, int game) {
  // PENDING(achievements): App::Achievements(game): has_file, the unlocked count, the items with their textures.
  return AchievementSummary{};
}

std::vector<std::string> GameBackupLabels(AppState& app, int game) {
  // PENDING(save backups): the labels of App::Backups(game), newest first.
  return {};
}

std::string PrimaryButtonLabel(const AppState& app, int game) { return app.PrimaryLabel(game); }

void RunPrimaryAction(AppState& app, int game) { app.PrimaryAction(game); }

std::string SteamTileLabel(const AppState& app) {
  // PENDING(Steam): SteamButtonLabel(app). Before Steam has been looked for, the button offers to add the
  // collection.
  return "Add to Steam";
}

void PressSteamTile(AppState& app) {
  // PENDING(Steam): App::SteamPressed, which does nothing before Steam has been looked for.
}

void OpenCommunityTile(AppState& app) {
  // PENDING(Steam): OpenCommunityLink, which opens the same address; its failure is told the same way.
  const std::string& address = GetHubConfig().community_url;
  if (address.empty()) return;
  if (!ShellOpen(address)) app.Toast(CommunityLinkFailedText(address), true);
}

std::string CommunityLinkFailedText(const std::string& address) {
  return "The community page could not be opened. Its address is " + address + ".";
}

void OpenProjectsTile(AppState& app) {
  // PENDING(projects page): App::OpenProjects, once the page is drawn.
}

}  // namespace qst::hub
