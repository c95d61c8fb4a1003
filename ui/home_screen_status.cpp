// The home screen's texts about a game: the badge on its card and the line under its title.
#include <cstdio>
#include <string>

#include "ui/app_state.h"
#include "core/hub_config.h"
#include "core/install_layout.h"
#include "install/install_state.h"
#include "install/game_jobs.h"
#include "ui/game_title_block.h"
#include "ui/home_screen.h"
#include "ui/home_screen_sources.h"

namespace qst::hub {
namespace {

// Has to equal the update check value listed at GameJobView::kind.
constexpr int kJobUpdateCheck = 2;

}  // namespace

// A negative fraction means unknown and gives no text. The two leading spaces let the result be
// appended directly: 0.426 gives "  43%".
std::string PercentText(float fraction) {
  if (fraction < 0.0f) return std::string();
  char text[32];
  std::snprintf(text, sizeof(text), "  %.0f%%", static_cast<double>(fraction) * 100.0);
  return text;
}

// The badge text, where empty means no badge. A running job outranks "Playing", which outranks the
// install state, and a running job that is neither a check nor an install reads as a download.
std::string GameStatusText(const AppState& app, int game) {
  const GameJobView job = ViewGameJob(app, game);
  if (job.running) {
    if (job.kind == kJobUpdateCheck) return "Checking";
    if (job.kind == kJobInstall) return "Installing" + PercentText(job.progress);
    return "Downloading" + PercentText(job.progress);
  }
  if (game == app.running_game) return "Playing";
  switch (InstallStateOf(app, game)) {
    case kNotInstalled:
      return "Not installed";
    case kNeedsGameData:
      // Games() is indexed directly here, so the range is tested again; an index outside it gets
      // the disc wording.
      if (game >= 0 && game < GameCount() && Games()[game].source_kind == kXboxPackageSource) return "Needs your copy";
      return "Needs your disc";
    default:
      return std::string();
  }
}

GameStatusLine HomeGameStatus(AppState& app, int game) {
  GameStatusLine line;
  // Must come before Games()[game] below; the caller gets an empty line for a bad index.
  if (game < 0 || game >= GameCount()) return line;
  const GameInfo& info = Games()[game];
  // True means the job has already filled the line, so the install state is not consulted.
  if (JobStatusLine(ViewGameJob(app, game), line)) return line;
  switch (InstallStateOf(app, game)) {
    case kNotInstalled:
      line.text = "Not on this PC yet";
      break;
    case kNeedsGameData:
      line.text = std::string("Ready") + kStatusSeparator + AsksForGameDataText(info);
      break;
    default: {
      // Unlike on the badge, playing shows only in this branch, once the game is neither missing
      // nor waiting for its data.
      line.text = game == app.running_game ? "Playing now" : "Ready to play";
      const std::string version = InstalledVersionOf(app, game);
      if (!version.empty()) line.text += kStatusSeparator + std::string("Version ") + version;
      const AchievementSummary achievements = GameAchievementSummary(app, game);
      // Without a definitions file the part is left out rather than shown as "0 of 0".
      if (achievements.found)
        line.text += kStatusSeparator + std::to_string(achievements.unlocked) + " of " + std::to_string(achievements.total) +
                     " achievements";
      break;
    }
  }
  return line;
}

std::string ProjectsBlurb() {
  const std::vector<ProjectEntry>& catalogue = GetHubConfig().projects;
  std::string text = std::to_string(catalogue.size()) + " more ports from Quarrystone.";
  for (const ProjectEntry& row : catalogue) {
    if (row.installable) {
      text += " Gorlath Diroduredi installs right here.";
      // One installable row is enough; going on would append the sentence again for the next one.
      break;
    }
  }
  return text;
}

}  // namespace qst::hub
