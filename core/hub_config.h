#pragma once
// The game-definition record: everything that differs between builds of the launcher lives here, and every other
// part reads it through GetHubConfig(). It is written once, by RunLauncher, before any other thread exists, and
// only read afterwards, so it carries no lock.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qst::hub {

// The built-in picture, embedded into the program's constant data at build time.
extern const unsigned char kHubPicture[];
extern const std::size_t kHubPictureSize;

// One supported PlayStation disc. Every text is a constant text, never null.
struct DiscInfo {
  const char* serial = "";     // as SYSTEM.CNF names it, upper case with '-'
  const char* region = "";     // label
  const char* region_key = ""; // folder of that region's build of the port inside the game folder
  const char* cue_name = "";   // file name of the tested cue sheet
  const char* size_text = "";  // size of the tested image: "1,234 bytes"
  const char* sha1 = "";       // 40 upper-case hex digits
  const char* md5 = "";        // 32 upper-case hex digits
  const char* crc32 = "";      // 8 upper-case hex digits
};

// One port-specific setting, written into the port's mod state before Play. Its settings key is
// "mod." + feature_id, then "." + value_key when value_key is not empty.
struct GameOption {
  const char* section = "";
  const char* label = "";
  const char* description = "";
  const char* package_id = "";
  const char* feature_id = "";
  const char* value_key = "";      // empty for an on/off feature
  const char* choices = "";        // "value=Label,value=Label" for a valued feature
  const char* default_value = "";
  bool widescreen = false;         // this option turns the 16:9 picture on
};

// What GameInfo::source_kind names: the kind of copy the game's data comes from.
constexpr int kXboxDiscSource = 0;      // an Xbox 360 disc image
constexpr int kXboxPackageSource = 1;   // an Xbox 360 package file
constexpr int kPlayStationSource = 2;   // a PlayStation disc image

// One game of the collection.
struct GameInfo {
  const char* id = "";
  const char* title = "";
  const char* exe = "";
  const char* stem = "";                      // release asset: "<stem>-*-<platform>.zip"
  std::uint32_t xbox_title_id = 0;            // 0 for a PlayStation game
  float accent_color[4] = {1.0f, 1.0f, 1.0f, 1.0f};  // RGBA, 0..1
  const char* tagline = "";
  int source_kind = kXboxDiscSource;
  int art_id = 0;                             // the game's number on the art service
  const char* grid_art = "";                  // relative to the art service's base, or an absolute https:// address
  const char* hero_art = "";
  const char* logo_art = "";
  // The install screen's texts about the tested Xbox 360 image or package.
  const char* version_text = "";
  const char* tested_image = "";
  const char* image_size_text = "";
  const char* sha1 = "";
  const char* md5 = "";
  const char* crc32 = "";
  const char* media_id = "";
  const char* installed_size_text = "";
  bool mouse_sensitivity = false;
  const char* video_heights = nullptr;        // comma list of base video-mode heights; null means "720"
  std::vector<DiscInfo> discs;
  std::vector<GameOption> options;
};

// One row of the maker's catalogue of projects.
struct ProjectEntry {
  const char* title = "";
  const char* owner = "";         // GitHub owner
  const char* repo = "";          // repository name
  const char* card_art_url = "";  // absolute address, empty for none
  const char* hero_art_url = "";  // absolute address, empty for none
  bool installable = false;       // the launcher can install and start this port itself
};

// The fixed catalogue of the maker's projects. Built on first use, so that it exists before any record copies it,
// whatever order the program's files are initialised in.
const std::vector<ProjectEntry>& ProjectCatalogue();

struct HubConfig {
  std::string product_title;
  std::string id;
  std::string version;
  std::string tagline;
  std::string description;
  std::string made_by;
  std::string platform = "Xbox 360";
  std::string regions;
  const unsigned char* picture = nullptr;
  std::uint64_t picture_size = 0;
  std::vector<GameInfo> games;
  std::string repo;                              // "owner/repository"
  std::string release_tag_prefix = "packages-v";
  std::string app_name;
  std::string exe_stem;
  std::string id_again;
  std::string settings_key_prefix = "port_";
  std::string launcher_argument;
  std::string test_background_env;
  std::string release_server_env;
  bool has_frame_rate_caps = true;
  bool has_render_quality = true;
  bool has_controller_section = true;
  bool has_achievement_notifications = true;
  bool has_video_modes = true;
  std::string community_url;
  std::string steam_art_base_url;
  std::vector<ProjectEntry> projects = ProjectCatalogue();
};

// This build's record.
HubConfig MakeHubConfig();

// The one global record. RunLauncher assigns it once at start; everything else only reads it.
HubConfig& GetHubConfig();

// The collection of the global record; a game is addressed everywhere by its index here.
const std::vector<GameInfo>& Games();
int GameCount();

}  // namespace qst::hub
