#pragma once
// Screen tests of one settings section: its rows read back as the page would draw them, and presses through the
// whole game page as the App's frame makes it.
#include <string>
#include <vector>

#include "core/settings_store.h"
#include "ui/game_settings.h"
#include "ui/nav.h"
#include "ui/rows.h"
#include "ui/screen_test_app.h"
#include "ui/sections_page.h"

namespace qst::test {

class SectionTest : public ScreenTest {
 protected:
  // The page's rows rectangle on a 1280 x 720 display, one unit a pixel.
  static constexpr float kRowsLeft = 372.0f;
  static constexpr float kRowsTop = 146.0f;
  static constexpr float kRowsRight = 940.0f;
  static constexpr float kRowsBottom = 650.0f;

  // One focusable row: its label, help and top (pixels from the top of the list's content).
  struct ShownRow {
    std::string label;
    std::string help;
    float top = 0.0f;
  };
  // What a section shows now: its focusable rows and the height of all its rows (pixels).
  struct Shown {
    std::vector<ShownRow> rows;
    float height = 0.0f;
    std::vector<std::string> Labels() const {
      std::vector<std::string> labels;
      for (const ShownRow& row : rows) labels.push_back(row.label);
      return labels;
    }
    // The index of the focusable row labelled so, or -1.
    int IndexOf(const std::string& label) const {
      for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].label == label) return static_cast<int>(i);
      return -1;
    }
  };

  // Draws the section on an inactive list of its own, one frame per row, bound to `store`.
  Shown Show(const hub::Section& section, SettingsStore* store) {
    hub::dash::RowsState list;
    Shown shown;
    auto draw = [&] {
      Frame([&] {
        hub::dash::Rows rows(list, ImVec2(kRowsLeft, kRowsTop), ImVec2(kRowsRight, kRowsBottom), false, store);
        section.rows(rows);
        if (list.row_count > 0) shown.rows.push_back({rows.focused_label, rows.focused_help, rows.focused_top});
      });
    };
    draw();  // counts the rows
    const int count = list.row_count;
    shown.rows.clear();
    for (int i = 0; i < count; ++i) {
      list.focused = i;
      draw();
    }
    shown.height = list.content_height;
    return shown;
  }

  // The section of game `game`'s page named `name`.
  hub::Section SectionOf(int game, const char* name) {
    const std::vector<hub::Section> sections = hub::SectionsForGame(*app_, game);
    const int index = hub::IndexOfSection(sections, name);
    EXPECT_GE(index, 0) << name;
    return index >= 0 ? sections[index] : hub::Section{};
  }
  Shown ShowSection(int game, const char* name) {
    return Show(SectionOf(game, name), app_->games[game]->settings.get());
  }

  // One frame of the App in the game's settings view: the saves task is collected first, as App::Frame does.
  void Draw() {
    app_->PollSavesTask(app_->game);
    Frame([&] { hub::DrawGameSettings(*app_, app_->game); });
  }
  void Press(hub::dash::NavAction action) {
    hub::dash::PressNav(action);
    Draw();
  }
  // Opens the game's page at the named section with its rows focused and counted, and moves the focus down to
  // row `row` by keyboard from the first.
  void FocusRow(int game, const char* section, int row) {
    app_->OpenGameSettings(game, section);
    hub::SectionsPageState& page = app_->games[game]->settings_page;
    ASSERT_TRUE(page.rows_focused) << section;
    if (page.selected < static_cast<int>(page.lists.size())) page.lists[page.selected].focused = 0;
    Draw();
    for (int i = 0; i < row; ++i) {
      Tap(SDLK_DOWN);
      Draw();
    }
    ASSERT_EQ(page.lists.at(page.selected).focused, row);
  }
};

}  // namespace qst::test
