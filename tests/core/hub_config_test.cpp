/*
 * Checks the hub's configuration record in three states: default-constructed, as MakeHubConfig()
 * fills it for this build, and as the global record behind GetHubConfig(), which Games() and
 * GameCount() draw on. The helpers at the top judge the shape of hashes, sizes and addresses, so
 * such fields can be tested for form instead of an exact value. The test of the global record
 * assigns MakeHubConfig() to it first, because a default record has no games. The last test reads
 * the embedded picture by byte offset, compares it with the file in the source tree and has Python
 * decode that file.
 */
#include "core/hub_config.h"

#include <cctype>
#include <cstring>
#include <set>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace qst::hub {
namespace {

// Read during this file's static initialisation, which may run before the record's own file is initialised.
const std::size_t kProjectsSeenAtStart = GetHubConfig().projects.size();

// The text must not be null, since strlen reads it at once. isxdigit accepts both letter cases, so
// islower is needed to refuse a to f: with length 4, "0AF9" passes and "0aF9" does not. The casts
// are there because passing a negative char to these functions is undefined.
bool IsUpperHex(const char* text, std::size_t length) {
  if (std::strlen(text) != length) return false;
  for (std::size_t i = 0; i < length; ++i) {
    if (!std::isxdigit(static_cast<unsigned char>(text[i])) || std::islower(static_cast<unsigned char>(text[i]))) {
      return false;
    }
  }
  return true;
}

// Starting at position 0, rfind tries just the beginning instead of searching the whole text. An
// empty prefix matches.
bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// The size test has to come first: for a text shorter than the suffix the unsigned subtraction
// would wrap and compare would throw.
bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// "1,234,567 bytes": digits grouped by three with commas, no leading zero.
bool IsSizeText(const std::string& text) {
  if (!EndsWith(text, " bytes")) return false;
  std::string number = text.substr(0, text.size() - 6);
  if (number.empty() || number[0] == '0' || number[0] == ',') return false;
  for (std::size_t i = 0; i < number.size(); ++i) {
    // Places are counted from the right. "1,234,567" has 9 characters, so commas are due at i = 1
    // (8 left) and i = 5 (4 left). An ungrouped "1234" fails at i = 0, where 4 are left and a
    // comma is due.
    bool comma_place = (number.size() - i) % 4 == 0;
    if (comma_place ? number[i] != ',' : !std::isdigit(static_cast<unsigned char>(number[i]))) return false;
  }
  return true;
}

// Each shifted byte is widened to 32 unsigned bits first; otherwise it would be promoted to int,
// and a top byte of 0x80 or more would reach the sign bit. The bytes 00 00 05 78 give 5 * 256 +
// 120 = 1400.
std::uint32_t BigEndian32(const unsigned char* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
         bytes[3];
}

TEST(HubConfigTest, DefaultRecordHoldsTheCatalogueAndTheXboxDefaults) {
  HubConfig config;
  EXPECT_EQ(config.projects.size(), 9u);
  EXPECT_EQ(config.projects.size(), ProjectCatalogue().size());
  EXPECT_EQ(config.platform, "Xbox 360");
  EXPECT_EQ(config.release_tag_prefix, "packages-v");
  EXPECT_EQ(config.settings_key_prefix, "port_");
  EXPECT_TRUE(config.has_frame_rate_caps);
  EXPECT_TRUE(config.has_render_quality);
  EXPECT_TRUE(config.has_controller_section);
  EXPECT_TRUE(config.has_achievement_notifications);
  EXPECT_TRUE(config.has_video_modes);
  EXPECT_EQ(config.picture, nullptr);
  EXPECT_EQ(config.picture_size, 0u);
  EXPECT_TRUE(config.games.empty());
  EXPECT_EQ(config.product_title, "");
  EXPECT_EQ(config.id, "");
}

// A count of 0 would mean that the global record had been built before the catalogue had its rows.
TEST(HubConfigTest, TheCatalogueIsReadyBeforeAnyRecordCopiesIt) {
  EXPECT_EQ(kProjectsSeenAtStart, 9u);
}

TEST(HubConfigTest, CatalogueRowsHaveTheirShape) {
  const std::vector<ProjectEntry>& rows = ProjectCatalogue();
  ASSERT_EQ(rows.size(), 9u);
  const ProjectEntry& first = rows[0];
  EXPECT_STREQ(first.title, "Gorlath Diroduredi");
  EXPECT_STREQ(first.owner, "Quarrystone");
  EXPECT_STREQ(first.repo, "gorlath-recompiled");
  EXPECT_TRUE(StartsWith(first.card_art_url, "https://")) << first.card_art_url;
  EXPECT_NE(std::string(first.card_art_url).find("/grid/"), std::string::npos);
  EXPECT_TRUE(StartsWith(first.hero_art_url, "https://")) << first.hero_art_url;
  EXPECT_NE(std::string(first.hero_art_url).find("/hero/"), std::string::npos);
  EXPECT_TRUE(first.installable);

  // The loop skips row 0 after the checks common to every row, so these two counters cover rows 1
  // to 8. With makers_own at 7, eight of the nine projects share one owner, the first row
  // included.
  int makers_own = 0;
  int without_card = 0;
  std::set<std::string> repositories;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ProjectEntry& row = rows[i];
    // A null must end the test here, because the std::string constructions below cannot take one.
    ASSERT_NE(row.title, nullptr);
    ASSERT_NE(row.owner, nullptr);
    ASSERT_NE(row.repo, nullptr);
    ASSERT_NE(row.card_art_url, nullptr);
    ASSERT_NE(row.hero_art_url, nullptr);
    EXPECT_NE(std::string(row.title), "");
    EXPECT_NE(std::string(row.owner), "");
    // insert gives false in second for a duplicate. Owner and name are joined, so two owners may
    // each have a repository of the same name.
    EXPECT_TRUE(repositories.insert(std::string(row.owner) + "/" + row.repo).second) << row.repo;
    if (i == 0) continue;
    EXPECT_FALSE(row.installable) << row.title;
    EXPECT_STREQ(row.hero_art_url, "") << row.title;
    if (std::string(row.owner) == "Quarrystone") ++makers_own;
    if (row.card_art_url[0] == '\0') {
      ++without_card;
    } else {
      EXPECT_TRUE(StartsWith(row.card_art_url, "https://")) << row.card_art_url;
    }
  }
  EXPECT_EQ(makers_own, 7);
  EXPECT_EQ(without_card, 1);
}

TEST(HubConfigTest, ThisBuildsRecordHoldsOnePlayStationGame) {
  HubConfig config = MakeHubConfig();
  EXPECT_EQ(config.product_title, "Tobble Skidorama Diroduredi");
  EXPECT_EQ(config.platform, "PlayStation");
  EXPECT_EQ(config.settings_key_prefix, "tsk_");
  EXPECT_EQ(config.release_tag_prefix, "packages-v");
  EXPECT_EQ(config.repo, "Quarrystone/tobble-skidorama-recompiled");
  EXPECT_EQ(config.projects.size(), 9u);
  // A default record has these five set to true, so MakeHubConfig() has to clear every one; a
  // single flag left on fails the check.
  EXPECT_FALSE(config.has_frame_rate_caps || config.has_render_quality || config.has_controller_section ||
               config.has_achievement_notifications || config.has_video_modes);
  EXPECT_TRUE(EndsWith(config.made_by, ", 2000")) << config.made_by;
  // The suffix alone is 6 characters long, so some text must stand before it.
  EXPECT_GT(config.made_by.size(), 6u);
  EXPECT_TRUE(StartsWith(config.community_url, "https://")) << config.community_url;
  EXPECT_TRUE(StartsWith(config.steam_art_base_url,
                         "https://raw.githubusercontent.com/Quarrystone/tobble-skidorama-recompiled/main/"));
  EXPECT_TRUE(EndsWith(config.steam_art_base_url, "/docs/steam/"));
  // The program names are the stems with this platform's suffix: the Linux launcher and port carry none.
  EXPECT_EQ(config.exe_stem, "TobbleSkidorama");

  ASSERT_EQ(config.games.size(), 1u);
  const GameInfo& game = config.games[0];
  EXPECT_EQ(game.source_kind, 2);
  EXPECT_EQ(game.xbox_title_id, 0u);
  EXPECT_STREQ(game.id, "tobble_skidorama");
  EXPECT_STREQ(game.exe, "Tobble_Skidorama_Recompiled");
  EXPECT_STREQ(game.stem, "TobbleSkidorama");
  EXPECT_EQ(game.video_heights, nullptr);
  EXPECT_GT(game.art_id, 0);
  EXPECT_TRUE(StartsWith(game.grid_art, "grid/") && EndsWith(game.grid_art, ".png")) << game.grid_art;
  EXPECT_TRUE(StartsWith(game.logo_art, "logo/") && EndsWith(game.logo_art, ".png")) << game.logo_art;
  // Unlike the grid and logo art, which are relative paths, the hero art is a full address and has
  // to stay in step with steam_art_base_url.
  EXPECT_EQ(std::string(game.hero_art), config.steam_art_base_url + "hero.png");
  for (const char* text : {game.version_text, game.tested_image, game.image_size_text, game.sha1, game.md5,
                           game.crc32, game.media_id}) {
    // These fields are empty strings, not null. Sizes and checksums are held by each disc instead,
    // as checked below.
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
  }

  ASSERT_EQ(game.discs.size(), 2u);
  const char* regions[][3] = {{"USA", "usa", "Tobble Skidorama (USA).cue"},
                              {"Europe", "eur", "Tobble Skidorama (Europe).cue"}};
  for (std::size_t i = 0; i < 2; ++i) {
    const DiscInfo& disc = game.discs[i];
    EXPECT_STREQ(disc.region, regions[i][0]);
    EXPECT_STREQ(disc.region_key, regions[i][1]);
    EXPECT_STREQ(disc.cue_name, regions[i][2]);
    // Four letters, '-', five digits, as SYSTEM.CNF names the disc.
    std::string serial = disc.serial;
    // Stops the test before the fixed indexes 0 to 9 are used: 4 letters + 1 dash + 5 digits = 10.
    ASSERT_EQ(serial.size(), 10u) << serial;
    for (std::size_t k = 0; k < 4; ++k) EXPECT_TRUE(std::isupper(static_cast<unsigned char>(serial[k]))) << serial;
    EXPECT_EQ(serial[4], '-');
    for (std::size_t k = 5; k < 10; ++k) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(serial[k]))) << serial;
    EXPECT_TRUE(IsSizeText(disc.size_text)) << disc.size_text;
    EXPECT_TRUE(IsUpperHex(disc.sha1, 40)) << disc.sha1;
    EXPECT_TRUE(IsUpperHex(disc.md5, 32)) << disc.md5;
    EXPECT_TRUE(IsUpperHex(disc.crc32, 8)) << disc.crc32;
  }
  EXPECT_STRNE(game.discs[0].serial, game.discs[1].serial);

  ASSERT_EQ(game.options.size(), 3u);
  struct Expected {
    const char* feature_id;
    const char* value_key;
    const char* default_value;
    bool widescreen;
  };
  // An empty value_key marks a plain on/off option; the other two store a named value. The
  // widescreen flag is set on the first alone.
  const Expected options[] = {{"widescreen", "", "true", true},
                              {"frame-rate", "rate", "original", false},
                              {"draw-distance", "distance", "far", false}};
  for (std::size_t i = 0; i < 3; ++i) {
    const GameOption& option = game.options[i];
    EXPECT_STREQ(option.section, "Display");
    EXPECT_STREQ(option.package_id, "tobble.pc");
    EXPECT_STREQ(option.feature_id, options[i].feature_id);
    EXPECT_STREQ(option.value_key, options[i].value_key);
    EXPECT_STREQ(option.default_value, options[i].default_value);
    EXPECT_EQ(option.widescreen, options[i].widescreen);
  }
}

TEST(HubConfigTest, TheGlobalRecordServesTheGames) {
  GetHubConfig() = MakeHubConfig();
  EXPECT_EQ(GameCount(), 1);
  ASSERT_EQ(Games().size(), 1u);
  EXPECT_EQ(Games()[0].source_kind, 2);
  EXPECT_EQ(Games()[0].discs.size(), 2u);
  EXPECT_EQ(Games()[0].options.size(), 3u);
  // Comparing addresses proves that Games() hands out the record's own list and not a copy, so an
  // assignment to the record shows up there without a further step.
  EXPECT_EQ(&Games(), &GetHubConfig().games);
  EXPECT_EQ(GetHubConfig().projects.size(), 9u);
}

TEST(HubConfigTest, TheEmbeddedPictureIsA1400By440RgbaPng) {
  HubConfig config = MakeHubConfig();
  // A pointer comparison: the record refers to the embedded array itself.
  ASSERT_EQ(config.picture, kHubPicture);
  ASSERT_EQ(config.picture_size, kHubPictureSize);
  // 33 is the 8-byte signature plus the header chunk (4 length, 4 type, 13 data, 4 CRC), and 12 is
  // an empty end chunk. Past this check, the fixed offsets below lie inside the array.
  ASSERT_GT(config.picture_size, 33u + 12u);
  const unsigned char* png = config.picture;
  const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  EXPECT_EQ(std::memcmp(png, signature, 8), 0);
  EXPECT_EQ(BigEndian32(png + 8), 13u);
  EXPECT_EQ(std::memcmp(png + 12, "IHDR", 4), 0);
  EXPECT_EQ(BigEndian32(png + 16), 1400u);
  EXPECT_EQ(BigEndian32(png + 20), 440u);
  EXPECT_EQ(png[24], 8);  // bits per channel
  EXPECT_EQ(png[25], 6);  // colour type: RGBA
  // The closing chunk has no data, so its type stands 8 bytes before the end, followed by the
  // 4-byte CRC.
  EXPECT_EQ(std::memcmp(png + config.picture_size - 8, "IEND", 4), 0);

  // The embedded bytes are the committed picture, whole.
  std::string file = qst::test::ReadFile(std::string(QST_SOURCE_DIR) + "/assets/hub_picture.png");
  // Equal sizes are required before memcmp, which would otherwise read past the shorter buffer.
  ASSERT_EQ(file.size(), config.picture_size);
  EXPECT_EQ(std::memcmp(file.data(), png, file.size()), 0);

  // An independent reader checks every chunk's CRC and that the pixel data inflates to the full image.
  int status = -1;
  // The script starts after the signature and moves 12 + n bytes per chunk. A CRC mismatch trips
  // its assert, which makes Python exit with an error and shows in status.
  std::string report = qst::test::RunShellOutput(
      "python3 -c 'import struct, sys, zlib\n"
      "data = open(sys.argv[1], \"rb\").read()\n"
      "at, idat = 8, b\"\"\n"
      "while at < len(data):\n"
      "    n, = struct.unpack(\">I\", data[at:at + 4]); kind = data[at + 4:at + 8]; body = data[at + 8:at + 8 + n]\n"
      "    assert struct.unpack(\">I\", data[at + 8 + n:at + 12 + n])[0] == zlib.crc32(kind + body)\n"
      "    idat += body if kind == b\"IDAT\" else b\"\"; at += 12 + n\n"
      "print(len(zlib.decompress(idat)))' " +
          std::string(QST_SOURCE_DIR) + "/assets/hub_picture.png",
      &status);
  EXPECT_EQ(status, 0);
  // Each row is one filter byte plus 1400 pixels of 4 bytes, so 440 * 5601 = 2464440 bytes. The
  // newline comes from print.
  EXPECT_EQ(report, std::to_string(440 * (1 + 1400 * 4)) + "\n");
}

}  // namespace
}  // namespace qst::hub
