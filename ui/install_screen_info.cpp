// The install screen's information panel about the supported disc or package, and the texts of regions and sizes.
#include <cstdio>
#include <string>
#include <vector>

#include "core/hub_config.h"
#include "ui/dash.h"
#include "ui/install_screen.h"

namespace qst::hub {

using dash::White;

namespace {

// Layout, in layout units inside the panel.
constexpr float kPanelAlpha = 0.08f;
constexpr float kInset = 20.0f;
constexpr float kHeadingTop = 18.0f;
constexpr float kHeadingSize = 17.0f;
constexpr float kRowsTop = 52.0f;
constexpr float kRowStep = 25.0f;
constexpr float kSpacerStep = 10.0f;
constexpr float kRowSize = 13.0f;
constexpr float kSmallestValueSize = 9.0f;
constexpr float kValueSizeStep = 0.5f;
constexpr float kLabelRoom = 150.0f;  // what the labels keep of the panel's width
constexpr float kNoteGap = 8.0f;
constexpr float kNoteSize = 12.0f;
constexpr float kNoteInset = 40.0f;   // the note wraps at the panel's width less this
// Panel heights: the heading block, then the rows, then the room of the note.
constexpr float kPanelTop = 58.0f;
constexpr float kDiscNoteRoom = 64.0f;
constexpr float kPackageNoteRoom = 80.0f;

// Sizes count in powers of 1024 although the texts say GB and MB, so 1 GB here is 1073741824
// bytes.
constexpr double kGiB = 1073741824.0;
constexpr double kMiB = 1048576.0;

constexpr const char* kXboxDiscNote =
    "Make the image (.iso) from your own disc. Other versions and regions will not work; another good dump of "
    "this disc does, as only the title ID is checked.";
constexpr const char* kPsxDiscNote =
    "Make the image (.cue and .bin) from your own disc. Another good dump of a supported disc works too, as only "
    "its serial is checked.";

// One line of the panel: a label and its value, or a spacer.
struct InfoRow {
  std::string label;
  std::string value;
  // Stays false when a row is built from just a label and a value; the texts of a spacer are not
  // drawn.
  bool spacer = false;
};

// Has to step as the row loop of DrawInfoPanel does, or the panel's edge and its contents drift
// apart. One spacer and five rows give 10 + 5 * 25 = 135 units.
float RowsHeight(const std::vector<InfoRow>& rows) {
  float height = 0.0f;
  for (const InfoRow& row : rows) height += row.spacer ? kSpacerStep : kRowStep;
  return height;
}

// The caller sets the height and nothing here measures the note. The note starts 52 + 8 = 60 units
// plus the rows below the top, while callers pass 58 plus the rows plus the note's room, which
// leaves a disc note 62 units and a package note 78. A longer text needs a larger room constant.
void DrawInfoPanel(ImVec2 position, float width, float height, const char* heading,
                   const std::vector<InfoRow>& rows, const std::string& note) {
  const dash::DashContext& c = dash::GetDashContext();
  const float s = c.scale;
  // Offsets stay in unscaled layout units until this point; `position` is in pixels already and
  // must not be scaled again.
  auto at = [&](float x, float y) { return ImVec2(position.x + x * s, position.y + y * s); };

  // 1-2. The panel and its heading.
  dash::DrawPanel(position, at(width, height), kPanelAlpha);
  dash::DrawText(c.font_semibold, kHeadingSize, at(kInset, kHeadingTop), White(255), heading);

  // 3. The rows; a value too wide for its room is drawn smaller, centred on its label's line.
  float y = kRowsTop;
  for (const InfoRow& row : rows) {
    if (row.spacer) {
      y += kSpacerStep;
      continue;
    }
    dash::DrawText(c.font, kRowSize, at(kInset, y), White(140), row.label.c_str());
    float size = kRowSize;
    // The value ends 20 units from the right edge, so this room keeps it right of x = 130 whatever
    // the width. A panel 320 wide leaves it 170 units, scaled to pixels to match the measured
    // text.
    const float room = (width - kLabelRoom) * s;
    // Goes from 13 down to 9 in at most eight half steps, which a float holds exactly. A value
    // still too wide at 9 is drawn anyway and runs left towards its label.
    while (size > kSmallestValueSize && dash::MeasureText(c.font, size, row.value.c_str()).x > room) {
      size -= kValueSizeStep;
    }
    // Half of the lost size: a value at 11 moves down (13 - 11) / 2 = 1 unit.
    const float drop = (kRowSize - size) / 2.0f;
    dash::DrawTextRight(c.font, size, at(width - kInset, y + drop), White(234), row.value.c_str());
    y += kRowStep;
  }

  // 4. The note under the last row.
  dash::DrawText(c.font, kNoteSize, at(kInset, y + kNoteGap), White(127), note.c_str(), width - kNoteInset);
}

// Leaves out the whole row when the hub has no value, so no label stands alone. The height
// follows, as it is taken from the finished rows.
void AddIfSet(std::vector<InfoRow>& rows, const char* label, const std::string& value) {
  if (!value.empty()) rows.push_back({label, value});
}

}  // namespace

void DrawSourceInfo(const GameInfo& game, ImVec2 position, float width) {
  if (game.source_kind == kPlayStationSource) {
    DrawSupportedDiscs(game, position, width);
    return;
  }
  const HubConfig& hub = GetHubConfig();
  const bool package = game.source_kind == kXboxPackageSource;
  // Eight digits and the terminator fit. The zero padding matters because the same text becomes a
  // folder name in the package note: 0xABC gives "00000ABC".
  char title_id[16];
  std::snprintf(title_id, sizeof title_id, "%08X", static_cast<unsigned>(game.xbox_title_id));

  std::vector<InfoRow> rows;
  rows.push_back({"Game", game.title});
  AddIfSet(rows, "Made by", hub.made_by);
  // Tested here and not through AddIfSet, because the suffix would make an empty platform look
  // set.
  if (!hub.platform.empty()) rows.push_back({"Console", hub.platform + (package ? " (Xbox Live Arcade)" : "")});
  AddIfSet(rows, "Region", hub.regions);
  rows.push_back({"Title ID", title_id});
  rows.push_back({"Media ID", game.media_id});
  rows.push_back({package ? "Game version" : "Disc version", game.version_text});
  rows.push_back({package ? "Tested package" : "Tested image", game.tested_image});
  rows.push_back({package ? "Package size" : "Image size", game.image_size_text});
  rows.push_back({"SHA1", game.sha1});
  rows.push_back({"MD5", game.md5});
  rows.push_back({"CRC32", game.crc32});
  rows.push_back({"Installed size", game.installed_size_text});

  const std::string note =
      package ? std::string("Copy the package from your own console or its storage: it is the one file in "
                            "Content\\0000000000000000\\") +
                    title_id + "\\000D0000. A folder it was extracted to works too."
              : std::string(kXboxDiscNote);
  // Counts each row as a full step, which holds only while this list has no spacers; with one, use
  // RowsHeight. A package with all 13 rows gives 58 + 325 + 80 = 463 units.
  const float height = kPanelTop + kRowStep * static_cast<float>(rows.size()) +
                       (package ? kPackageNoteRoom : kDiscNoteRoom);
  DrawInfoPanel(position, width, height, package ? "Supported package" : "Supported disc", rows, note);
}

void DrawSupportedDiscs(const GameInfo& game, ImVec2 position, float width) {
  const HubConfig& hub = GetHubConfig();
  std::vector<InfoRow> rows;
  rows.push_back({"Game", game.title});
  AddIfSet(rows, "Made by", hub.made_by);
  AddIfSet(rows, "Console", hub.platform);
  for (const DiscInfo& disc : game.discs) {
    // The spacer comes before each disc, so it also parts the first disc from the game's own rows.
    rows.push_back({"", "", true});
    rows.push_back({std::string(disc.region) + " disc", disc.serial});
    rows.push_back({"Tested image", disc.cue_name});
    rows.push_back({"Track size", disc.size_text});
    rows.push_back({"SHA1", disc.sha1});
    rows.push_back({"CRC32", disc.crc32});
  }
  // Each disc adds 135 units: with three rows above them, two discs give 58 + 64 + 75 + 270 = 467.
  const float height = kPanelTop + kDiscNoteRoom + RowsHeight(rows);
  DrawInfoPanel(position, width, height, game.discs.size() == 1 ? "Supported disc" : "Supported discs", rows,
                kPsxDiscNote);
}

std::string DiscRegionsText(const GameInfo& game) {
  std::string text;
  const std::size_t count = game.discs.size();
  for (std::size_t i = 0; i < count; ++i) {
    // The separator goes in front of a region, and only the last one gets " or ". One disc
    // therefore has no separator, and no discs give an empty text.
    if (i > 0) text += (i + 1 == count) ? " or " : ", ";
    text += game.discs[i].region;
  }
  return text;
}

std::string DiscSizeText(std::uint64_t bytes) {
  char text[32];
  // The unit is chosen before rounding, so a size just under 1 GiB reads "1024 MB", not "1.0 GB".
  if (static_cast<double>(bytes) >= kGiB) {
    std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(bytes) / kGiB);
  } else {
    std::snprintf(text, sizeof text, "%.0f MB", static_cast<double>(bytes) / kMiB);
  }
  return text;
}

// Stays in GB at any size, so a file of 1 MiB reads "0.00 GB".
std::string PackageSizeText(std::uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f GB", static_cast<double>(bytes) / kGiB);
  return text;
}

}  // namespace qst::hub
