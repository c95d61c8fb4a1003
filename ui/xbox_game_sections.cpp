#include "ui/xbox_game_sections.h"

#include <span>
#include <string>

#include "core/hub_config.h"
#include "core/install_layout.h"
#include "core/settings_store.h"
#include "ui/app_state.h"
#include "ui/game_shared_sections.h"
#include "ui/key_bindings.h"
#include "ui/modal.h"
#include "ui/prefixed_key.h"
#include "ui/render_steps.h"
#include "ui/rows.h"
#include "ui/xbox_achievements_section.h"

namespace qst::hub {
namespace {

using dash::ChoiceOption;

constexpr const char* kPercent = "%d%%";
constexpr const char* kTimes = " \u00d7 ";  // the multiplication sign between a width and a height

// The video-mode and window keys of the Display section's size rows, as ApplyDisplayDefaults writes them.
constexpr const char* kWindowWidth = "window_width";
constexpr const char* kWindowHeight = "window_height";
// Vertical sync is stored the port's way round, in both of its graphics back ends' keys.
constexpr const char* kD3d12Tearing = "d3d12_allow_variable_refresh_rate_and_tearing";
constexpr const char* kVulkanImmediate = "vulkan_allow_present_mode_immediate";
// The upscaler's "off", and the mode that stands for no mode while it is off.
constexpr const char* kUpscalerOff = "bilinear";
constexpr const char* kNoRenderQuality = "custom";

// The game's render steps are multiples of its original 720p.
constexpr int kStepWidth = 1280;
constexpr int kStepHeight = 720;

struct SizePair {
  int width;
  int height;
};
// The Resolution row's sizes (0 x 0: the desktop's), with video modes; the Window size row's without.
constexpr SizePair kVideoModeSizes[] = {{0, 0}, {1280, 720}, {1920, 1080}, {2560, 1440}, {3840, 2160}};
constexpr int kVideoModeDefault = 2;
constexpr SizePair kWindowSizes[] = {{0, 0}, {1280, 720}, {1600, 900}, {1920, 1080}, {2560, 1440}, {3840, 2160}};
constexpr int kWindowSizeDefault = 0;

const std::vector<ChoiceOption> kWindowModes = {{"true", "Fullscreen"}, {"false", "Windowed"}};
const std::vector<ChoiceOption> kMonitors = {{"0", "Main"}, {"1", "Second"}, {"2", "Third"}, {"3", "Fourth"}};
const std::vector<ChoiceOption> kFrameRates = {{"30", "30"},   {"60", "60"},   {"120", "120"},     {"144", "144"},
                                               {"165", "165"}, {"240", "240"}, {"0", "No limit"}};
const std::vector<ChoiceOption> kUpscalers = {{kUpscalerOff, "Off"}, {"fsr", "AMD FSR 1"}, {"nis", "NVIDIA NIS"}};
const std::vector<ChoiceOption> kRenderQualities = {
    {"native", "Native"}, {"quality", "Quality"}, {"balanced", "Balanced"}, {"performance", "Performance"}};
const std::vector<ChoiceOption> kRenderScales = {{"1", "Original (720p)"}, {"2", "2x (1440p)"}, {"3", "3x (4K)"},
                                                 {"4", "4x"},              {"5", "5x"},         {"6", "6x"}};
const std::vector<ChoiceOption> kAntialiasing = {{"none", "Off"}, {"fxaa", "FXAA"}, {"fxaa_extreme", "FXAA strong"}};
const std::vector<ChoiceOption> kTextureFilters = {
    {"-1", "Original"}, {"2", "2x"}, {"3", "4x"}, {"4", "8x"}, {"5", "16x"}};

// The twelve buttons a remap row stands for: the remap choices but the last, "none".
constexpr int kRemapButtons = 12;

// "Your screen", "1280 × 720", ...: the first size's own label, then each size as width × height.
std::vector<std::string> SizeLabels(const char* first, std::span<const SizePair> sizes) {
  std::vector<std::string> labels = {first};
  for (const SizePair& size : sizes.subspan(1))
    labels.push_back(std::to_string(size.width) + kTimes + std::to_string(size.height));
  return labels;
}

// The entry of exactly this pair, or -1 (the row shows "Custom" and the pair stays until an entry is picked).
int SizeIndex(std::span<const SizePair> sizes, int width, int height) {
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    if (sizes[i].width == width && sizes[i].height == height) return static_cast<int>(i);
  }
  return -1;
}

void SizeRow(const GameInfo& game, SettingsStore& store, dash::Rows& rows) {
  if (GetHubConfig().has_video_modes) {
    static const std::vector<std::string> labels = SizeLabels("Your screen", kVideoModeSizes);
    int index = SizeIndex(kVideoModeSizes, store.GetInt(kWindowWidth, 1920), store.GetInt(kWindowHeight, 1080));
    if (rows.ChoiceValue("Resolution",
                         "The size the game is drawn at and shown, and the size of its window when windowed. Higher "
                         "sizes look sharper and need a faster graphics card.",
                         index, labels, kVideoModeDefault)) {
      // The window, the video mode that fits it and the render scale go together; 0 x 0 is the desktop's.
      ApplyDisplayDefaults(store, game, kVideoModeSizes[index].width, kVideoModeSizes[index].height, false);
    }
    return;
  }
  static const std::vector<std::string> labels = SizeLabels("Automatic", kWindowSizes);
  int index = SizeIndex(kWindowSizes, store.GetInt(kWindowWidth, 0), store.GetInt(kWindowHeight, 0));
  if (rows.ChoiceValue("Window size", "The size of the window when the game is windowed.", index, labels,
                       kWindowSizeDefault)) {
    SetIntSetting(store, kWindowWidth, kWindowSizes[index].width);
    SetIntSetting(store, kWindowHeight, kWindowSizes[index].height);
    store.Save();
  }
}

void DisplayRows(const GameInfo& game, SettingsStore& store, dash::Rows& rows) {
  rows.Choice("Window mode", "Fullscreen fills your screen. Windowed opens a window you can move and resize.",
              "fullscreen", "true", kWindowModes);
  SizeRow(game, store, rows);
  rows.Choice("Monitor", "Which screen the game opens on.", "monitor", "0", kMonitors);
  // The port allows tearing unless told otherwise, so vertical sync shows off until it is set.
  bool vsync = !store.GetBool(kD3d12Tearing, true);
  if (rows.ToggleValue("Vertical sync", "Matches the picture to your screen and stops tearing.", vsync, false)) {
    store.SetBool(kD3d12Tearing, !vsync);
    store.SetBool(kVulkanImmediate, !vsync);
    store.Save();
  }
  if (GetHubConfig().has_frame_rate_caps) {
    rows.Choice("Frame rate",
                "30 is how the game ran on the Xbox 360. Higher is smoother and the game still runs at the right "
                "speed. No limit runs as fast as your PC allows.",
                PrefixedKey("frame_rate"), "60", kFrameRates);
  }
  rows.Toggle("Keep the original shape",
              "Keeps the picture 16:9 with black bars instead of stretching it to fill a screen of another shape.",
              "present_letterbox", true);
}

// The last sentence of the upscaler mode's help: the size the game draws at for the chosen window, or for the
// screen when no window size is stored; empty for a mode without steps.
std::string RenderSizeSentence(const SettingsStore& store) {
  int height = DesktopHeight();
  bool window = false;
  if (GetHubConfig().has_video_modes) {
    const int window_height = store.GetInt(kWindowHeight, 0);
    if (window_height >= 1) {
      height = window_height;
      window = true;
    }
  }
  const int steps = RenderSteps(store.Get(PrefixedKey("render_quality"), "quality"), height);
  if (steps < 1) return "";
  return (window ? "At " : "On your ") + std::to_string(height) +
         (window ? "p the game draws at " : "p screen the game draws at ") + std::to_string(steps * kStepWidth) +
         kTimes + std::to_string(steps * kStepHeight) + ".";
}

// Off keeps no upscaler mode; turning an upscaler on from there starts at "quality", and a mode chosen earlier
// survives a switch between the two upscalers.
void KeepRenderQualityWithUpscaler(SettingsStore& store) {
  const std::string& key = PrefixedKey("render_quality");
  if (store.Get("present_effect", kUpscalerOff) == kUpscalerOff) {
    store.Set(key, kNoRenderQuality);
  } else if (store.Get(key, kNoRenderQuality) == kNoRenderQuality) {
    store.Set(key, "quality");
  }
  store.Save();
}

void GraphicsRows(SettingsStore& store, dash::Rows& rows) {
  const HubConfig& config = GetHubConfig();
  const std::string upscaler_help =
      std::string("Scales the picture up to your screen. AMD FSR 1 works on any graphics card, NVIDIA NIS suits "
                  "NVIDIA cards. Off draws at the ") +
      (config.has_video_modes ? "resolution chosen under Display." : "render resolution you choose.");
  if (rows.Choice("Upscaler", upscaler_help, "present_effect", kUpscalerOff, kUpscalers) && config.has_render_quality)
    KeepRenderQualityWithUpscaler(store);

  if (config.has_render_quality && store.Get("present_effect", kUpscalerOff) != kUpscalerOff) {
    rows.Choice("Upscaler mode",
                "Quality draws closest to your screen, Performance draws smaller for speed. The game draws in steps "
                "of its original 720p, so two modes can give the same size. " +
                    RenderSizeSentence(store),
                PrefixedKey("render_quality"), "quality", kRenderQualities);
  } else if (!config.has_video_modes) {
    // With video modes and no upscaler mode, the render scale follows the Display section's resolution.
    rows.Choice("Render resolution",
                "Draws the game at a higher resolution for a sharper picture. Higher settings need a faster graphics "
                "card.",
                "resolution_scale", "1", kRenderScales);
  }
  rows.Choice("Anti aliasing", "Smooths jagged edges.", "swap_post_effect", "fxaa", kAntialiasing);
  rows.Choice("Texture filtering", "Keeps ground and wall textures sharp when seen at an angle.",
              "anisotropic_override", "3", kTextureFilters);
}

void ControllerRows(dash::Rows& rows) {
  rows.Toggle("Invert horizontal", "Turns the camera the other way left and right.", PrefixedKey("invert_x"), false);
  rows.Toggle("Invert vertical", "Turns the camera the other way up and down.", PrefixedKey("invert_y"), false);
  rows.SliderInt("Camera sensitivity", "How fast the right stick turns the camera.", PrefixedKey("stick_sensitivity"),
                 100, 25, 200, 5, kPercent);
  rows.SliderInt("Stick deadzone", "How far a stick moves before the game notices.", PrefixedKey("deadzone"), 0, 0,
                 40, 1, kPercent);
  rows.SliderInt("Vibration", "How strongly the controller rumbles.", PrefixedKey("vibration"), 100, 0, 100, 5,
                 kPercent);
  rows.Heading("BUTTON REMAPPING");
  const std::vector<ChoiceOption>& choices = RemapChoices();
  for (int i = 0; i < kRemapButtons; ++i) {
    const ChoiceOption& button = choices[i];
    rows.Choice(button.label + " acts as", "What the game sees when you press this button.",
                PrefixedKey("remap_" + button.value), button.value, choices);
  }
}

void KeyboardMouseRows(const GameInfo& game, SettingsStore& store, dash::Rows& rows) {
  rows.Toggle("Keyboard and mouse", "Play with the keyboard and mouse instead of a controller.", "mnk_mode", false);
  rows.Toggle("Mouse look", "The mouse turns the camera. Off: the look keys do.", "mnk_mouse", false);
  if (game.mouse_sensitivity) {
    rows.SliderFloat("Mouse sensitivity",
                     "How fast the mouse turns the camera. The same mouse movement always turns it the same amount, "
                     "at any speed.",
                     PrefixedKey("mouse_sensitivity"), 1.0f, 0.1f, 5.0f, 0.1f, "%.1f");
    rows.Toggle("Invert mouse up and down", "Moving the mouse up looks down.", PrefixedKey("mouse_invert_y"), false);
  } else {
    rows.SliderFloat("Mouse sensitivity", "How fast the mouse turns the camera.", "mnk_sensitivity", 1.0f, 0.1f, 5.0f,
                     0.1f, "%.1f");
  }

  rows.Heading("KEYS");
  for (const KeyBindingRow& binding : KeyBindings()) {
    if (rows.KeyBinding(binding.label, BindingText(store.Get(binding.key, binding.default_keys))))
      dash::ShowKeyCapture(binding.label, CaptureBindingKey{&store, binding.key});
  }
  if (rows.Link("Reset keys", "Puts every key back to how it started.", "")) {
    dash::ShowConfirm("Reset keys?", "Every key goes back to how it started.", "Reset",
                      [&store] { ResetKeyBindings(store); });
  }
}

void AudioRows(dash::Rows& rows) { rows.Toggle("Mute", "Turns all game sound off.", "audio_mute", false); }

}  // namespace

Section XboxDisplaySection(AppState& app, int game) {
  SettingsStore& store = *app.games[game]->settings;
  return Section{"Display", [game, &store](dash::Rows& rows) { DisplayRows(Games()[game], store, rows); }};
}

Section XboxGraphicsSection(AppState& app, int game) {
  SettingsStore& store = *app.games[game]->settings;
  return Section{"Graphics", [&store](dash::Rows& rows) { GraphicsRows(store, rows); }};
}

Section XboxControllerSection() { return Section{"Controller", [](dash::Rows& rows) { ControllerRows(rows); }}; }

Section XboxKeyboardMouseSection(AppState& app, int game) {
  SettingsStore& store = *app.games[game]->settings;
  return Section{"Keyboard and mouse",
                 [game, &store](dash::Rows& rows) { KeyboardMouseRows(Games()[game], store, rows); }};
}

Section XboxAudioSection() { return Section{"Audio", [](dash::Rows& rows) { AudioRows(rows); }}; }

std::vector<Section> GameSections(AppState& app, int game) {
  std::vector<Section> sections = {XboxDisplaySection(app, game), XboxGraphicsSection(app, game)};
  if (GetHubConfig().has_controller_section) sections.push_back(XboxControllerSection());
  sections.push_back(XboxKeyboardMouseSection(app, game));
  sections.push_back(XboxAudioSection());
  sections.push_back(XboxAchievementsSection(app, game));
  AddSharedSections(app, game, sections);
  return sections;
}

}  // namespace qst::hub
