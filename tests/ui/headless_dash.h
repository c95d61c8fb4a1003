#pragma once
// A headless dash for tests: a toolkit context with a built font atlas and no renderer, a fixed time step, and
// input fed through the input snapshot the way the run loop feeds it.

#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>
#include <utility>
#include <vector>

#include "core/ui_fonts.h"
#include "ui/dash.h"
#include "ui/input_snapshot.h"
#include "ui/modal.h"
#include "ui/nav.h"

namespace qst::test {

// Every sound the dash played, with the frame it played in.
struct PlayedSound {
  int id;
  float volume;
  int frame;
};

inline std::vector<PlayedSound>& PlayedSounds() {
  static std::vector<PlayedSound> sounds;
  return sounds;
}

inline void RecordSound(int id, float volume) { PlayedSounds().push_back({id, volume, ImGui::GetFrameCount()}); }

class HeadlessDash : public ::testing::Test {
 protected:
  static constexpr float kDt = 1.0f / 60.0f;

  void SetUp() override {
    context_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.DisplaySize = ImVec2(1280.0f, 720.0f);
    io.DeltaTime = kDt;
    // The toolkit's built-in font is enough for layout and state; the interface fonts have tests of their own.
    io.Fonts->AddFontDefault();
    io.Fonts->Build();
    hub::dash::ShutdownInput();
    hub::dash::ResetDashState();
    hub::dash::SetDashSoundPlayer(RecordSound);
    PlayedSounds().clear();
  }

  void TearDown() override {
    hub::dash::SetDashSoundPlayer(nullptr);
    hub::dash::ResetDashState();
    hub::dash::ShutdownInput();
    hub::ForgetUiFonts();
    ImGui::DestroyContext(context_);
  }

  // One frame as the run loop and App::Frame make it: input, toolkit frame, dash, screen, overlays, render.
  void Frame(const std::function<void()>& screen = {}) {
    hub::dash::BeginInputFrame(ImGui::GetIO().DeltaTime);
    ImGui::NewFrame();
    hub::dash::BeginDash(fonts_);
    if (screen) screen();
    hub::dash::DrawOverlays();
    ImGui::Render();
  }

  void Frames(int n, const std::function<void()>& screen = {}) {
    for (int i = 0; i < n; ++i) Frame(screen);
  }

  // Input events, built as SDL would deliver them.
  static void KeyEvent(SDL_Keycode code, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = code;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(code);
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    hub::dash::ProcessInputEvent(e);
  }
  static void Tap(SDL_Keycode code) {
    KeyEvent(code, true);
    KeyEvent(code, false);
  }
  static void MouseTo(float x, float y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = static_cast<int>(x);
    e.motion.y = static_cast<int>(y);
    hub::dash::ProcessInputEvent(e);
  }
  static void MouseButton(Uint8 button, bool down, float x, float y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = static_cast<int>(x);
    e.button.y = static_cast<int>(y);
    hub::dash::ProcessInputEvent(e);
  }
  static void Click(float x, float y) {
    MouseButton(SDL_BUTTON_LEFT, true, x, y);
    MouseButton(SDL_BUTTON_LEFT, false, x, y);
  }
  // Hands every event SDL has queued (a virtual pad's among them, once SDL has read the controllers) to the
  // snapshot, as the run loop does.
  static void PumpSdlEvents() {
    SDL_GameControllerUpdate();
    SDL_Event e;
    while (SDL_PollEvent(&e)) hub::dash::ProcessInputEvent(e);
  }

  // Sound ids played in the given frame.
  static std::vector<int> SoundsInFrame(int frame) {
    std::vector<int> ids;
    for (const PlayedSound& s : PlayedSounds())
      if (s.frame == frame) ids.push_back(s.id);
    return ids;
  }

  ImGuiContext* context_ = nullptr;
  hub::UiFonts fonts_;  // empty: the dash falls back to the toolkit's font
};

}  // namespace qst::test
