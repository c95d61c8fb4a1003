#pragma once
// The one notice (toast) and the achievement pop-up, both drawn by DrawOverlays.

#include <string>

#include "core/textures.h"

namespace qst::hub::dash {

struct Toast {
  std::string text;
  double shown_at = 0.0;
  double hide_at = 0.0;  // shown_at + 5
  bool error = false;
};

struct AchievementToast {
  Texture icon;          // id 0: no icon
  std::string name;
  int gamerscore = 0;    // 0: none
  double shown_at = -1.0;  // negative: hidden
};

Toast& GetToast();
AchievementToast& GetAchievementToast();

// Shows a notice for 5 s, replacing the current one. An error plays the error sound once.
void ShowToast(const std::string& text, bool error);
// Draws the notice (DrawOverlays).
void DrawToast();

// Pops up an unlocked achievement; with play_chime the chime sounds at volume (0..100).
void ShowAchievementToast(const Texture& icon, std::string name, int gamerscore, bool play_chime, int volume);
// The pop-up's second line: "50G   name" with a gamerscore, the name alone without.
std::string AchievementNameLine(int gamerscore, const std::string& name);
// Draws the pop-up (DrawOverlays); hides it once its 5.9 s have passed.
void DrawAchievementToast();

// The pop-up's animation at t seconds after it was shown: medal scale and pill opening (0..1).
struct AchievementPose {
  float medal = 0.0f;
  float pill = 0.0f;
  bool visible = false;  // false once t > 5.9
};
AchievementPose AchievementPoseAt(float t);

}  // namespace qst::hub::dash
