#include "ui/rows.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/sounds.h"
#include "support/memory_settings.h"
#include "ui/headless_dash.h"

namespace qst::hub::dash {
namespace {

using test::MemorySettings;

// The list stands at (100, 100) … (740, 500) of a 1280 x 720 display: one unit is one pixel, 400 pixels of view.
const ImVec2 kMin(100.0f, 100.0f);
const ImVec2 kMax(740.0f, 500.0f);
constexpr float kRowHeight = 60.0f;
constexpr const char* kKey = "setting";

// What the player does in one frame.
enum class Act { None, A, Left, Right, X, Click, ClickBack, AAndClick };

class RowsTest : public test::HeadlessDash {
 protected:
  // What the list reported at the end of a frame, read just before it closed.
  struct Report {
    bool result = false;
    std::string value_text;
    std::string focused_label;
    std::string focused_help;
    bool left_unused = false;
    bool mouse_focused = false;
    float cursor_y = 0.0f;
  };

  // One frame of a list whose rows `add` draws; its result is the first row's.
  Report List(const std::function<bool(Rows&)>& add, bool active = true) {
    Report r;
    Frame([&] {
      Rows rows(state_, kMin, kMax, active, &store_);
      r.result = add(rows);
      r.value_text = rows.value_text;
      r.focused_label = rows.focused_label;
      r.focused_help = rows.focused_help;
      r.left_unused = rows.left_unused;
      r.mouse_focused = rows.mouse_focused;
      r.cursor_y = rows.cursor_y;
    });
    return r;
  }

  // The row's centre, and its far left and far right inside the list.
  static float RowCentreY(int index) { return kMin.y + kRowHeight * (static_cast<float>(index) + 0.5f); }

  // Gets the action ready for the next frame; clicks land on row 0 at `click_x`.
  void Prepare(Act act, float click_x = kMax.x - 10.0f) {
    switch (act) {
      case Act::None:
        break;
      case Act::A:
        PressNav(NavA);
        break;
      case Act::Left:
        PressNav(NavLeft);
        break;
      case Act::Right:
        PressNav(NavRight);
        break;
      case Act::X:
        PressNav(NavX);
        break;
      case Act::ClickBack:
        click_x = kMin.x + 10.0f;
        [[fallthrough]];
      case Act::Click:
        MouseTo(click_x, RowCentreY(0));
        Click(click_x, RowCentreY(0));
        break;
      case Act::AAndClick:
        PressNav(NavA);
        MouseTo(click_x, RowCentreY(0));
        Click(click_x, RowCentreY(0));
        break;
    }
  }

  void Store(const char* value) {
    store_.values.clear();
    if (value) store_.values[kKey] = value;
  }
  std::optional<std::string> Stored() const {
    auto it = store_.values.find(kKey);
    if (it == store_.values.end()) return std::nullopt;
    return it->second;
  }
  static std::optional<std::string> Opt(const char* v) { return v ? std::optional<std::string>(v) : std::nullopt; }

  RowsState state_;
  MemorySettings store_;
};

TEST_F(RowsTest, ToggleTable) {
  struct Case {
    const char* stored;  // nullptr: no value
    bool default_value;
    Act act;
    const char* expect;  // stored afterwards; nullptr: still none
    int saves;
    bool changed;
    bool left_unused;
  };
  const Case cases[] = {
      {nullptr, false, Act::None, nullptr, 0, false, false},
      {nullptr, false, Act::A, "on", 1, true, false},
      {"on", false, Act::A, "off", 1, true, false},
      {"yes", false, Act::A, "off", 1, true, false},  // read in any of the words, written in the store's own
      {"off", true, Act::Right, "on", 1, true, false},
      {"on", false, Act::Right, "on", 0, false, false},  // Right only switches on
      {"on", false, Act::Left, "on", 0, false, true},    // Left is left to the page
      {"on", false, Act::X, "off", 1, true, false},
      {"off", false, Act::X, "off", 0, false, false},
      {"off", false, Act::Click, "on", 1, true, false},
      {"off", false, Act::AAndClick, "on", 1, true, false},  // a click and A in one frame flip once
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.stored ? c.stored : "(none)") << " act " << static_cast<int>(c.act));
    Store(c.stored);
    store_.saves = 0;
    state_ = RowsState();
    List([&](Rows& r) { return r.Toggle("Sounds", "Plays sounds", kKey, c.default_value); });
    Prepare(c.act);
    const Report report = List([&](Rows& r) { return r.Toggle("Sounds", "Plays sounds", kKey, c.default_value); });
    EXPECT_EQ(report.result, c.changed);
    EXPECT_EQ(Stored(), Opt(c.expect));
    EXPECT_EQ(store_.saves, c.saves);
    EXPECT_EQ(report.left_unused, c.left_unused);
    MouseTo(-1000.0f, -1000.0f);
    Frames(2);
  }
}

TEST_F(RowsTest, ToggleWritesTheStoresOwnWords) {
  store_.true_word = "true";
  store_.false_word = "false";
  List([&](Rows& r) { return r.Toggle("Sounds", "", kKey, false); });
  PressNav(NavA);
  List([&](Rows& r) { return r.Toggle("Sounds", "", kKey, false); });
  EXPECT_EQ(Stored(), Opt("true"));
  PressNav(NavA);
  List([&](Rows& r) { return r.Toggle("Sounds", "", kKey, false); });
  EXPECT_EQ(Stored(), Opt("false"));
  EXPECT_EQ(store_.saves, 2);
}

TEST_F(RowsTest, ToggleValueChangesOnlyTheCallersVariable) {
  bool value = false;
  List([&](Rows& r) { return r.ToggleValue("Show", "", value, false); });
  PressNav(NavA);
  EXPECT_TRUE(List([&](Rows& r) { return r.ToggleValue("Show", "", value, false); }).result);
  EXPECT_TRUE(value);
  EXPECT_TRUE(store_.values.empty());
  EXPECT_EQ(store_.saves, 0);
}

TEST_F(RowsTest, ChoiceTable) {
  const std::vector<ChoiceOption> options = {{"low", "Low"}, {"mid", "Mid"}, {"high", "High"}};
  struct Case {
    const char* stored;
    Act act;
    const char* shown;   // in the frame after the action
    const char* expect;  // stored afterwards
    int saves;
  };
  const Case cases[] = {
      {nullptr, Act::None, "Mid", nullptr, 0},
      {"high", Act::None, "High", "high", 0},
      {"bogus", Act::None, "Custom", "bogus", 0},
      {"bogus", Act::Left, "Low", "low", 1},  // from "Custom" every step lands on the first option
      {"bogus", Act::Right, "Low", "low", 1},
      {"bogus", Act::A, "Low", "low", 1},
      {"mid", Act::Right, "High", "high", 1},
      {"high", Act::Right, "High", "high", 0},  // Right stops at the last
      {"high", Act::A, "Low", "low", 1},        // A wraps
      {"low", Act::Left, "Low", "low", 0},
      {"mid", Act::Left, "Low", "low", 1},
      {"low", Act::X, "Mid", "mid", 1},
      {"mid", Act::X, "Mid", "mid", 0},
      {"mid", Act::Click, "High", "high", 1},     // a click right of the left arrow steps forward
      {"high", Act::Click, "Low", "low", 1},      // and wraps
      {"mid", Act::ClickBack, "Low", "low", 1},   // a click left of it steps back
      {"low", Act::ClickBack, "Low", "low", 0},
      {"low", Act::AAndClick, "Mid", "mid", 1},   // a click and A in one frame step once
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.stored ? c.stored : "(none)") << " act " << static_cast<int>(c.act));
    Store(c.stored);
    store_.saves = 0;
    state_ = RowsState();
    auto row = [&](Rows& r) { return r.Choice("Quality", "", kKey, "mid", options); };
    List(row);
    Prepare(c.act);
    const Report acted = List(row);
    EXPECT_EQ(acted.result, c.saves > 0);
    MouseTo(-1000.0f, -1000.0f);
    const Report after = List(row);
    EXPECT_EQ(after.value_text, c.shown);
    EXPECT_EQ(Stored(), Opt(c.expect));
    EXPECT_EQ(store_.saves, c.saves);
    Frame();
  }
}

TEST_F(RowsTest, ChoiceShowsTheLastOptionOfTheStoredValue) {
  const std::vector<ChoiceOption> options = {{"a", "First"}, {"b", "Second"}, {"a", "Third"}};
  Store("a");
  EXPECT_EQ(List([&](Rows& r) { return r.Choice("C", "", kKey, "b", options); }).value_text, "Third");
}

TEST_F(RowsTest, ChoiceUsesLeftSoThePageKeepsIt) {
  const std::vector<ChoiceOption> options = {{"low", "Low"}, {"high", "High"}};
  Store("low");
  List([&](Rows& r) { return r.Choice("C", "", kKey, "low", options); });
  PressNav(NavLeft);
  EXPECT_FALSE(List([&](Rows& r) { return r.Choice("C", "", kKey, "low", options); }).left_unused);
}

TEST_F(RowsTest, AChoiceWithNothingToChooseShowsCustomAndIgnoresInput) {
  std::vector<std::string> none;
  int index = 0;
  for (Act act : {Act::None, Act::A, Act::Left, Act::Right, Act::X, Act::Click}) {
    SCOPED_TRACE(static_cast<int>(act));
    Prepare(act);
    const Report r = List([&](Rows& rows) { return rows.ChoiceValue("Empty", "", index, none, 0); });
    EXPECT_FALSE(r.result);
    EXPECT_EQ(r.value_text, "Custom");
    EXPECT_EQ(index, 0);
    MouseTo(-1000.0f, -1000.0f);
    Frame();
  }
  Store("x");
  PressNav(NavA);
  List([&](Rows& r) { return r.Choice("Empty", "", kKey, "x", {}); });
  EXPECT_EQ(store_.saves, 0);
}

TEST_F(RowsTest, SliderFloatTable) {
  // Track of a slider row in this list: 716 is the value text's right edge, the track ends 64 before it.
  const float track_left = kMax.x - 24.0f - 64.0f - 170.0f;
  const float track_right = kMax.x - 24.0f - 64.0f;
  struct Case {
    const char* stored;
    float min, max, step;
    Act act;
    float click_x;
    const char* expect;
    int saves;
  };
  const Case cases[] = {
      {nullptr, 0, 2, 0.05f, Act::None, 0, nullptr, 0},
      {"1.00", 0, 2, 0.05f, Act::Right, 0, "1.05", 1},
      {"1.00", 0, 2, 0.05f, Act::Left, 0, "0.95", 1},
      {"2.00", 0, 2, 0.05f, Act::Right, 0, "2.00", 0},
      {"0.00", 0, 2, 0.05f, Act::Left, 0, "0.00", 0},
      {"1.50", 0, 2, 0.05f, Act::X, 0, "1.00", 1},
      {"1.00", 0, 2, 0.05f, Act::X, 0, "1.00", 0},
      {"0.5", 0, 1, 0.1f, Act::Right, 0, "0.6", 1},  // a step of 0.1 keeps one decimal
      // Clicks within 10 units outside either end set the minimum or the maximum; further out they do nothing.
      {"1.00", 0, 2, 0.05f, Act::Click, track_left - 9.0f, "0.00", 1},
      {"1.00", 0, 2, 0.05f, Act::Click, track_right + 9.0f, "2.00", 1},
      {"1.00", 0, 2, 0.05f, Act::Click, track_left - 15.0f, "1.00", 0},
      {"1.00", 0, 2, 0.05f, Act::Click, track_left + 170.0f * 0.26f, "0.50", 1},  // 10.4 steps round to 10
      {"0.5", 0, 1, 0.4f, Act::Click, track_right, "1.0", 1},  // 2.5 steps would round past the end
      // A slider that cannot move does nothing.
      {"1.0", 1, 1, 0.1f, Act::Right, 0, "1.0", 0},
      {"1.0", 1, 1, 0.1f, Act::Click, track_right, "1.0", 0},
      {"1.0", 0, 2, 0.0f, Act::Right, 0, "1.0", 0},
      {"1.0", 0, 2, -0.5f, Act::Left, 0, "1.0", 0},
      {"1.5", 0, 2, 0.0f, Act::X, 0, "1.5", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.stored ? c.stored : "(none)") << " act " << static_cast<int>(c.act)
                                    << " x " << c.click_x);
    Store(c.stored);
    store_.saves = 0;
    state_ = RowsState();
    auto row = [&](Rows& r) { return r.SliderFloat("Volume", "", kKey, 1.0f, c.min, c.max, c.step, "%.2f"); };
    List(row);
    Prepare(c.act, c.click_x);
    EXPECT_EQ(List(row).result, c.saves > 0);
    EXPECT_EQ(Stored(), Opt(c.expect));
    EXPECT_EQ(store_.saves, c.saves);
    MouseTo(-1000.0f, -1000.0f);
    Frame();
  }
}

TEST_F(RowsTest, SliderShowsTheValueInTheCallersFormat) {
  Store("0.25");
  EXPECT_EQ(List([&](Rows& r) { return r.SliderFloat("V", "", kKey, 1.0f, 0, 1, 0.05f, "%.0f%%"); }).value_text,
            "0%");
  Store("1.25");
  EXPECT_EQ(List([&](Rows& r) { return r.SliderFloat("V", "", kKey, 1.0f, 0, 2, 0.05f, "%.2fx"); }).value_text,
            "1.25x");
  Store("7");
  EXPECT_EQ(List([&](Rows& r) { return r.SliderInt("N", "", kKey, 5, 0, 10, 1, "%d fps"); }).value_text, "7 fps");
}

TEST_F(RowsTest, SliderIntTable) {
  struct Case {
    const char* stored;
    Act act;
    const char* expect;
    int saves;
  };
  const Case cases[] = {
      {"5", Act::Right, "6", 1},  {"10", Act::Right, "10", 0}, {"3", Act::Left, "2", 1},
      {"7", Act::X, "5", 1},      {"5", Act::X, "5", 0},       {nullptr, Act::Right, "6", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "(none)");
    Store(c.stored);
    store_.saves = 0;
    state_ = RowsState();
    auto row = [&](Rows& r) { return r.SliderInt("Count", "", kKey, 5, 0, 10, 1, "%d"); };
    List(row);
    Prepare(c.act);
    List(row);
    EXPECT_EQ(Stored(), Opt(c.expect));
    EXPECT_EQ(store_.saves, c.saves);
  }
}

TEST_F(RowsTest, SlidersUseLeftSoThePageKeepsIt) {
  Store("1.0");
  List([&](Rows& r) { return r.SliderFloat("V", "", kKey, 1.0f, 0, 2, 0.1f, "%.1f"); });
  PressNav(NavLeft);
  EXPECT_FALSE(List([&](Rows& r) { return r.SliderFloat("V", "", kKey, 1.0f, 0, 2, 0.1f, "%.1f"); }).left_unused);
  EXPECT_EQ(Stored(), Opt("0.9"));
}

// Ten links, 600 pixels of content in 400 of view.
class RowsFocusTest : public RowsTest {
 protected:
  Report Links(int count = 10, bool active = true) {
    return List(
        [&](Rows& r) {
          bool first = false;
          for (int i = 0; i < count; ++i) {
            const bool activated = r.Link("Row " + std::to_string(i), "Help " + std::to_string(i), "");
            if (activated) activated_.push_back(i);
            if (i == 0) first = activated;
          }
          return first;
        },
        active);
  }
  void Press(NavAction a, int times = 1) {
    for (int i = 0; i < times; ++i) {
      PressNav(a);
      Links();
    }
  }
  std::vector<int> activated_;
};

TEST_F(RowsFocusTest, AFreshListFocusesTheFirstRowAndDownOnTheFirstFrameStaysThere) {
  PressNav(NavDown);
  const Report r = Links();
  EXPECT_EQ(state_.focused, 0);
  EXPECT_EQ(r.focused_label, "Row 0");
  EXPECT_EQ(r.focused_help, "Help 0");
  EXPECT_EQ(state_.row_count, 10);
}

TEST_F(RowsFocusTest, UpAndDownStopAtTheEnds) {
  Links();
  Press(NavUp);
  EXPECT_EQ(state_.focused, 0);
  Press(NavDown, 3);
  EXPECT_EQ(state_.focused, 3);
  Press(NavDown, 20);
  EXPECT_EQ(state_.focused, 9);
  Press(NavUp);
  EXPECT_EQ(state_.focused, 8);
}

TEST_F(RowsFocusTest, AOnTheFocusedRowActivatesIt) {
  Links();
  Press(NavDown, 2);
  activated_.clear();
  Press(NavA);
  EXPECT_EQ(activated_, std::vector<int>{2});
}

TEST_F(RowsFocusTest, AnInactiveListNeitherMovesNorTakesTheKeys) {
  Links();
  bool still_available = false;
  PressNav(NavDown);
  Frame([&] {
    { Rows rows(state_, kMin, kMax, false, &store_); rows.Link("Row 0", "", ""); rows.Link("Row 1", "", ""); }
    still_available = NavPressed(NavDown);
  });
  EXPECT_TRUE(still_available);
  EXPECT_EQ(state_.focused, 0);
  PressNav(NavDown);
  Frame([&] {
    { Rows rows(state_, kMin, kMax, true, &store_); rows.Link("Row 0", "", ""); rows.Link("Row 1", "", ""); }
    still_available = NavPressed(NavDown);
  });
  EXPECT_FALSE(still_available);
  EXPECT_EQ(state_.focused, 1);
}

TEST_F(RowsFocusTest, TheScrollFollowsTheFocusOnlyAfterUpOrDown) {
  Links();
  Press(NavDown, 6);  // row 6 ends at 420, below the 400 of view
  EXPECT_FLOAT_EQ(state_.scroll, 420.0f - 400.0f + 8.0f);
  Press(NavDown, 3);  // row 9 ends at 600: the scroll stops at the end of the content
  EXPECT_FLOAT_EQ(state_.scroll, 200.0f);

  // The wheel scrolls freely and the focus does not pull it back.
  MouseTo(300.0f, 300.0f);
  Links();
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = 1;
  wheel.wheel.preciseY = 1.0f;
  ProcessInputEvent(wheel);
  Links();
  EXPECT_FLOAT_EQ(state_.scroll, 110.0f);
  Links();
  EXPECT_FLOAT_EQ(state_.scroll, 110.0f);
  EXPECT_EQ(state_.focused, 9);

  // Up brings the focused row into view: row 8 ends at 540, below the 510 shown.
  MouseTo(-1000.0f, -1000.0f);
  Press(NavUp);
  EXPECT_FLOAT_EQ(state_.scroll, 540.0f - 400.0f + 8.0f);
  Press(NavUp, 7);  // row 1 starts at 60, above 110
  EXPECT_FLOAT_EQ(state_.scroll, 52.0f);

  // A list that became shorter scrolls back into range, and its focus is clamped on the next frame.
  Links(3);
  EXPECT_FLOAT_EQ(state_.scroll, 0.0f);
  Links(3);
  EXPECT_EQ(state_.focused, 1);
  Press(NavDown, 5);  // on the long list again
  Links(3);
  EXPECT_EQ(state_.focused, 6);  // the count is the previous frame's
  Links(3);
  EXPECT_EQ(state_.focused, 2);
}

TEST_F(RowsFocusTest, TheMouseFocusesTheRowItMovesOntoAndAClickActivates) {
  Links();
  MouseTo(300.0f, 300.0f);
  Links();
  // Moving onto row 3 focuses it with the move sound.
  MouseTo(300.0f, RowCentreY(3));
  Report r = Links();
  const int moved_frame = ImGui::GetFrameCount();
  EXPECT_EQ(state_.focused, 3);
  EXPECT_TRUE(r.mouse_focused);
  EXPECT_EQ(SoundsInFrame(moved_frame), std::vector<int>{kSoundMove});

  // A click on row 5 focuses and activates it with the activate sound.
  activated_.clear();
  MouseTo(300.0f, RowCentreY(5));
  Click(300.0f, RowCentreY(5));
  r = Links();
  const int click_frame = ImGui::GetFrameCount();
  EXPECT_EQ(state_.focused, 5);
  EXPECT_EQ(activated_, std::vector<int>{5});
  const std::vector<int> sounds = SoundsInFrame(click_frame);
  EXPECT_NE(std::find(sounds.begin(), sounds.end(), kSoundActivate), sounds.end());

  // A mouse resting on a row does not take the focus back after the keyboard moved it.
  Press(NavDown);
  Links();
  Links();
  EXPECT_EQ(state_.focused, 6);
}

TEST_F(RowsFocusTest, RowsOutsideTheViewAndUnderTheDialogIgnoreTheMouse) {
  Links();
  // Row 7 lies below the list's bottom edge: the mouse there is not over the list.
  MouseTo(300.0f, 510.0f);
  Links();
  MouseTo(300.0f, 520.0f);
  Links();
  EXPECT_EQ(state_.focused, 0);

  ShowConfirm("Q", "", "Yes", nullptr);
  MouseTo(300.0f, RowCentreY(2));
  Links();
  MouseTo(302.0f, RowCentreY(3));
  Click(302.0f, RowCentreY(3));
  activated_.clear();
  Links();
  EXPECT_EQ(state_.focused, 0);
  EXPECT_TRUE(activated_.empty());
  CloseModal();
}

TEST_F(RowsFocusTest, TheHighlightJumpsFirstAndThenGlides) {
  EXPECT_LT(state_.highlight_y, 0.0f);
  Links();
  EXPECT_FLOAT_EQ(state_.highlight_y, 0.0f);
  Press(NavDown);
  // A sixtieth of a second covers 22/60 of the way.
  EXPECT_NEAR(state_.highlight_y, 60.0f * 22.0f / 60.0f, 0.01f);
  Frames(30, [&] {
    Rows rows(state_, kMin, kMax, true, &store_);
    for (int i = 0; i < 10; ++i) rows.Link("Row", "", "");
  });
  EXPECT_FLOAT_EQ(state_.highlight_y, 60.0f);
}

TEST_F(RowsTest, TheDrawingRowsAdvanceTheCursorByTheirHeights) {
  Frame([&] {
    Rows rows(state_, kMin, kMax, true, &store_);
    const float top = rows.cursor_y;
    EXPECT_FLOAT_EQ(rows.Heading("Sound"), top + 46.0f);
    const float before = rows.cursor_y;
    rows.Info("Version", "1.0.0");
    EXPECT_FLOAT_EQ(rows.cursor_y, before + 44.0f);
    EXPECT_FLOAT_EQ(rows.Progress("Downloading", 0.5f), before + 44.0f + 58.0f);
    const float para = rows.Paragraph("One line.", true);
    EXPECT_GT(para, before + 44.0f + 58.0f + 18.0f);
    // None of them takes the focus.
    rows.Link("Only", "", "");
    EXPECT_EQ(rows.focused_label, "Only");
  });
  EXPECT_EQ(state_.row_count, 1);
}

TEST_F(RowsTest, KeyBindingAndAchievementRowsTellTheirHelp) {
  Report r = List([&](Rows& rows) { return rows.KeyBinding("Jump", "Space"); });
  EXPECT_EQ(r.focused_help, "Press A, or click, then press the key to use.");
  PressNav(NavA);
  EXPECT_TRUE(List([&](Rows& rows) { return rows.KeyBinding("Jump", "Space"); }).result);

  struct Case {
    AchievementRowData data;
    const char* help;
  };
  const Case cases[] = {
      {{"First lap", "Finish a lap.", "Keep driving.", 10, true}, "Finish a lap."},
      {{"First lap", "Finish a lap.", "Keep driving.", 10, false}, "Keep driving."},
      {{"First lap", "Finish a lap.", "", 0, false}, "Finish a lap."},
  };
  for (const Case& c : cases) {
    state_ = RowsState();
    float end = 0.0f;
    r = List([&](Rows& rows) {
      end = rows.AchievementRow(Texture{}, c.data) - rows.min.y;
      return false;
    });
    EXPECT_EQ(r.focused_help, c.help);
    EXPECT_FLOAT_EQ(end, 76.0f);
    EXPECT_EQ(state_.row_count, 1);
  }
}

}  // namespace
}  // namespace qst::hub::dash
