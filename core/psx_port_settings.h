#pragma once
// The PlayStation port's own settings files, written from the game's settings store before every start.
#include <string>
#include <vector>

#include "core/hub_config.h"
#include "core/settings_store.h"

namespace qst::hub {

// Names of the attached joysticks that have a game-controller mapping ("Controller" for one without a name).
std::vector<std::string> ControllerNames();

// The height the port shows its picture at: the chosen monitor's desktop height for "screen" (1080 when it cannot
// be asked), else the chosen height clamped to 240..4320.
int OutputHeight(SettingsStore& store);

// The height the port draws at before its upscaler scales the picture up to OutputHeight; OutputHeight itself
// when no upscaler the port knows ("fsr", "nis") is chosen.
int InternalHeight(SettingsStore& store);

// Writes settings.toml (key by key, the port's own lines kept), mods/state.toml and, when the port already has
// one, input.ini in `run_dir`. True when every file that was written was written completely. A file left as it
// was for a reason the user can act on (too large to read whole, a key the port's file has no safe place for, a
// link in the way) gives false with the sentence that says so, naming the file, in `problem`.
bool WriteGameSettings(const GameInfo& game, SettingsStore& store, const std::string& run_dir,
                       std::string* problem = nullptr);

}  // namespace qst::hub
