#pragma once
// The projects page: the catalogue of the maker's projects as a grid of picture tiles on the right and, on the left,
// the focused project's name, repository, description, facts and two buttons. An ordinary project's buttons open
// its newest release and its repository on the code-hosting site; the second port's first button installs it into
// this collection, shows the install's progress and later starts it. What it shows comes from the App's `projects`
// as that fills. Interface thread only.
#include <string>
#include <vector>

#include "core/hub_config.h"
#include "update/project_info.h"

namespace qst::hub {

class AppState;

// The page's state between frames; the focus survives leaving the page.
struct ProjectsPageState {
  int projects_focus = 0;          // the focused catalogue row
  int projects_button = 0;         // the button drawn focused: 0 the first, 1 the second; only the mouse moves it
  std::vector<float> tile_weights; // how much each tile is grown (0..1), one per catalogue row
};

ProjectsPageState& GetProjectsPageState();
// Back to the first row and the first button (tests).
void ResetProjectsPageState();

// One frame of the page.
void DrawProjectsPage(AppState& app);

// The first button's action: the second port is installed or started (nothing while its install runs); any other
// project's newest release page is opened.
void OpenReleasePage(AppState& app, const ProjectEntry& row);

// The first button's label for a row: "Please wait", "Playing", "Play" or "Download" for the second port, else
// "Download page".
std::string ProjectButtonLabel(const AppState& app, const ProjectEntry& row);

// "github.com/<owner>/<repo>": the repository's address as shown, without a scheme.
std::string RepositoryAddressText(const ProjectEntry& row);

// The description as shown: the repository's own, else "Loading..." while its answer is awaited, else the sentence
// that no information could be had.
std::string ProjectDescriptionText(const ProjectInfo& info);

// The line under the description: the stars, the last update and, for the second port, its channel, joined by
// the status separator; only the parts there are.
std::string ProjectFactsLine(int stars, const std::string& updated, bool installable);

// The grid's focus after one frame's keys (three columns, m rows in all).
int MoveProjectsFocus(int focus, int m, bool left, bool right, bool up, bool down, bool lb, bool rb);

}  // namespace qst::hub
