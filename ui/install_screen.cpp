#include "ui/install_screen.h"

#include <algorithm>
#include <string>
#include <vector>

#include "ui/app_state.h"
#include "core/hub_config.h"
#include "core/task.h"
#include "install/disc_image_search.h"
#include "install/game_jobs.h"
#include "install/psx_disc_serial.h"
#include "install/psx_disc_text.h"
#include "install/xbox_source_search.h"
#include "ui/dash.h"
#include "ui/file_picker.h"
#include "ui/home_screen_sources.h"
#include "ui/nav.h"
#include "ui/rows.h"

namespace qst::hub {
namespace {

// Layout, in layout units from the dash's top-left corner.
constexpr float kHeadingX = 72.0f;
constexpr float kHeadingY = 90.0f;
constexpr float kHeadingSize = 28.0f;
constexpr float kListLeft = 48.0f;
constexpr float kListTop = 146.0f;
constexpr float kListRight = 720.0f;
constexpr float kListBottomGap = 70.0f;  // above the bottom edge
constexpr float kPanelX = 752.0f;
constexpr float kPanelY = 96.0f;
constexpr float kPanelMinWidth = 320.0f;
constexpr float kPanelWidthLess = 800.0f;  // the panel takes the screen's width less this
constexpr float kHeroAlpha = 0.55f;
constexpr float kHeroAlignment = 0.72f;
constexpr int kDimAlpha = 89;


constexpr const char* kCancelled = "Cancelled.";
constexpr const char* kFoundPrefix = "Found on this PC: ";
constexpr const char* kInstallValue = "Install";
constexpr const char* kShowWindowHelp = "Brings the file window to the front, in case it opened behind.";

// A found copy or a chosen file becomes the game's picked path, and its install starts.
void StartInstall(AppState& app, int game, const std::string& path) {
  app.games[game]->picked_path = path;
  StartInstallFromSource(Games()[game], path, app.games[game]->jobs);
}

// While the job runs: its progress, and a way to stop it.
void DrawRunningRows(Task& task, dash::Rows& rows) {
  rows.Progress(task.Status(), task.Progress());
  rows.Paragraph("You can leave this screen: the install carries on and the game is ready when it finishes.", true);
  if (rows.Link("Cancel", "Stops the install. Nothing is left half done.", "")) task.cancel.store(true);
}

// The job's failure stays in the list until the next job starts; a cancelled one shows nothing.
void DrawJobError(const GameJobs& jobs, dash::Rows& rows) {
  if (jobs.error && !jobs.message.empty()) rows.Paragraph(jobs.message, false);
}

// While the search runs, that it does; once it has ended having found nothing, that nothing was found.
void DrawSearchState(bool scanning, bool found_some, const char* looking, const char* none_found, dash::Rows& rows) {
  if (scanning) {
    rows.Paragraph(found_some ? "Still looking for others..." : looking, true);
  } else if (!found_some) {
    rows.Paragraph(none_found, true);
  }
}

void DrawShowWindowRows(const char* paragraph, dash::Rows& rows) {
  rows.Paragraph(paragraph, true);
  if (rows.Link("Show the file window", kShowWindowHelp, "")) ShowPickerWindow();
}

// The rows of a disc-image game (an Xbox 360 disc or a PlayStation disc).
void DrawDiscRows(AppState& app, int game, dash::Rows& rows) {
  const GameInfo& info = Games()[game];
  const std::string title = info.title;
  const bool psx = info.source_kind == kPlayStationSource;

  // 1. What the port needs, and why.
  if (psx) {
    rows.Paragraph("This recompilation plays the original PlayStation game, so it needs a disc image (.cue and "
                   ".bin) that you made from your own " +
                       title + " disc (" + DiscRegionsText(info) +
                       "). It is copied into the game's folder. Nothing from the game comes with the launcher.",
                   true);
  } else {
    rows.Paragraph("This recompilation plays the original Xbox 360 game, so it needs a disc image (.iso) that you "
                   "made from your own " +
                       title + " disc. The game's files are copied from it. Nothing from the game comes with the "
                               "launcher.",
                   true);
  }

  // 2.
  DrawJobError(app.games[game]->jobs, rows);

  // 3. The copies the search found, each installed with one press; the first visit starts the search.
  // `scanning` is read before the results: a search that has ended has published all it found.
  app.disc_search.StartOnce();
  const bool scanning = app.disc_search.scanning.load();
  const std::vector<DiscSearchResult> found = app.disc_search.Matches(info);
  for (const DiscSearchResult& copy : found) {
    std::string label = FileNameOf(copy.path);
    if (const DiscInfo* disc = FindDiscBySerial(info, copy.serial); disc != nullptr && !copy.serial.empty()) {
      label += std::string("  (") + disc->region + ")";
    }
    if (rows.Link(label, kFoundPrefix + copy.path + "  (" + DiscSizeText(copy.size) + ")", kInstallValue)) {
      StartInstall(app, game, copy.path);
    }
  }

  // 4. Whether more may come.
  DrawSearchState(scanning, !found.empty(),
                  "Looking for your disc image on this PC...",
                  "No disc image of this game was found on this PC. Choose it yourself below.", rows);

  // 5. The file window, or the way back to it while it is open.
  if (IsPickerOpen()) {
    DrawShowWindowRows("Choose your disc image in the file window that opened.", rows);
  } else if (rows.Link("Choose disc image",
                       psx ? "Pick the .cue file (with its .bin beside it), or drop it on this window."
                           : "Pick the .iso file, or drop it on this window.",
                       "")) {
    StartFilePicker(app.window, game, "Choose your " + title + " disc image", false);
  }

  // 6.
  if (!scanning && rows.Link("Search again", "Looks through this PC for disc images again.", "")) {
    app.disc_search.Restart();
  }
}

}  // namespace

void DrawPackageSource(AppState& app, int game, dash::Rows& rows) {
  const std::string title = Games()[game].title;

  // 1-2.
  rows.Paragraph("This recompilation plays the original Xbox 360 game, so it needs your own copy of " + title +
                     ": its Xbox Live Arcade package, copied from your console. The game's files are copied from "
                     "it. Nothing from the game comes with the launcher.",
                 true);
  DrawJobError(app.games[game]->jobs, rows);

  // 3.
  app.xbox_search.StartOnce();
  const bool scanning = app.xbox_search.scanning.load();
  const std::vector<XboxSearchResult> found = app.xbox_search.Matches(Games()[game].xbox_title_id);
  for (const XboxSearchResult& copy : found) {
    const std::string label = copy.is_folder ? "Extracted " + title : title + " package";
    const std::string help =
        kFoundPrefix + copy.path + (copy.is_folder ? std::string() : "  (" + PackageSizeText(copy.size) + ")");
    if (rows.Link(label, help, kInstallValue)) StartInstall(app, game, copy.path);
  }

  // 4.
  DrawSearchState(scanning, !found.empty(), "Looking for your copy on this PC...",
                  "Your copy of this game was not found on this PC. Choose it yourself below.", rows);

  // 5.
  if (IsPickerOpen()) {
    DrawShowWindowRows("Choose your copy of the game in the file window that opened.", rows);
  } else {
    if (rows.Link("Choose package file", "The file in the 000D0000 folder. You can also drop it on this window.",
                  "")) {
      StartFilePicker(app.window, game, "Choose your " + title + " package (in its 000D0000 folder)", false);
    }
    if (rows.Link("Choose game folder", "A folder holding the package, or the game extracted (with default.xex).",
                  "")) {
      StartFilePicker(app.window, game, "Choose the folder with your " + title, true);
    }
  }

  // 6.
  if (!scanning && rows.Link("Search again", "Looks through this PC for your copy again.", "")) {
    app.xbox_search.Restart();
  }
}

void DrawInstallScreen(AppState& app, int game) {
  if (game < 0 || game >= static_cast<int>(app.games.size()) || game >= GameCount()) return;

  // 1. A closed file window hands over its choice, whichever install screen it was opened from.
  PickerResult picked;
  if (TakePickerResult(&picked)) {
    if (!picked.error.empty()) app.Toast(picked.error, true);
    if (!picked.path.empty() && picked.game >= 0 && picked.game < static_cast<int>(app.games.size()) &&
        picked.game < GameCount()) {
      StartInstall(app, picked.game, picked.path);
    }
  }

  // 2. The end of this game's install: a failure is shown and the screen stays; a success opens the game page.
  GameJobs& jobs = app.games[game]->jobs;
  if (jobs.kind == kJobInstall && PollJobs(Games()[game], jobs)) {
    app.RefreshInstallStates();
    if (jobs.error) {
      app.Toast(jobs.message, true);
    } else if (jobs.message != kCancelled) {
      app.Toast(jobs.message, false);
      app.OpenGamePage(game);
      return;
    }
  }

  // 3. Back to the game page; an install carries on.
  if (dash::NavPressed(dash::NavB)) {
    app.OpenGamePage(game);
    return;
  }

  const dash::DashContext& c = dash::GetDashContext();
  const float s = c.scale;
  const GameInfo& info = Games()[game];

  // 4. Background.
  c.draw_list->AddRectFilled(c.min, c.max, IM_COL32(8, 8, 10, 255));
  dash::DrawBackgroundArt(GameArtOf(app, game).hero, kHeroAlpha, kHeroAlignment);
  dash::DrawPageShade();
  c.draw_list->AddRectFilled(c.min, c.max, IM_COL32(0, 0, 0, kDimAlpha));

  // 5-6.
  dash::DrawHeader({info.title, "Install"}, false);
  dash::DrawText(c.font_semibold, kHeadingSize, ImVec2(c.min.x + kHeadingX * s, c.min.y + kHeadingY * s),
                 IM_COL32(255, 255, 255, 255), "Your copy of the game");

  // 7. The list: the running install, or what can be installed.
  {
    dash::Rows rows(app.games[game]->install_rows, ImVec2(c.min.x + kListLeft * s, c.min.y + kListTop * s),
                    ImVec2(c.min.x + kListRight * s, c.max.y - kListBottomGap * s), true, nullptr);
    if (jobs.task.state.load() == Task::kRunning) {
      DrawRunningRows(jobs.task, rows);
    } else if (info.source_kind == kXboxPackageSource) {
      DrawPackageSource(app, game, rows);
    } else {
      DrawDiscRows(app, game, rows);
    }
  }

  // 8. The panel about the supported copy.
  const float width = std::max(kPanelMinWidth, c.size.x / s - kPanelWidthLess);
  DrawSourceInfo(info, ImVec2(c.min.x + kPanelX * s, c.min.y + kPanelY * s), width);

  // 9.
  dash::DrawHintBar({{dash::NavA, "Select"}, {dash::NavB, "Back"}});
}

}  // namespace qst::hub
