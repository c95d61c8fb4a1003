/*
 * Keeps and draws two notices, a plain message and an achievement pop-up, each in one global
 * record, so showing a new one replaces the current one instead of queueing. The Show functions
 * store the content and the start time; DrawOverlays then calls the Draw functions every frame,
 * and they derive position and size from the time elapsed. Both draw through the shared helpers
 * while the context's draw list is swapped for the foreground one.
 */
#include "ui/dash_toast.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "core/sounds.h"
#include "ui/dash.h"

namespace qst::hub::dash {
namespace {

Toast g_toast;
AchievementToast g_achievement;

constexpr double kToastSeconds = 5.0;

// Draws on the foreground list for the scope, so that the notices are not faded with the page.
struct ForegroundScope {
  ImDrawList* saved;
  // GetDashContext returns a reference, so the swap reaches every helper called within the scope.
  // A draw list pointer copied before this point would still be the old one.
  ForegroundScope() : saved(GetDashContext().draw_list) { GetDashContext().draw_list = ImGui::GetForegroundDrawList(); }
  // Runs on every way out of the scope; without it, later drawing in the frame would stay on the
  // foreground list.
  ~ForegroundScope() { GetDashContext().draw_list = saved; }
};

// Cubic ease in and out.
float InOut(float x) {
  // The halves meet at 0.5 for x = 0.5. An x of 0.25 gives 0.0625, and 0.75 gives 0.9375.
  if (x < 0.5f) return 4.0f * x * x * x;
  const float u = 2.0f - 2.0f * x;
  return 1.0f - u * u * u / 2.0f;
}

}  // namespace

Toast& GetToast() { return g_toast; }
AchievementToast& GetAchievementToast() { return g_achievement; }

void ShowToast(const std::string& text, bool error) {
  if (error) PlayDashSound(kSoundError, 1.0f);
  const double now = ImGui::GetTime();
  g_toast.text = text;
  g_toast.error = error;
  g_toast.shown_at = now;
  // A new message restarts the full five seconds, however long the previous one had left.
  g_toast.hide_at = now + kToastSeconds;
}

void DrawToast() {
  // Expiry leaves the text in place; only the time hides it.
  if (g_toast.text.empty() || ImGui::GetTime() > g_toast.hide_at) return;
  ForegroundScope fg;
  const DashContext& c = GetDashContext();
  const float s = c.scale;
  const ImVec2 text = MeasureText(c.font, 16.0f, g_toast.text.c_str());
  // It slides down 30 units into place, and follows the page while that slides.
  const float e = EaseOutCubic(g_toast.shown_at, 0.25);
  // The box is the text plus 20 units on either side. For a text 200 wide on a 1280 wide dash at
  // scale 1, it runs from 520 to 760, centred on 640.
  const float left = c.min.x + (c.size.x - text.x) / 2.0f - 20.0f * s;
  // Starts at 34 units from the top and settles at 64.
  const float top = c.min.y + 64.0f * s - (1.0f - e) * 30.0f * s;
  const ImVec2 box_max(left + text.x + 40.0f * s, top + text.y + 24.0f * s);
  const ImU32 fill = g_toast.error ? IM_COL32(150, 40, 40, 240) : IM_COL32(36, 37, 42, 240);
  c.draw_list->AddRectFilled(ImVec2(left, top), box_max, fill, 10.0f * s);
  DrawText(c.font, 16.0f, ImVec2(left + 20.0f * s, top + 12.0f * s), IM_COL32(255, 255, 255, 255),
           g_toast.text.c_str());
}

void ShowAchievementToast(const Texture& icon, std::string name, int gamerscore, bool play_chime, int volume) {
  g_achievement.icon = icon;
  g_achievement.name = std::move(name);
  g_achievement.gamerscore = gamerscore;
  g_achievement.shown_at = ImGui::GetTime();
  // The volume is a percentage: 50 plays at 0.5, and 150 is held to 1.
  if (play_chime) PlayDashSound(kSoundChime, static_cast<float>(std::clamp(volume, 0, 100)) / 100.0f);
}

std::string AchievementNameLine(int gamerscore, const std::string& name) {
  // 20 and "Name" give "20G   Name"; a score of 0 leaves the name alone.
  return gamerscore != 0 ? std::to_string(gamerscore) + "G   " + name : name;
}

// A pure function of the seconds since the start: the medal grows until 0.3, the pill opens until
// 0.7 and holds until 5.3, closes by 5.65, and the medal shrinks away by 5.9. Each phase starts
// from the values the one before ended with, so moving one limit means adjusting its neighbour.
AchievementPose AchievementPoseAt(float t) {
  AchievementPose pose;
  if (t > 5.9f) return pose;
  pose.visible = true;
  if (t < 0.3f) {
    // The medal pops in with a slight overshoot.
    const float c = t / 0.3f - 1.0f;
    // c runs from -1 to 0, taking the size from 0 to 1 with a peak of about 1.1 near 0.17 s.
    pose.medal = 1.0f + 2.70158f * c * c * c + 1.70158f * c * c;
    pose.pill = 0.0f;
  } else if (t < 0.7f) {
    pose.medal = 1.0f;
    pose.pill = InOut((t - 0.3f) / 0.4f);
  } else if (t <= 5.3f) {
    pose.medal = 1.0f;
    pose.pill = 1.0f;
  } else if (t <= 5.65f) {
    pose.medal = 1.0f;
    pose.pill = 1.0f - InOut((t - 5.3f) / 0.35f);
  } else {
    // The factor 4 spreads the shrinking over the last 0.25 s.
    pose.medal = 1.0f - InOut((t - 5.65f) * 4.0f);
    pose.pill = 0.0f;
  }
  return pose;
}

void DrawAchievementToast() {
  AchievementToast& a = g_achievement;
  if (a.shown_at < 0.0) return;
  const float t = static_cast<float>(ImGui::GetTime() - a.shown_at);
  const AchievementPose pose = AchievementPoseAt(t);
  if (!pose.visible) {
    // A negative start time means there is nothing to show, so later frames return at the first
    // test.
    a.shown_at = -1.0;
    return;
  }
  ForegroundScope fg;
  const DashContext& c = GetDashContext();
  // Read after the scope above has swapped the list, so these shapes land on the foreground too.
  ImDrawList* dl = c.draw_list;
  const float s = c.scale;
  const ImGuiViewport* vp = ImGui::GetMainViewport();

  // 1. The two lines.
  const char* title = "Achievement unlocked";
  const std::string line = AchievementNameLine(a.gamerscore, a.name);
  const float title_w = MeasureText(c.font, 16.0f, title).x;
  const float line_w = MeasureText(c.font_semibold, 20.0f, line.c_str()).x;

  // 2. Centred across, its middle at 86 % of the height; it does not slide with the page.
  const float W = (22.0f + 70.0f + 34.0f) * s + std::max(title_w, line_w);
  const float L = vp->Pos.x + (vp->Size.x - W) / 2.0f;
  // 35 units is half the pill's height.
  const float T = vp->Pos.y + 0.86f * vp->Size.y - 35.0f * s;
  const float H = 70.0f * s;
  const float p = pose.pill, m = pose.medal;

  // 3. The pill opens to the right of the medal.
  if (p > 0.0f) {
    // Grows from a circle behind the medal to the full width: with W = 300 and H = 70, p = 0.5
    // puts the edge 185 right of L.
    const float R = L + H + (W - H) * p;
    dl->AddRectFilled(ImVec2(L + 3.0f * s, T + 5.0f * s), ImVec2(R + 3.0f * s, T + 75.0f * s), IM_COL32(0, 0, 0, 89),
                      35.0f * s);
    dl->AddRectFilled(ImVec2(L, T), ImVec2(R, T + H), IM_COL32(30, 30, 34, 245), 35.0f * s);
    dl->AddRectFilled(ImVec2(L + 2.0f * s, T + 2.0f * s), ImVec2(R - 2.0f * s, T + 35.0f * s),
                      IM_COL32(255, 255, 255, 15), 33.0f * s, ImDrawFlags_RoundCornersTop);
    dl->AddRect(ImVec2(L, T), ImVec2(R, T + H), IM_COL32(255, 255, 255, 40), 35.0f * s, ImDrawFlags_RoundCornersAll,
                1.2f * s);
    // The text fades in over the last 40 % of the opening: p = 0.8 gives 0.5.
    const float q = std::clamp((p - 0.6f) / 0.4f, 0.0f, 1.0f);
    if (q > 0.0f) {
      // Clipping to the moving edge keeps the text from showing beyond a pill that is still
      // opening or closing.
      dl->PushClipRect(ImVec2(L, T), ImVec2(R - 14.0f * s, T + H), true);
      DrawText(c.font, 16.0f, ImVec2(L + 88.0f * s, T + 12.0f * s), IM_COL32(200, 205, 210, AlphaOf(q)), title);
      DrawText(c.font_semibold, 20.0f, ImVec2(L + 88.0f * s, T + 33.0f * s), IM_COL32(255, 255, 255, AlphaOf(q)),
               line.c_str());
      dl->PopClipRect();
    }
  }

  // 4. The medal, with the achievement's icon as a round picture.
  if (m > 0.0f) {
    const ImVec2 centre(L + 35.0f * s, T + 35.0f * s);
    // At full size the medal is 78 units across and stands out 4 units above and below the pill.
    const float r = 39.0f * m * s;
    dl->AddCircleFilled(centre, r + 2.0f * s, IM_COL32(0, 0, 0, 79), 48);
    dl->AddCircleFilled(centre, r, IM_COL32(124, 194, 66, 255), 48);
    dl->AddCircleFilled(centre, 0.86f * r, IM_COL32(18, 22, 18, 255), 48);
    if (a.icon.id != 0) {
      // A corner radius equal to half the side turns the square icon into a circle, just inside
      // the dark disc.
      const float h = 0.8f * r;
      dl->AddImageRounded(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(a.icon.id)),
                          ImVec2(centre.x - h, centre.y - h), ImVec2(centre.x + h, centre.y + h), ImVec2(0, 0),
                          ImVec2(1, 1), IM_COL32(255, 255, 255, 255), h, ImDrawFlags_RoundCornersAll);
    }
    dl->AddCircle(centre, r, IM_COL32(190, 240, 140, 180), 48, 1.5f * s);
  }
}

}  // namespace qst::hub::dash
