/*
 * Builds the PlayStation port's settings page as a list of named sections, each holding a function
 * that lays out its rows when it is run. The row functions keep no state of their own: a row names
 * its settings key and default, and the rows that depend on another setting are decided by reading
 * the game's store again on each run. Options declared in the game's record are turned into rows
 * by the same code for Display and Graphics, chosen by section name. The sections hold a reference
 * to the game's store, so they must not outlive it.
 */
#include "ui/psx_game_sections.h"

#include <string>
#include <utility>

#include "core/psx_mod_state.h"
#include "core/psx_port_settings.h"
#include "core/settings_store.h"
#include "ui/app_state.h"
#include "ui/game_shared_sections.h"

namespace qst::hub {
namespace {

using dash::ChoiceOption;

constexpr const char* kPercent = "%d%%";

// In this and the following lists the first text is the stored value and the second the label
// shown. A label can be reworded freely, but a changed value no longer matches what players have
// already saved.
const std::vector<ChoiceOption> kWindowModes = {
    {"windowed", "Windowed"}, {"borderless", "Borderless"}, {"fullscreen", "Exclusive"}};
const std::vector<ChoiceOption> kResolutions = {
    {"screen", "Your screen"}, {"720", "720p"}, {"1080", "1080p"}, {"1440", "1440p"}, {"2160", "4K"}};
// The stored value is the screen's number counted from zero, kept as text.
const std::vector<ChoiceOption> kMonitors = {{"0", "Main"}, {"1", "Second"}, {"2", "Third"}, {"3", "Fourth"}};
const std::vector<ChoiceOption> kVsyncModes = {{"off", "Off"}, {"on", "On"}, {"adaptive", "Adaptive"}};
const std::vector<ChoiceOption> kUpscalers = {{"off", "Off"}, {"fsr", "AMD FSR 1"}, {"nis", "NVIDIA NIS"}};
const std::vector<ChoiceOption> kUpscalerModes = {
    {"quality", "Quality"}, {"balanced", "Balanced"}, {"performance", "Performance"}};
const std::vector<ChoiceOption> kAntialiasing = {{"off", "Off"}, {"fxaa", "FXAA"}};
const std::vector<ChoiceOption> kScreenFilters = {
    {"off", "Off"}, {"crt", "CRT"}, {"composite", "Composite"}, {"trinitron", "Trinitron"}};
// Player 1 has no "none" entry; only player 2 can be switched off.
const std::vector<ChoiceOption> kPlayer1Inputs = {{"auto", "Automatic"}, {"keyboard", "Keyboard"}};
const std::vector<ChoiceOption> kPlayer2Inputs = {
    {"auto", "Automatic"}, {"controller", "Controller"}, {"keyboard", "Keyboard"}, {"none", "Off"}};
const std::vector<ChoiceOption> kAudioLatencies = {{"low", "Low"}, {"normal", "Normal"}, {"safe", "Safe"}};

// Read anew before each row that depends on it, so a change shows in the very next row.
bool UpscalerOff(const SettingsStore& store) { return store.Get("upscaler", "off") == "off"; }

// The movie row comes and goes, which moves the rows below it by one. The focus is kept as a
// position, so the conditional row stands after the game's options, and switching one of them
// leaves the focus where it was.
void DisplayRows(const GameInfo& game, SettingsStore& store, dash::Rows& rows) {
  rows.Choice("Window mode", "Borderless fills the screen at your desktop resolution. Alt+Enter switches while you "
              "play.", "window_mode", "borderless", kWindowModes);
  rows.Choice("Resolution", "The size the game is drawn at and shown, and the size of its window when windowed. "
              "Higher sizes look sharper and need a faster graphics card.", "resolution", "screen", kResolutions);
  rows.Choice("Monitor", "Which screen the game opens on.", "monitor", "0", kMonitors);
  rows.Choice("Vertical sync", "Waits for the display before showing a frame, which stops tearing.", "vsync", "on",
              kVsyncModes);
  // These come before the check below because a change made in them this frame is already in the
  // store when the check reads it.
  GameOptionRows(rows, game, "Display");
  // The movies' fill means nothing in 4:3; its stored value waits for the widescreen option to come back.
  if (WidescreenOptionOn(game, store)) {
    rows.Toggle("Widescreen movies", "The game's movies are made in 4:3. On zooms them to fill the 16:9 screen, "
                "trimming a little from the top and bottom. Off shows them in 4:3 with black bars at the sides.",
                "fmv_fill", true);
  }
  rows.Toggle("Fill the screen", "Off keeps the picture's shape, with black bars where the screen is wider. On "
              "stretches it to fill the screen.", "stretch", false);
  rows.Toggle("Frame rate counter", "Shows the frame rate in the top left corner while you play.", "fps_counter",
              false);
}

// Either the upscaler's mode and sharpness or the plain "Sharpening" row is shown. The two
// sharpness settings have separate keys, so switching the upscaler on and off does not overwrite
// one with the other. The upscaler row stays first, so the focus remains on it while the rows
// below change.
void GraphicsRows(const GameInfo& game, SettingsStore& store, dash::Rows& rows) {
  rows.Choice("Upscaler", "Draws the game smaller and scales it up to the resolution sharply. AMD FSR 1 works on "
              "any graphics card, NVIDIA NIS suits NVIDIA cards. Off draws at the resolution chosen under Display.",
              "upscaler", "off", kUpscalers);
  if (!UpscalerOff(store)) {
    // The numbers follow the chosen resolution, monitor and mode at once.
    const std::string heights = "At " + std::to_string(OutputHeight(store)) + "p the game draws " +
                                std::to_string(InternalHeight(store)) + " lines high.";
    rows.Choice("Upscaler mode", "Quality draws closest to the resolution, Performance draws smaller for speed. " +
                heights, "upscaler_mode", "quality", kUpscalerModes);
    rows.SliderInt("Upscaler sharpness", "How much the upscaler sharpens the picture.", "upscaler_sharpness", 50, 0,
                   100, 5, kPercent);
  }
  rows.Choice("Anti aliasing", "Smooths jagged edges (FXAA).", "antialiasing", "fxaa", kAntialiasing);
  rows.Toggle("Smooth textures", "Bilinear filtering. Off keeps the original sharp texture pixels.",
              "texture_filtering", false);
  rows.Toggle("Stable geometry", "Sub pixel precision: stops the PlayStation's polygon wobble.",
              "geometry_correction", true);
  GameOptionRows(rows, game, "Graphics");
  if (UpscalerOff(store)) {
    rows.SliderInt("Sharpening", "Sharpens the final picture.", "sharpen", 0, 0, 100, 5, kPercent);
  }
  // The range lies evenly around the default of 100, so the picture can be darkened or brightened
  // by up to 50.
  rows.SliderInt("Brightness", "100% is the original picture.", "brightness", 100, 50, 150, 5, kPercent);
  rows.Choice("Screen filter", "Makes the picture look like it is on an old TV.", "screen_filter", "off",
              kScreenFilters);
  rows.SliderInt("Scanlines", "Dark lines between the picture's rows, like a CRT. 0% is off.", "scanlines", 0, 0,
                 100, 5, kPercent);
}

void ControllerRows(dash::Rows& rows) {
  rows.Choice("Player 1", "Automatic uses a controller as soon as one is switched on, even after the game has "
              "started.", "p1_input", "auto", kPlayer1Inputs);
  rows.Choice("Player 2", "For two player games. Automatic uses a second controller, or the keyboard when player 1 "
              "has a controller. It counts the controllers that are on when you press Play.", "p2_input", "auto",
              kPlayer2Inputs);
  // An Info row is not counted as a focusable row, so Down goes from "Player 2" straight to
  // "Vibration". The text is built on each run and follows controllers as they come and go.
  rows.Info("Connected controllers", ConnectedControllersText());
  rows.SliderInt("Vibration", "How strongly the controller rumbles. 0% switches it off.", "vibration", 100, 0, 100,
                 10, kPercent);
  rows.SliderInt("Stick deadzone", "How far a stick moves before the game notices. Raise it if a worn stick drifts.",
                 "deadzone", 10, 0, 50, 1, kPercent);
}

// No row here depends on another, so no store is needed for reading; the rows reach their values
// through the store that the Rows object holds.
void AudioRows(dash::Rows& rows) {
  rows.SliderInt("Volume", "The game's overall volume.", "volume", 100, 0, 100, 5, kPercent);
  rows.Choice("Sound delay", "How much sound is buffered ahead. Low lines sound up best with the picture; Safe rides "
              "out stutters on slow or busy PCs without crackling.", "audio_latency", "low", kAudioLatencies);
  rows.Toggle("High quality audio", "Smoother resampling of the PlayStation's sound chip, for a little more CPU.",
              "spu_hq", false);
}

}  // namespace

std::string ConnectedControllersText() {
  std::string names;
  // The separator goes before each name once there is text, so none trails: "A" and "B" give "A,
  // B".
  for (const std::string& name : ControllerNames()) names += (names.empty() ? "" : ", ") + name;
  return names.empty() ? "None" : names;
}

// "0=Off,1=On" gives the pairs 0/Off and 1/On, while "low,high" gives low/low and high/high. A
// comma always ends an item, so a label cannot contain one.
std::vector<dash::ChoiceOption> ParseOptionChoices(std::string_view choices) {
  std::vector<ChoiceOption> options;
  // Without this an empty text would pass through the loop once and give one choice with an empty
  // value and label.
  if (choices.empty()) return options;
  std::size_t begin = 0;
  while (true) {
    const std::size_t end = choices.find(',', begin);
    // For the last item the count is npos, which takes the rest of the text.
    const std::string_view item = choices.substr(begin, end == std::string_view::npos ? end : end - begin);
    // The first "=" splits the item, so "a=b=c" has the value "a" and the label "b=c".
    const std::size_t equals = item.find('=');
    if (equals == std::string_view::npos)
      options.push_back({std::string(item), std::string(item)});
    else
      options.push_back({std::string(item.substr(0, equals)), std::string(item.substr(equals + 1))});
    // Checked after the item is added, as the last one has no comma behind it. A text ending in a
    // comma therefore adds an empty choice.
    if (end == std::string_view::npos) break;
    begin = end + 1;
  }
  return options;
}

void GameOptionRows(dash::Rows& rows, const GameInfo& game, std::string_view section) {
  for (const GameOption& option : game.options) {
    // The match is exact, including case; an option whose section differs gets no row from this
    // call.
    if (section != option.section) continue;
    const std::string key = ModSettingKey(option);
    // The key is read through its pointer, so an option without one needs an empty text, not null.
    if (*option.value_key != '\0') {
      rows.Choice(option.label, option.description, key, option.default_value, ParseOptionChoices(option.choices));
    } else {
      // Only the exact text "true" starts the toggle on; "True" or "1" counts as off. The view
      // makes this compare the characters and not the pointers.
      rows.Toggle(option.label, option.description, key, std::string_view(option.default_value) == "true");
    }
  }
}

// The index must be valid for both the app's games and the catalogue, and the game's settings must
// exist; neither is checked. The function keeps the index and looks the game up on each run. The
// store read here has to be the one the rows write to, or the dependent rows would not follow a
// change.
Section PsxDisplaySection(AppState& app, int game) {
  SettingsStore& store = *app.games[game]->settings;
  return Section{"Display", [game, &store](dash::Rows& rows) { DisplayRows(Games()[game], store, rows); }};
}

Section PsxGraphicsSection(AppState& app, int game) {
  SettingsStore& store = *app.games[game]->settings;
  return Section{"Graphics", [game, &store](dash::Rows& rows) { GraphicsRows(Games()[game], store, rows); }};
}

Section PsxControllerSection() { return Section{"Controller", [](dash::Rows& rows) { ControllerRows(rows); }}; }

Section PsxAudioSection() { return Section{"Audio", [](dash::Rows& rows) { AudioRows(rows); }}; }

std::vector<Section> PsxGameSections(AppState& app, int game) {
  std::vector<Section> sections = {PsxDisplaySection(app, game), PsxGraphicsSection(app, game),
                                   PsxControllerSection(), PsxAudioSection()};
  // Called last, so that the shared sections come after the port's own four.
  AddSharedSections(app, game, sections);
  return sections;
}

}  // namespace qst::hub
