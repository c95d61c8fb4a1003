#include "ui/dash.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "core/sounds.h"
#include "ui/input_snapshot.h"
#include "ui/modal.h"
#include "ui/nav.h"

namespace qst::hub::dash {
namespace {

DashContext g_ctx;
double g_page_time = -10.0;
bool g_cursor_hidden = false;  // the controller style the cursor was last set for

DashSoundFn g_play_sound = nullptr;
int g_sound_frame = -1;       // frame of the sounds below
unsigned g_sounds_played = 0;  // bit per sound id played in that frame
int g_activation_frame = -1;  // frame in which an activation was claimed

// Page slide and fade, seconds; slide distance in layout units.
constexpr double kSlideTime = 0.28;
constexpr double kFadeTime = 0.22;
constexpr float kSlideDistance = 36.0f;
// A frame longer than this eases a weight no further than this would (a stall must not make tiles jump).
constexpr float kMaxEaseStep = 0.1f;

}  // namespace

DashContext& GetDashContext() { return g_ctx; }

float DashScaleFor(ImVec2 viewport_size) { return std::min(viewport_size.y / 720.0f, viewport_size.x / 1280.0f); }

void StartPageTransition() { g_page_time = ImGui::GetTime(); }
double PageTime() { return g_page_time; }

float EaseOutCubic(double start, double duration) {
  double t = (ImGui::GetTime() - start) / duration;
  t = std::clamp(t, 0.0, 1.0);
  const double u = 1.0 - t;
  return static_cast<float>(1.0 - u * u * u);
}

void EaseWeight(float& weight, float target, float rate, bool ease) {
  if (!ease) {
    weight = target;
    return;
  }
  const float dt = std::min(ImGui::GetIO().DeltaTime, kMaxEaseStep);
  weight += (target - weight) * std::min(dt * rate, 1.0f);
}

ImU32 ColorWithAlpha(const ImVec4& colour, float factor) {
  return ImGui::ColorConvertFloat4ToU32(ImVec4(colour.x, colour.y, colour.z, colour.w * factor));
}

int AlphaOf(float f) { return std::clamp(static_cast<int>(f * 255.0f), 0, 255); }

bool MouseInRect(ImVec2 min, ImVec2 max) {
  if (!IsMousePosValid()) return false;
  // The toolkit's hover test, clipped to what is visible of the rectangle.
  if (g_ctx.draw_list && !g_ctx.draw_list->_ClipRectStack.empty()) {
    const ImVec2 clip_min = g_ctx.draw_list->GetClipRectMin();
    const ImVec2 clip_max = g_ctx.draw_list->GetClipRectMax();
    min = ImVec2(std::max(min.x, clip_min.x), std::max(min.y, clip_min.y));
    max = ImVec2(std::min(max.x, clip_max.x), std::min(max.y, clip_max.y));
  }
  const ImVec2 p = MousePos();
  return p.x >= min.x && p.y >= min.y && p.x < max.x && p.y < max.y;
}

bool MouseMovedRaw() {
  const ImVec2 d = MouseDelta();
  return d.x != 0.0f || d.y != 0.0f;
}

bool IsHovered(ImVec2 min, ImVec2 max) { return !IsModalOpen() && MouseInRect(min, max); }

bool IsClicked(ImVec2 min, ImVec2 max) {
  if (!IsHovered(min, max) || !IsMouseClicked(0)) return false;
  PlayDashSound(kSoundActivate, 1.0f);
  return true;
}

bool MouseMoved() { return !IsModalOpen() && MouseMovedRaw(); }

void PlayDashSound(int id, float volume) {
  const int frame = ImGui::GetFrameCount();
  if (frame != g_sound_frame) {
    g_sound_frame = frame;
    g_sounds_played = 0;
  }
  if (id < 0 || id >= 32) return;
  if (g_sounds_played & (1u << id)) return;
  g_sounds_played |= 1u << id;
  if (g_play_sound)
    g_play_sound(id, volume);
  else
    PlayUiSound(id, volume);
}

void SetDashSoundPlayer(DashSoundFn play) { g_play_sound = play; }

bool ClaimActivation() {
  const int frame = ImGui::GetFrameCount();
  if (g_activation_frame == frame) return false;
  g_activation_frame = frame;
  return true;
}

void BeginDash(const UiFonts& fonts) {
  // 1. One borderless window over the whole viewport; the toolkit's own navigation stays out of it.
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(vp->Pos, ImGuiCond_Always, ImVec2(0.0f, 0.0f));
  ImGui::SetNextWindowSize(vp->Size, ImGuiCond_Always);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                                 ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBackground |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                 ImGuiWindowFlags_NoNavInputs | ImGuiWindowFlags_NoNavFocus;
  ImGui::Begin("##dash", nullptr, flags);
  ImGui::PopStyleVar(2);

  // 2. The frame's geometry.
  DashContext& c = g_ctx;
  c.min = vp->Pos;
  c.size = vp->Size;
  c.max = ImVec2(vp->Pos.x + vp->Size.x, vp->Pos.y + vp->Size.y);
  c.scale = DashScaleFor(vp->Size);

  // 3. A new page enters from the right and settles.
  const float shift = (1.0f - EaseOutCubic(g_page_time, kSlideTime)) * kSlideDistance * c.scale;
  c.min.x += shift;
  c.max.x += shift;

  // 4. Drawing target; the first ring of the frame takes the first slot.
  c.draw_list = ImGui::GetWindowDrawList();
  ResetFocusRingCounter();

  // 5. Fonts, each falling back to the one before.
  c.font = fonts.regular ? fonts.regular : ImGui::GetFont();
  c.font_semibold = fonts.semibold ? fonts.semibold : c.font;
  c.font_bold = fonts.bold ? fonts.bold : (fonts.semibold ? fonts.semibold : c.font);

  // 6. Navigation input of the frame.
  ReadNavInput();

  // 7. The pointer is hidden while the controller is in use, and the back end must then leave it alone.
  const bool controller = GetNavInput().controller_active;
  if (controller != g_cursor_hidden) {
    g_cursor_hidden = controller;
    // Without a video subsystem (a headless dash) there is no cursor to show or hide.
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(controller ? SDL_DISABLE : SDL_ENABLE);
  }
  ImGuiIO& io = ImGui::GetIO();
  if (controller)
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
  else
    io.ConfigFlags &= ~ImGuiConfigFlags_NoMouseCursorChange;
}

void DrawOverlays() {
  // 1. Fade the screen just drawn in from black, over the whole viewport (not the sliding dash).
  const float a = 1.0f - EaseOutCubic(g_page_time, kFadeTime);
  if (a > 0.0f && g_ctx.draw_list) {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    g_ctx.draw_list->AddRectFilled(vp->Pos, ImVec2(vp->Pos.x + vp->Size.x, vp->Pos.y + vp->Size.y),
                                   IM_COL32(0, 0, 0, AlphaOf(a)));
  }
  // 2-4. Above the fade: the notice, the pop-up, the dialog.
  DrawToast();
  DrawAchievementToast();
  DrawModal();
  // 5.
  ImGui::End();
}

void ResetDashState() {
  g_ctx = DashContext();
  g_page_time = -10.0;
  if (g_cursor_hidden && SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(SDL_ENABLE);
  g_cursor_hidden = false;
  g_sound_frame = -1;
  g_sounds_played = 0;
  g_activation_frame = -1;
  GetToast() = Toast();
  GetAchievementToast() = AchievementToast();
  GetFocusRings() = FocusRings();
  GetNavInput() = NavInput();
  CloseModal();
}

}  // namespace qst::hub::dash
