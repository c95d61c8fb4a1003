#pragma once
// The launcher's own settings page: "General", "Updates" and "About", bound to the launcher's settings file.
// Every row that changes a setting has saved it before the section acts on it, and the section acts on the value
// read back from the file, so the file stays the one truth. Interface thread only.
#include "ui/sections_page.h"

namespace qst::hub {

class AppState;

// Updates at start, interface sounds and full screen.
Section LauncherGeneralSection(AppState& app);
// The version, the launcher's own check, install and restart, and their outcome.
Section LauncherUpdatesSection(AppState& app);
// The record's description and version, the art service, and the launcher's folder.
Section LauncherAboutSection();

// One frame of the page; B from its section list goes back to the home screen.
void DrawCollection(AppState& app);

}  // namespace qst::hub
