#include "core/psx_port_settings.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "core/psx_mod_state.h"
#include "core/settings_file.h"
#include "core/text_lines.h"
#include "core/toml_edit.h"
#include "core/toml_text.h"

namespace qst::hub {
namespace {

// Used when the desktop's size cannot be asked (no video subsystem, no such monitor).
constexpr int kFallbackHeight = 1080;

const char* Word(bool on) { return on ? "true" : "false"; }

// The leading decimal number of a hand-typed size such as "1080" or "900p"; 0 when there is none.
long LeadingNumber(const std::string& text) { return std::strtol(text.c_str(), nullptr, 10); }

// "50" -> "0.50": two fixed decimals without the C library's locale-dependent decimal point.
std::string Hundredths(int value) {
  char digits[24];
  std::snprintf(digits, sizeof digits, "%d.%02d", value / 100, value % 100);
  return digits;
}

// The upscaler the port is told to use: a word it does not know means none, for the internal height as well, so
// that the port never draws smaller than the output without an upscaler to scale it back up.
std::string Upscaler(SettingsStore& store) {
  std::string upscaler = store.Get("upscaler", "off");
  return upscaler == "fsr" || upscaler == "nis" ? upscaler : "off";
}

std::string P2Device(const std::string& choice, const std::string& p1_device) {
  if (choice == "controller") return "gamepad";
  if (choice == "keyboard" || choice == "none") return choice;
  // Automatic: a controller that player 1 does not take, else the keyboard when player 1 took the controller.
  const int attached = static_cast<int>(ControllerNames().size());
  const bool p1_pad = p1_device == "gamepad";
  const int left = p1_pad ? std::max(attached - 1, 0) : attached;
  if (left > 0) return "gamepad";
  if (p1_pad && attached >= 1) return "keyboard";
  return "none";
}

}  // namespace

std::vector<std::string> ControllerNames() {
  std::vector<std::string> names;
  // The count is asked again each time: a device can go while the list is read.
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (!SDL_IsGameController(i)) continue;
    const char* name = SDL_GameControllerNameForIndex(i);
    names.emplace_back(name ? name : "Controller");
  }
  return names;
}

int OutputHeight(SettingsStore& store) {
  const std::string resolution = store.Get("resolution", "screen");
  if (resolution == "screen") {
    SDL_DisplayMode mode{};
    const int display = std::max(0, store.GetInt("monitor", 0));
    if (SDL_GetDesktopDisplayMode(display, &mode) != 0 || mode.h <= 0) return kFallbackHeight;
    return mode.h;
  }
  return static_cast<int>(std::clamp(LeadingNumber(resolution), 240L, 4320L));
}

int InternalHeight(SettingsStore& store) {
  const int output = OutputHeight(store);
  if (Upscaler(store) == "off") return output;
  const std::string mode = store.Get("upscaler_mode", "quality");
  const double divisor = mode == "performance" ? 2.0 : mode == "balanced" ? 1.7 : 1.5;
  return std::max(240, static_cast<int>(output / divisor + 0.5));
}

bool WriteGameSettings(const GameInfo& game, SettingsStore& store, const std::string& run_dir, std::string* problem) {
  TextLines settings = ReadTextLines(run_dir + "/settings.toml");
  // Every value below is either computed here (a number or a boolean) or passed through QuoteTomlString.
  std::string refused;  // the first key the port's file has no safe place for: then the file stays as it was
  auto set = [&](std::string_view section, std::string_view key, const std::string& value) {
    if (!SetTomlValue(settings, section, key, value) && refused.empty()) {
      refused = std::string(section) + "." + std::string(key);
    }
  };
  std::string why;  // the first file left as it was for a reason the user can act on
  auto left_alone = [&](const TextLines& file) {
    if (why.empty()) why = OversizeFileSentence(file.path, file.form);
  };
  auto clamped = [&](const char* key, int fallback, int low, int high) {
    return std::clamp(store.GetInt(key, fallback), low, high);
  };

  const std::string window_mode = store.Get("window_mode", "borderless");
  const bool widescreen = WidescreenOptionOn(game, store);
  const int output = OutputHeight(store);
  const int width = widescreen ? output * 16 / 9 : output * 4 / 3;
  const bool fxaa = store.Get("antialiasing", "fxaa") == "fxaa";
  const bool geometry = store.GetBool("geometry_correction", true);
  const std::string filter = store.Get("screen_filter", "off");
  const int scanlines = clamped("scanlines", 0, 0, 100);

  set("video", "fullscreen", window_mode == "fullscreen" ? "2" : window_mode == "borderless" ? "1" : "0");
  set("video", "window_width", std::to_string(std::clamp(width, 640, 7680)));
  set("video", "internal_resolution", std::to_string(InternalHeight(store)));
  set("video", "monitor", std::to_string(std::max(0, store.GetInt("monitor", 0))));
  set("video", "vsync", QuoteTomlString(store.Get("vsync", "on")));
  set("video", "stretch", Word(store.GetBool("stretch", false)));
  set("video", "fmv_fill", Word(widescreen && store.GetBool("fmv_fill", true)));
  set("video", "fps_counter", Word(store.GetBool("fps_counter", false)));
  set("video", "upscaler", QuoteTomlString(Upscaler(store)));
  set("video", "upscaler_sharpness", std::to_string(clamped("upscaler_sharpness", 50, 0, 100)));
  set("video", "antialiasing", Word(fxaa));
  set("video", "fxaa", Word(fxaa));
  const bool smooth = store.GetBool("texture_filtering", false);
  set("video", "texture_filtering", QuoteTomlString(smooth ? "bilinear" : "nearest"));
  set("video", "geometry_correction", Word(geometry));
  set("video", "perspective_texturing", Word(geometry));
  set("video", "sharpen", std::to_string(clamped("sharpen", 0, 0, 100)));
  set("video", "brightness", std::to_string(clamped("brightness", 100, 50, 150)));
  set("video", "crt_filter", QuoteTomlString(filter == "off" ? "raw" : filter));
  set("video", "scanlines", Word(scanlines > 0));
  set("video", "scanline_strength", Hundredths(scanlines));

  const std::string latency = store.Get("audio_latency", "low");
  set("audio", "volume", std::to_string(clamped("volume", 100, 0, 100)));
  set("audio", "latency_ms", latency == "safe" ? "180" : latency == "normal" ? "150" : "120");
  set("audio", "spu_hq", Word(store.GetBool("spu_hq", false)));

  const std::string p1 = store.Get("p1_input", "auto") == "keyboard" ? "keyboard" : "gamepad";
  set("controller", "p1_device", QuoteTomlString(p1));
  set("controller", "p2_device", QuoteTomlString(P2Device(store.Get("p2_input", "auto"), p1)));
  set("controller", "deadzone", std::to_string(clamped("deadzone", 10, 0, 50) * 32767 / 100));

  set("launcher", "skip_launcher", "true");

  // The mod state is written only after the settings it belongs with.
  bool ok = false;
  if (!refused.empty()) {
    why = "The game's settings file " + settings.path + " keeps " + refused +
          " in a form the launcher cannot change safely, so it was left as it is.";
  } else if (SaveTextLines(settings)) {
    ok = WriteModsState(game, store, run_dir, &why);
  } else {
    left_alone(settings);
  }

  // Only a port that ships input.ini reads vibration from it; none is created.
  TextLines input = ReadTextLines(run_dir + "/input.ini");
  if (!input.lines.empty()) {
    SetIniValue(input, "controller", "vibration", std::to_string(clamped("vibration", 100, 0, 100)));
    if (!SaveTextLines(input)) {
      ok = false;
      left_alone(input);
    }
  }
  if (problem) *problem = why;
  return ok;
}

}  // namespace qst::hub
