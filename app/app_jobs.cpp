// The App's side of the game jobs: the automatic update of the installed games at start, and the collection of
// every game's ended job once per frame.
#include "app/app.h"

#include "core/hub_config.h"
#include "core/install_layout.h"
#include "install/install_state.h"
#include "core/settings_store.h"
#include "install/game_jobs.h"

namespace qst::hub {

void App::StartAutomaticUpdates() {
  if (!settings || !settings->GetBool("auto_update", true)) return;
  for (std::size_t i = 0; i < games.size() && i < install_states.size(); ++i) {
    if (install_states[i] != kNotInstalled) StartDownload(Games()[i], games[i]->jobs, /*automatic=*/true);
  }
}

void App::CollectGameJobs() {
  for (std::size_t i = 0; i < games.size(); ++i) {
    GameJobs& jobs = games[i]->jobs;
    // The install screen collects the install it shows itself, so that it can show the end in its own place.
    if (view == View::Install && static_cast<int>(i) == game && jobs.kind == kJobInstall) continue;
    if (!PollJobs(Games()[i], jobs)) continue;

    RefreshInstallStates();
    // An automatic update that found nothing new, or failed, stays silent.
    if (jobs.automatic && !jobs.report.installed) {
      jobs.message.clear();
      jobs.error = false;
    }
    if (!jobs.message.empty()) Toast(jobs.message, jobs.error);
    jobs.automatic = false;
  }
}

}  // namespace qst::hub
