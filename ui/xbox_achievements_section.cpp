/*
 * Builds the section that shows one game's achievements, with the notification options above them
 * where the hub's configuration has that feature. The returned Section holds just a callback, so
 * install state, settings and achievements are looked up anew each time a page runs it. The list
 * can end early with a single line of advice, first when the game is not ready to play, then when
 * it has no achievements file. The test link takes its settings from the game's own store, and one
 * counter shared by all games picks its icon.
 */
#include "ui/xbox_achievements_section.h"

#include <cstddef>
#include <cstdio>
#include <vector>

#include "core/hub_config.h"
#include "core/settings_store.h"
#include "install/install_state.h"
#include "integration/achievements.h"
#include "ui/app_state.h"
#include "ui/dash_toast.h"
#include "ui/home_screen_sources.h"
#include "ui/prefixed_key.h"
#include "ui/rows.h"

namespace qst::hub {
namespace {

constexpr bool kToastsDefault = true;
constexpr bool kSoundDefault = true;
constexpr int kVolumeDefault = 80;
constexpr int kTestGamerscore = 10;

// The sample pop-up goes through the game's icons in turn, one more with every test, for the whole run.
std::size_t g_test_count = 0;

// The sample the port would show, with the settings as they stand; the game's grid art stands in for icons when
// the game has none.
void ShowTestNotification(AppState& app, int game, const GameAchievements& achievements) {
  const SettingsStore& store = *app.games[game]->settings;
  if (!store.GetBool(PrefixedKey("achievement_toasts"), kToastsDefault)) {
    app.Toast("Notifications are off. Switch them on to see the test.", false);
    return;
  }
  std::vector<Texture> icons;
  for (const Texture& texture : achievements.textures) {
    if (texture.id != 0) icons.push_back(texture);
  }
  // The empty check also keeps the modulo from dividing by zero. With three usable icons, counts
  // 0, 1, 2, 3 pick icons 0, 1, 2, 0; a test refused above does not advance the count.
  const Texture icon = icons.empty() ? GameArtOf(app, game).grid : icons[g_test_count % icons.size()];
  ++g_test_count;
  dash::ShowAchievementToast(icon, "Test achievement", kTestGamerscore,
                             store.GetBool(PrefixedKey("achievement_sound"), kSoundDefault),
                             store.GetInt(PrefixedKey("achievement_volume"), kVolumeDefault));
}

void NotificationRows(AppState& app, int game, const GameAchievements& achievements, dash::Rows& rows) {
  rows.Heading("NOTIFICATIONS");
  rows.Toggle("Notifications", "A pop up when you unlock an achievement in game.", PrefixedKey("achievement_toasts"),
              kToastsDefault);
  rows.Toggle("Sound", "The chime that plays with each pop up.", PrefixedKey("achievement_sound"), kSoundDefault);
  rows.SliderInt("Volume", "How loud the chime is.", PrefixedKey("achievement_volume"), kVolumeDefault, 0, 100, 5,
                 "%d%%");
  // The rows above save to the list's store while the test reads the game's, so a change shows in
  // the test only if the page was given that same store.
  if (rows.Link("Test notification", "Shows a sample notification right now, with the chime.", ""))
    ShowTestNotification(app, game, achievements);
}

void AchievementsRows(AppState& app, int game, dash::Rows& rows) {
  // 1. The definitions come with the game's data.
  if (InstallStateOf(app, game) != kReadyToPlay) {
    rows.Paragraph("Install the game to see its achievements.", true);
    return;
  }
  // 2.
  const GameAchievements& achievements = app.Achievements(game);
  // Comes before the file check, so the options can be set before the game's first start.
  if (GetHubConfig().has_achievement_notifications) NotificationRows(app, game, achievements, rows);
  // 3. The port writes the definitions at its first start.
  if (!achievements.has_file) {
    rows.Paragraph("Start the game once to see its achievements.", true);
    return;
  }
  rows.Heading("ACHIEVEMENTS");
  char summary[96];
  std::snprintf(summary, sizeof summary, "%d of %d unlocked   \u00b7   %d of %d G", achievements.unlocked_count,
                static_cast<int>(achievements.items.size()), achievements.unlocked_gamerscore,
                achievements.total_gamerscore);
  rows.Paragraph(summary, false);
  for (std::size_t i = 0; i < achievements.items.size(); ++i) {
    const Achievement& a = achievements.items[i];
    // Textures pair with items by index, and the list may be shorter: with 10 items and 8
    // textures, the last two rows get a default Texture.
    const Texture icon = i < achievements.textures.size() ? achievements.textures[i] : Texture{};
    rows.AchievementRow(icon, {a.label, a.description, a.unachieved_description, a.gamerscore, a.unlocked});
  }
}

}  // namespace

Section XboxAchievementsSection(AppState& app, int game) {
  // The callback keeps a reference to app, which must outlive the Section; the index is copied.
  return Section{"Achievements", [&app, game](dash::Rows& rows) { AchievementsRows(app, game, rows); }};
}

}  // namespace qst::hub
