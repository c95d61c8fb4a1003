/*
 * Draws the page of other projects, with the focused one's texts and two buttons on the left and a
 * grid of tiles on the right, and acts on its input. DrawProjectsPage runs a whole frame in order:
 * install message, keys, drawing, mouse selection, and last the buttons. Focus, button highlight
 * and tile growth live in g_page between frames. The catalogue comes from the hub's record and the
 * fetched details from app.projects, matched by index. The label, the note and the action of the
 * first button each test the install state and have to agree.
 */
#include "ui/projects_page.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/file_helpers.h"
#include "core/sounds.h"
#include "ui/app_state.h"
#include "ui/dash.h"
#include "ui/home_screen.h"
#include "ui/input_snapshot.h"
#include "ui/modal.h"
#include "ui/nav.h"
#include "update/projects.h"

namespace qst::hub {
namespace {

using dash::Black;
using dash::DashContext;
using dash::GetDashContext;
using dash::White;

// Layout, in layout units from the dash's top-left corner.
constexpr float kLeft = 48.0f;
constexpr float kTextTop = 96.0f;
constexpr float kWrap = 470.0f;
constexpr float kTitleSize = 32.0f, kTitleGap = 6.0f;
constexpr float kAddressSize = 15.0f, kAddressGap = 14.0f;
constexpr float kDescriptionSize = 16.0f, kDescriptionGap = 12.0f;
constexpr float kFactsSize = 14.0f, kFactsAdvance = 36.0f;
constexpr float kButtonHeight = 48.0f, kButtonGap = 14.0f, kButtonsAdvance = 68.0f;
constexpr float kStatusSize = 15.0f, kBarTop = 28.0f, kBarBottom = 34.0f, kBarRight = 468.0f;
constexpr float kNoteSize = 14.0f;
constexpr int kColumns = 3;
constexpr float kGridLeft = 556.0f, kGridTop = 150.0f;
// Three columns end at 556 + 3 * 216 + 2 * 14 = 1232 units. The gap must stay wider than twice
// kTileGrowth, or a grown tile would touch its neighbour.
constexpr float kTileWidth = 216.0f, kTileHeight = 100.95652f, kTileGap = 14.0f;
constexpr float kTileGrowth = 3.0f;  // on every side of the focused tile
constexpr float kTileRadius = 8.0f, kShadowRadius = 10.0f;
const ImVec2 kShadowOffset(4.0f, 6.0f);
const ImVec2 kTileTitlePos(12.0f, 12.0f);
constexpr float kTileTitleSize = 15.0f;
constexpr int kRightShadeAlpha = 140;

// The tiles ease only when frames are drawn often enough.
constexpr float kTileEase = 14.0f;
constexpr int kEaseMinFrames = 60;

constexpr const char* kCodeHost = "github.com";
constexpr const char* kPageTitle = "Other QST Projects";
constexpr const char* kSecondButton = "View on GitHub";

ProjectsPageState g_page;

// Details can be absent or fewer than the catalogue's rows; such a row gets the shared empty
// record, so callers need no check. Otherwise the reference points into app.projects->info and
// must not be kept past a change to that vector.
const ProjectInfo& InfoOf(const AppState& app, int row) {
  static const ProjectInfo loading;
  if (!app.projects || row < 0 || row >= static_cast<int>(app.projects->info.size())) return loading;
  return app.projects->info[row];
}

bool InstallRunning(const AppState& app) {
  return app.projects && app.projects->install_task.state.load() == Task::kRunning;
}

std::string RepositoryPage(const ProjectEntry& row) { return "https://" + RepositoryAddressText(row); }

// The focused project's texts down the left; returns where the buttons go (pixels).
float DrawProjectText(const ProjectEntry& row, const ProjectInfo& info) {
  const DashContext& c = GetDashContext();
  const float s = c.scale;
  const float x = c.min.x + kLeft * s;
  float y = c.min.y + kTextTop * s;
  // Draws one text at y, then moves y down by its wrapped height plus the gap. The measured height
  // is already in pixels, so only the gap is scaled. A title that wraps to two lines thus pushes
  // down everything after it, the buttons included.
  auto line = [&](ImFont* font, float size, ImU32 colour, const std::string& text, float gap) {
    dash::DrawText(font, size, ImVec2(x, y), colour, text.c_str(), kWrap);
    y += dash::MeasureText(font, size, text.c_str(), kWrap).y + gap * s;
  };
  line(c.font_bold, kTitleSize, White(255), row.title, kTitleGap);
  line(c.font, kAddressSize, White(140), RepositoryAddressText(row), kAddressGap);
  line(c.font, kDescriptionSize, White(216), ProjectDescriptionText(info), kDescriptionGap);
  // This line is not wrapped and the advance after it is fixed, so the buttons keep their distance
  // even when there are no facts to show.
  dash::DrawText(c.font, kFactsSize, ImVec2(x, y), White(140),
                 ProjectFactsLine(info.stars, info.updated, row.installable).c_str());
  return y + kFactsAdvance * s;
}

// What stands under the buttons.
void DrawButtonNote(const AppState& app, const ProjectEntry& row, bool installed, float y) {
  const DashContext& c = GetDashContext();
  const float s = c.scale;
  const ImVec2 at(c.min.x + kLeft * s, y);
  // There is one install task for the page, so its progress stands under whichever installable
  // project is focused.
  if (row.installable && InstallRunning(app)) {
    const Task& task = app.projects->install_task;
    const float progress = task.Progress();
    const std::string text = task.Status() + PercentText(progress);
    dash::DrawText(c.font, kStatusSize, at, White(216), text.c_str());
    // The bar runs from 48 to 468 units across, 420 wide, and is 6 units high.
    dash::DrawProgressBar(ImVec2(at.x, y + kBarTop * s), ImVec2(c.min.x + kBarRight * s, y + kBarBottom * s), progress,
                          White(255));
    return;
  }
  const char* note = !row.installable ? "Download page opens the project's newest release on GitHub."
                     : installed      ? "Installed in this collection. Its own launcher keeps it up to date."
                                      : "Installs the newest stable version into this collection.";
  dash::DrawText(c.font, kNoteSize, at, White(127), note);
}

// One tile of the grid.
void DrawTile(const ProjectEntry& row, const ProjectInfo& info, bool installed, ImVec2 min, ImVec2 max,
              bool focused) {
  const DashContext& c = GetDashContext();
  ImDrawList* dl = c.draw_list;
  const float s = c.scale;
  dl->AddRectFilled(ImVec2(min.x + kShadowOffset.x * s, min.y + kShadowOffset.y * s),
                    ImVec2(max.x + kShadowOffset.x * s, max.y + kShadowOffset.y * s), Black(114), kShadowRadius * s);
  dl->AddRectFilled(min, max, IM_COL32(44, 46, 54, 255), kTileRadius * s);
  // An id of 0 means there is no picture to draw, and the title takes its place.
  if (info.card.id != 0) {
    dl->PushClipRect(min, max, true);
    dash::DrawImageFit(info.card, min, max, kTileRadius * s);
    dl->PopClipRect();
  } else {
    // The corners are in pixels but the wrap width is in layout units. A tile at rest leaves 216 -
    // 24 = 192 units for the title, a fully grown one 222 - 24 = 198.
    dash::DrawText(c.font_semibold, kTileTitleSize, ImVec2(min.x + kTileTitlePos.x * s, min.y + kTileTitlePos.y * s),
                   White(255), row.title, (max.x - min.x) / s - 2.0f * kTileTitlePos.x);
  }
  if (row.installable) dash::DrawCornerBadge(min, max, installed ? "Installed" : "Can be installed");
  if (focused) dash::DrawFocusRing(min, max, kTileRadius);
}

}  // namespace

ProjectsPageState& GetProjectsPageState() { return g_page; }

// This also empties tile_weights; the next full frame sizes them again, starting from 0.
void ResetProjectsPageState() { g_page = ProjectsPageState(); }

std::string RepositoryAddressText(const ProjectEntry& row) {
  return std::string(kCodeHost) + "/" + row.owner + "/" + row.repo;
}

std::string ProjectDescriptionText(const ProjectInfo& info) {
  // A description that is there wins over the failed flag, so the error shows only when there is
  // nothing better.
  if (!info.description.empty()) return info.description;
  return info.failed ? "Could not reach GitHub. Check your internet connection." : "Loading...";
}

// Joins only the facts that are known. A negative star count is left out, while 0 gives "0 stars"
// and 1 gives "1 star".
std::string ProjectFactsLine(int stars, const std::string& updated, bool installable) {
  std::vector<std::string> parts;
  if (stars >= 0) parts.push_back(std::to_string(stars) + (stars == 1 ? " star" : " stars"));
  if (!updated.empty()) parts.push_back("Updated " + updated);
  if (installable) parts.push_back("Stable channel");
  std::string line;
  for (const std::string& part : parts) line += (line.empty() ? "" : kStatusSeparator) + part;
  return line;
}

// Left and right stop at the ends of a row, up and down keep the column, and lb and rb step
// through all tiles and wrap. With m = 7 the last row holds only tile 6: down from 3 reaches 6,
// down from 4 stays, and right from 6 stays. Several flags in one call apply one after another,
// each to the result of the last.
int MoveProjectsFocus(int focus, int m, bool left, bool right, bool up, bool down, bool lb, bool rb) {
  // An empty catalogue must leave here: the clamp would get an upper bound below its lower one,
  // and the remainders would divide by zero.
  if (m <= 0) return 0;
  focus = std::clamp(focus, 0, m - 1);
  if (left && focus % kColumns != 0) --focus;
  if (right && focus % kColumns != kColumns - 1 && focus + 1 < m) ++focus;
  if (up && focus >= kColumns) focus -= kColumns;
  if (down && focus + kColumns < m) focus += kColumns;
  // Adding m first keeps the left side from going negative: from 0 with m = 7 this is 6 % 7 = 6,
  // where -1 % 7 would give -1.
  if (lb) focus = (focus + m - 1) % m;
  if (rb) focus = (focus + 1) % m;
  return focus;
}

// The tests run in the order OpenReleasePage uses, so the word fits what a press does.
// DrawProjectsPage compares the result with "Play" to style the button, so that word must change
// in both places.
std::string ProjectButtonLabel(const AppState& app, const ProjectEntry& row) {
  if (!row.installable) return "Download page";
  if (InstallRunning(app)) return "Please wait";
  if (app.running_game == kSecondPortGame) return "Playing";
  return Projects::IsGorlathInstalled() ? "Play" : "Download";
}

// Runs the first button, whatever its label. Only a project that cannot be installed opens its
// release page; an installable one is played when present and otherwise starts its install.
void OpenReleasePage(AppState& app, const ProjectEntry& row) {
  if (!row.installable) {
    ShellOpen(RepositoryPage(row) + "/releases/latest");
    return;
  }
  // A press during an install does nothing, so it can neither start a second one nor launch a game
  // that is still being put in place.
  if (InstallRunning(app)) return;
  if (Projects::IsGorlathInstalled()) {
    app.PlayOtherPort();
  } else if (app.projects) {
    app.projects->StartGorlathInstall();
  }
}

void DrawProjectsPage(AppState& app) {
  DashContext& c = GetDashContext();
  ImDrawList* dl = c.draw_list;
  const float s = c.scale;
  const std::vector<ProjectEntry>& catalogue = GetHubConfig().projects;
  const int m = static_cast<int>(catalogue.size());

  // 1. The ended install's message, once.
  if (app.projects) {
    const std::string message = app.projects->InstallStatusText();
    if (!message.empty()) app.Toast(message, app.projects->install_failed);
  }

  // 2. Back home, to the projects card; nothing else this frame.
  if (dash::NavPressed(dash::NavB)) {
    app.OpenHome(-2);
    return;
  }

  // 3. The grid's keys.
  g_page.projects_focus = MoveProjectsFocus(g_page.projects_focus, m, dash::NavPressed(dash::NavLeft),
                                            dash::NavPressed(dash::NavRight), dash::NavPressed(dash::NavUp),
                                            dash::NavPressed(dash::NavDown), dash::NavPressed(dash::NavLB),
                                            dash::NavPressed(dash::NavRB));
  // A copy for the whole frame: the mouse may move projects_focus further down, but the texts,
  // tiles and buttons keep to this row, and the new focus shows in the next frame.
  const int focus = g_page.projects_focus;

  // 4. Background: the focused project's hero picture, else its card picture dimmed; a shade towards the grid.
  dl->AddRectFilled(c.min, c.max, IM_COL32(8, 8, 10, 255));
  const ProjectInfo& focused_info = InfoOf(app, focus);
  if (focused_info.hero.id != 0) {
    dash::DrawBackgroundArt(focused_info.hero, 1.0f, 0.6f);
  } else if (focused_info.card.id != 0) {
    dash::DrawBackgroundArt(focused_info.card, 0.5f, 0.5f);
  }
  dash::DrawPageShade();
  // The corners go clockwise from the top left, so the shade is clear at the left edge and darkest
  // at the right.
  dl->AddRectFilledMultiColor(c.min, c.max, Black(0), Black(kRightShadeAlpha), Black(kRightShadeAlpha), Black(0));

  // 5.
  dash::DrawHeader({"Home", kPageTitle}, false);
  // Must come before catalogue[focus], since focus is 0 even when there is no row.
  if (m == 0) {
    dash::DrawHintBar({{dash::NavB, "Back"}});
    return;
  }
  const ProjectEntry& row = catalogue[focus];
  const bool installed = Projects::IsGorlathInstalled();

  // 6. The focused project's texts.
  float y = DrawProjectText(row, focused_info);

  // 7. The two buttons; the mouse moving over one makes it the focused one.
  const std::string label = ProjectButtonLabel(app, row);
  const ImVec2 first_at(c.min.x + kLeft * s, y);
  const dash::Rect first =
      dash::DrawButton(first_at, label.c_str(), true, g_page.projects_button == 0, label == "Play", kButtonHeight);
  // Placed from the first button's returned right edge, because that button's width follows its
  // label.
  const dash::Rect second = dash::DrawButton(ImVec2(first.max.x + kButtonGap * s, y), kSecondButton, false,
                                             g_page.projects_button == 1, false, kButtonHeight);
  // projects_button only sets the highlight here. Which button acts is decided at the end of the
  // frame by the key or the place of the click.
  if (dash::MouseMoved()) {
    if (dash::IsHovered(first.min, first.max)) g_page.projects_button = 0;
    if (dash::IsHovered(second.min, second.max)) g_page.projects_button = 1;
  }
  y += kButtonsAdvance * s;

  // 8.
  DrawButtonNote(app, row, installed, y);

  // 9. The grid; the focused tile grows.
  g_page.tile_weights.resize(m, 0.0f);
  const bool ease = app.options.frames >= kEaseMinFrames;
  int hovered = -1;
  for (int i = 0; i < m; ++i) {
    // The weight runs towards 1 for the focused tile and 0 for the others. At 1 the tile gains 3
    // units on every side, so 216 becomes 222 wide.
    dash::EaseWeight(g_page.tile_weights[i], i == focus ? 1.0f : 0.0f, kTileEase, ease);
    const float g = kTileGrowth * g_page.tile_weights[i];
    // Tile 4 sits in column 1, row 1: left is 556 + 230 = 786 and top is 150 + 114.95652 =
    // 264.95652.
    const float left = kGridLeft + (kTileWidth + kTileGap) * static_cast<float>(i % kColumns);
    const float top = kGridTop + (kTileHeight + kTileGap) * static_cast<float>(i / kColumns);
    const ImVec2 a(c.min.x + (left - g) * s, c.min.y + (top - g) * s);
    const ImVec2 b(c.min.x + (left + kTileWidth + g) * s, c.min.y + (top + kTileHeight + g) * s);
    DrawTile(catalogue[i], InfoOf(app, i), installed, a, b, i == focus);
    // The test uses the rectangle as drawn, growth included.
    if (dash::IsHovered(a, b)) hovered = i;
  }

  // 10. The mouse on the grid selects; it opens nothing.
  if (hovered >= 0) {
    // Movement is required, so a pointer resting on a tile does not take the focus back from the
    // keys.
    if (dash::MouseMoved() && hovered != g_page.projects_focus) {
      g_page.projects_focus = hovered;
      dash::PlayDashSound(kSoundMove, 1.0f);
    }
    // IsMouseClicked still reports clicks while a dialog is open, so the dialog has to be ruled
    // out here.
    if (dash::IsMouseClicked(0) && !dash::IsModalOpen()) {
      g_page.projects_focus = hovered;
      dash::PlayDashSound(kSoundActivate, 1.0f);
    }
  }

  // 11. The buttons act on the row the frame began with, once whichever of a key and a click came.
  const bool first_clicked = dash::IsClicked(first.min, first.max);
  const bool second_clicked = dash::IsClicked(second.min, second.max);
  // ClaimActivation comes last in the condition, so it is asked only when a key or click really
  // came. If both buttons are triggered in one frame, the first is tried before the second.
  if ((dash::NavPressed(dash::NavA) || first_clicked) && dash::ClaimActivation()) {
    OpenReleasePage(app, row);
  } else if ((dash::NavPressed(dash::NavY) || second_clicked) && dash::ClaimActivation()) {
    ShellOpen(RepositoryPage(row));
  }

  // 12.
  dash::DrawHintBar({{dash::NavA, label}, {dash::NavY, kSecondButton}, {dash::NavB, "Back"}});
}

}  // namespace qst::hub
