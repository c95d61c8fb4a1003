/*
 * Fills in the launcher's record for an invented Xbox 360 build with two games, one for each way
 * of installing. The games differ on purpose in source kind, mouse setting and video heights, so
 * tests meet both sides of each. Every call builds a new record, so a test can change its own
 * copy; only the program names are shared between calls.
 */
#include "support/xbox_test_record.h"

#include <string>

#include "platform/platform_names.h"

namespace qst::test {
namespace {

hub::GameInfo MakeHarrowmere() {
  // The rows hold constant texts: the program's name lives for the whole run.
  static const std::string exe = plat::ProgramFileName("Harrowmere_Recompiled");
  hub::GameInfo game;
  game.id = "harrowmere";
  game.title = "Harrowmere";
  game.exe = exe.c_str();
  game.stem = "Harrowmere";
  // Taken from the header's constant so that fixtures made with the same title id match this row.
  game.xbox_title_id = kXboxTestDiscTitleId;
  game.accent_color[0] = 0.30f;
  game.accent_color[1] = 0.58f;
  game.accent_color[2] = 0.82f;
  game.accent_color[3] = 1.0f;
  game.tagline = "Climb the drowned keep before the tide turns.";
  game.source_kind = hub::kXboxDiscSource;
  game.art_id = 71530219;
  game.grid_art = "grid/3c5e0f6a9b1d42e7a8f05c6d7e8f9a01.png";
  game.hero_art = "https://raw.githubusercontent.com/Quarrystone/harrowmere-recompiled/main/docs/steam/hero.png";
  game.logo_art = "logo/9a8b7c6d5e4f40312a1b0c9d8e7f6a5b.png";
  game.version_text = "1.02";
  game.tested_image = "Harrowmere (USA).iso";
  // Display text, kept plausible: 3,827,488 sectors of 2,048 bytes.
  game.image_size_text = "7,838,695,424 bytes";
  // The invented digests keep their real lengths in hex digits: 40 for SHA-1, 32 for MD5 and 8 for
  // CRC-32.
  game.sha1 = "5D0C3A17E94F2B86C1A0D7E3F5B9428C6E1D0A73";
  game.md5 = "A47E19C2D03B5F86E1C9A2B7D4F03E58";
  game.crc32 = "3E9A51C7";
  game.media_id = "6A1C03F2";
  game.installed_size_text = "about 6.9 GB";
  game.mouse_sensitivity = true;
  game.video_heights = "720,1080";
  return game;
}

hub::GameInfo MakeHarrowmereSprint() {
  // Static for the same reason as in MakeHarrowmere: the row keeps the pointer from c_str() after
  // this function returns.
  static const std::string exe = plat::ProgramFileName("Harrowmere_Sprint_Recompiled");
  hub::GameInfo game;
  game.id = "harrowmere_sprint";
  game.title = "Harrowmere Sprint";
  game.exe = exe.c_str();
  game.stem = "HarrowmereSprint";
  game.xbox_title_id = kXboxTestPackageTitleId;
  game.accent_color[0] = 0.88f;
  game.accent_color[1] = 0.70f;
  game.accent_color[2] = 0.22f;
  game.accent_color[3] = 1.0f;
  game.tagline = "The keep's arcade race against the rising tide.";
  game.source_kind = hub::kXboxPackageSource;
  game.art_id = 71530220;
  game.grid_art = "grid/b2c4d6e8f0a1436587a9cbdef0123456.png";
  game.hero_art =
      "https://raw.githubusercontent.com/Quarrystone/harrowmere-recompiled/main/docs/steam/sprint-hero.png";
  game.logo_art = "logo/0f1e2d3c4b5a46978877665544332211.png";
  game.version_text = "1.0.4";
  // The tested package goes by a name of 40 hex digits without an extension, unlike the disc's
  // .iso name, so the install screen's text has to fit both.
  game.tested_image = "8A3F61C2E0D94B7A15C6F0E2D8B7A4193C5E6F70";
  // Exactly 384 MiB: 384 * 1,048,576.
  game.image_size_text = "402,653,184 bytes";
  game.sha1 = "C19F0B2E7D4A3865F1E0C2B9A7D6E4F3B2A1C0D9";
  game.md5 = "0E7D3C9B1A2F48E6D5C4B3A29180F7E6";
  game.crc32 = "B4D2E806";
  game.media_id = "2B7E51D0";
  game.installed_size_text = "about 390 MB";
  game.mouse_sensitivity = false;
  // Null means the game lists no heights of its own and the default applies, whereas the disc game
  // gives a comma-separated list.
  game.video_heights = nullptr;
  return game;
}

}  // namespace

hub::HubConfig MakeXboxTestHubConfig() {
  hub::HubConfig config;
  config.product_title = "Harrowmere Diroduredi";
  config.id = "harrowmere";
  config.version = "1.0.0";
  config.tagline = "The drowned keep and its arcade race, natively on PC";
  config.description =
      "Harrowmere and Harrowmere Sprint for PC, recompiled from the Xbox 360 games into native programs with "
      "stagewright. They play from your own disc and package: no game data is included.";
  config.made_by = "Saltmarsh Works, 2008";
  config.platform = "Xbox 360";
  config.regions = "USA";
  config.picture = hub::kHubPicture;
  config.picture_size = hub::kHubPictureSize;
  // The order is fixed by kXboxTestDiscGame = 0 and kXboxTestPackageGame = 1; swapping the two
  // would point tests at the wrong game.
  config.games = {MakeHarrowmere(), MakeHarrowmereSprint()};
  config.repo = "Quarrystone/harrowmere-recompiled";
  config.release_tag_prefix = "packages-v";
  config.app_name = "HarrowmereRecompiled";
  config.exe_stem = "Harrowmere";
  config.id_again = "harrowmere";
  config.settings_key_prefix = "hwm_";
  config.launcher_argument = "";
  config.test_background_env = "HWM_TEST_BACKGROUND";
  config.release_server_env = "HWM_RELEASE_SERVER";
  // MakeXboxFlagsOffTestHubConfig clears these same five flags. A flag added here needs a line
  // there too, or the rows it switches are never seen off.
  config.has_frame_rate_caps = true;
  config.has_render_quality = true;
  config.has_controller_section = true;
  config.has_achievement_notifications = true;
  config.has_video_modes = true;
  config.community_url = "https://chat.quarrystone.example/invite/harrowmere";
  // The folder in which both games' hero_art pictures lie, so the three texts have to change
  // together.
  config.steam_art_base_url = "https://raw.githubusercontent.com/Quarrystone/harrowmere-recompiled/main/docs/steam/";
  return config;
}

}  // namespace qst::test
