#pragma once
// The PlayStation port's settings page: "Display", "Graphics", "Controller" and "Audio", then the sections every
// game shares. The rows are bound to the game's settings file and saved the moment they change; the launcher reads
// them only for the few rows that depend on another (checked anew every frame) and, at Play, to write the port's
// own files from them (core/psx_port_settings.h). Interface thread only.
#include <string>
#include <string_view>
#include <vector>

#include "core/hub_config.h"
#include "ui/rows.h"
#include "ui/sections_page.h"

namespace qst {
class SettingsStore;
}

namespace qst::hub {

class AppState;

// The port's four sections of `game`, followed by the shared ones.
std::vector<Section> PsxGameSections(AppState& app, int game);

// Window, resolution, monitor, sync, the game's display options and the picture's shape.
Section PsxDisplaySection(AppState& app, int game);
// Upscaler, smoothing, the game's graphics options and the picture's filters.
Section PsxGraphicsSection(AppState& app, int game);
// The players' devices, the connected controllers, vibration and dead zone.
Section PsxControllerSection();
// Volume, sound delay and the sound chip's quality.
Section PsxAudioSection();

// The "Connected controllers" of the Controller section: the names of the attached game controllers, joined with
// ", ", or "None".
std::string ConnectedControllersText();

// A row for each of the game's port options whose section is exactly `section`, in the record's order: a choice
// for an option with a value key, else a toggle.
void GameOptionRows(dash::Rows& rows, const GameInfo& game, std::string_view section);
// The choices of a port option: "value=Label" items split at each ","; an item without "=" is its own label.
std::vector<dash::ChoiceOption> ParseOptionChoices(std::string_view choices);

}  // namespace qst::hub
