/*
 * Answers the screens' questions about one game or catalogue row from AppState and the objects it
 * holds, and hands button presses on to it. Nothing is stored here, so a getter called every frame
 * shows the state of that moment. Where a function indexes a vector itself it checks the bounds
 * first and falls back to an empty value, and a null art cache or project list is answered the
 * same way, so a screen can draw before these exist.
 */
#include "ui/home_screen_sources.h"

#include "ui/app_state.h"
#include "core/file_helpers.h"
#include "core/hub_config.h"
#include "core/install_layout.h"
#include "install/install_state.h"
#include "install/game_jobs.h"
#include "integration/achievements.h"
#include "integration/save_backups.h"
#include "integration/community_link.h"
#include "integration/steam_flow.h"
#include "ui/dash_toast.h"
#include "update/art_files.h"

namespace qst::hub {
namespace {

bool ValidGame(const AppState& app, int game) { return game >= 0 && game < static_cast<int>(app.games.size()); }

}  // namespace

// The bound is that of install_states, not of app.games, so a game whose state has not been filled
// in yet reads as kNotInstalled.
int InstallStateOf(const AppState& app, int game) {
  return game >= 0 && game < static_cast<int>(app.install_states.size()) ? app.install_states[game] : kNotInstalled;
}

std::string InstalledVersionOf(const AppState& app, int game) {
  return game >= 0 && game < static_cast<int>(app.installed_versions.size()) ? app.installed_versions[game]
                                                                              : std::string();
}

// A bad index gives the default view: not running, progress -1, no message. A finished job keeps
// its kind, error and message, so a failed download still shows its outcome.
GameJobView ViewGameJob(const AppState& app, int game) {
  GameJobView view;
  if (!ValidGame(app, game)) return view;
  const GameJobs& jobs = app.games[game]->jobs;
  view.running = IsJobRunning(jobs);
  view.kind = jobs.kind;
  // Status and progress belong to a live task; otherwise they keep the defaults "" and -1, which
  // PercentText turns into no percentage.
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

// Without an art cache all three ids stay zero; DrawGameCard tests the grid's id and then paints
// the accent colour and title instead.
GameArt GameArtOf(const AppState& app, int game) {
  if (!app.art) return GameArt{};
  return GameArt{app.art->Picture(game, kArtGrid), app.art->Picture(game, kArtHero), app.art->Picture(game, kArtLogo)};
}

Texture GameArtThumbnail(const AppState& app, int game) { return app.art ? app.art->Thumbnail(game) : Texture{}; }

std::string ArtStatusText(const AppState& app) { return app.art ? app.art->Status() : std::string(); }

// DrawProjectsCard passes an index into GetHubConfig().projects, so info has to keep the
// catalogue's order.
Texture ProjectCardPicture(const AppState& app, int row) {
  if (!app.projects || row < 0 || row >= static_cast<int>(app.projects->info.size())) return Texture{};
  return app.projects->info[row].card;
}

Texture ProjectHeroPicture(const AppState& app, int row) {
  if (!app.projects || row < 0 || row >= static_cast<int>(app.projects->info.size())) return Texture{};
  return app.projects->info[row].hero;
}

AchievementSummary GameAchievementSummary(AppState& app, int game) {
  AchievementSummary summary;
  if (!ValidGame(app, game)) return summary;
  const GameAchievements& achievements = app.Achievements(game);
  summary.found = achievements.has_file;
  summary.unlocked = achievements.unlocked_count;
  summary.total = static_cast<int>(achievements.items.size());
  summary.items.reserve(achievements.items.size());
  for (std::size_t k = 0; k < achievements.items.size(); ++k) {
    // The textures may be fewer than the definitions. With 50 items and 12 textures, entries 12 to
    // 49 get a zero icon, and items still matches total.
    const Texture icon = k < achievements.textures.size() ? achievements.textures[k] : Texture{};
    summary.items.push_back(AchievementIcon{icon, achievements.items[k].unlocked});
  }
  return summary;
}

std::vector<std::string> GameBackupLabels(AppState& app, int game) {
  std::vector<std::string> labels;
  if (!ValidGame(app, game)) return labels;
  for (const BackupEntry& backup : app.Backups(game)) labels.push_back(backup.label);
  return labels;
}

std::string PrimaryButtonLabel(const AppState& app, int game) { return app.PrimaryLabel(game); }

void RunPrimaryAction(AppState& app, int game) { app.PrimaryAction(game); }

std::string SteamTileLabel(const AppState& app) { return SteamButtonLabel(app.steam.get()); }

void PressSteamTile(AppState& app) { app.SteamPressed(); }

void OpenCommunityTile(AppState& app) {
  // An empty string means success; otherwise it is the text to show.
  const std::string failure = OpenCommunityLink();
  if (!failure.empty()) app.Toast(failure, true);
}

void OpenProjectsTile(AppState& app) { app.OpenProjects(); }

}  // namespace qst::hub
