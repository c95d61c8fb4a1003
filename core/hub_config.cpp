// This build's game-definition record and the one global copy that every part reads.
#include "core/hub_config.h"

#include <string>

#include "platform/platform_names.h"

namespace qst::hub {

namespace {

// The port's program file as this platform names it.
const char* PortProgramFile() {
  // GameInfo keeps bare char pointers, so the text behind this one must outlive the call; the
  // static string is built once and lasts until the program ends.
  static const std::string name = plat::ProgramFileName("Tobble_Skidorama_Recompiled");
  return name.c_str();
}

GameInfo MakeTobbleSkidorama() {
  GameInfo game;
  game.id = "tobble_skidorama";
  game.title = "Tobble Skidorama";
  game.exe = PortProgramFile();
  game.stem = "TobbleSkidorama";
  game.xbox_title_id = 0;
  game.accent_color[0] = 0.95f;
  game.accent_color[1] = 0.36f;
  game.accent_color[2] = 0.12f;
  game.accent_color[3] = 1.0f;
  game.tagline = "Fennick, Brummock and the gang on four wheels.";
  // Without this line the kind would stay kXboxDiscSource, and SavesDir would use the Documents
  // folder instead of saves/tobble_skidorama beside the program.
  game.source_kind = kPlayStationSource;
  game.art_id = 90417263;
  game.grid_art = "grid/ea91ed3e2d315a7593b13abb3c99538b.png";
  game.hero_art = "https://raw.githubusercontent.com/Quarrystone/tobble-skidorama-recompiled/main/docs/steam/hero.png";
  game.logo_art = "logo/14f190e88a20ebd8eb26e03954f1219f.png";
  game.installed_size_text = "about 500 MB";
  game.mouse_sensitivity = false;
  game.video_heights = nullptr;

  // Filled by position in DiscInfo's field order. Each field is plain text, so a swapped pair
  // still compiles; the hashes run SHA-1, MD5, CRC-32.
  game.discs = {
      {"QRSU-00417", "USA", "usa", "Tobble Skidorama (USA).cue", "506,458,512 bytes",
       "FAB0EFF8B7A7E1E0BC38E2EBE9DE0670D2C04250", "C9D5E10AFFB51B66CAA0EEA42D36A4FD", "89F05388"},
      {"QRSE-00652", "Europe", "eur", "Tobble Skidorama (Europe).cue", "512,505,504 bytes",
       "CF6879158FBF28CB650D967F1FB0CEE5E2EBEA6C", "8043936397199969FC4DD37162D74571", "F7758100"},
  };

  // Widescreen has no value key, so it is an on/off feature stored as "mod.widescreen"; the other
  // two store a word, for example under "mod.frame-rate.rate". The closing true marks the option
  // that shapes the window in WriteGameSettings: an output height of 1080 gives a width of 1920
  // with it on, 1440 with it off.
  game.options = {
      {"Display", "Widescreen",
       "16:9 with the wider view of the track. Menus and loading screens keep their 4:3 picture.", "tobble.pc",
       "widescreen", "", "", "true", true},
      {"Display", "Frame rate",
       "The game races at 30 FPS (25 on a Europe disc). 60 FPS (50) is smoother and plays at the same speed; it "
       "needs a faster CPU.",
       "tobble.pc", "frame-rate", "rate", "original=Original (30 FPS),60=60 FPS", "original", false},
      {"Display", "Draw distance",
       "How far ahead the track and karts are drawn. Far and Farther show more of the track ahead and at the "
       "sides, and need a little more from your PC.",
       "tobble.pc", "draw-distance", "distance", "original=Original,far=Far (1.5x),farther=Farther (2x)", "far",
       false},
  };
  return game;
}

}  // namespace

// Returns a fresh record and leaves the global one untouched until the result is assigned to
// GetHubConfig(). Fields not set here keep the header's defaults, such as projects, a copy of the
// catalogue.
HubConfig MakeHubConfig() {
  HubConfig config;
  config.product_title = "Tobble Skidorama Diroduredi";
  config.id = "tobble_skidorama";
  config.version = "1.0.0";
  config.tagline = "Fennick and the gang, racing natively on PC";
  config.description =
      "Tobble Skidorama for PC, recompiled from the PlayStation game into a native program with stagewright. It "
      "plays from your own USA or Europe disc: no game data is included.";
  config.made_by = "Pellwick Interactive, 2000";
  config.platform = "PlayStation";
  config.regions = "USA or Europe";
  config.picture = kHubPicture;
  config.picture_size = kHubPictureSize;
  config.games = {MakeTobbleSkidorama()};
  config.repo = "Quarrystone/tobble-skidorama-recompiled";
  config.release_tag_prefix = "packages-v";
  config.app_name = "TobbleSkidoramaRecompiled";
  config.exe_stem = "TobbleSkidorama";
  config.id_again = "tobble_skidorama";
  config.settings_key_prefix = "tsk_";
  config.launcher_argument = "";
  config.test_background_env = "TSK_TEST_BACKGROUND";
  config.release_server_env = "TSK_RELEASE_SERVER";
  // These five flags default to true in HubConfig, so dropping a line turns its flag back on.
  config.has_frame_rate_caps = false;
  config.has_render_quality = false;
  config.has_controller_section = false;
  config.has_achievement_notifications = false;
  config.has_video_modes = false;
  config.community_url = "https://chat.quarrystone.example/invite/tobble-skidorama";
  config.steam_art_base_url =
      "https://raw.githubusercontent.com/Quarrystone/tobble-skidorama-recompiled/main/docs/steam/";
  return config;
}

HubConfig& GetHubConfig() {
  // A function-local static, so the record (and the catalogue its default copies) exists before first use even
  // when another file's static initialisation reads it.
  static HubConfig config;
  // Until the record is assigned at start, it has an empty games list.
  return config;
}

// The reference points into the global record, so assigning that record again invalidates
// references to single games.
const std::vector<GameInfo>& Games() { return GetHubConfig().games; }

// Signed, so that it compares correctly with indexes that start at -1, as in LauncherOptions.
int GameCount() { return static_cast<int>(GetHubConfig().games.size()); }

}  // namespace qst::hub
