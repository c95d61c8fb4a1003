#include "ui/sections_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/memory_settings.h"
#include "ui/headless_dash.h"

namespace qst::hub {
namespace {

using dash::NavAction;

// Where the page stands on a 1280 x 720 display, one unit a pixel: the section names from (48, 96), 54 apart and
// 48 high; the rows from (372, 146), each focusable row 60 high.
ImVec2 EntryCentre(int j) { return ImVec2(188.0f, 96.0f + 54.0f * static_cast<float>(j) + 24.0f); }
ImVec2 RowCentre(int i) { return ImVec2(600.0f, 146.0f + 60.0f * static_cast<float>(i) + 30.0f); }

class SectionsPageTest : public test::HeadlessDash {
 protected:
  // "Mixed": a toggle, a choice (which uses Left) and a link; "Links": three links; "Text": nothing focusable.
  std::vector<Section> Sections() {
    return {
        Section{"Mixed",
                [this](dash::Rows& rows) {
                  rows.Toggle("Switch", "Turns it on or off.", "switch", true);
                  rows.Choice("Pick", "One of two.", "pick", "one", {{"one", "One"}, {"two", "Two"}});
                  if (rows.Link("Go", "Goes.", "")) ++links_activated_;
                }},
        Section{"Links",
                [](dash::Rows& rows) {
                  rows.Link("First", "", "");
                  rows.Link("Second", "", "");
                  rows.Link("Third", "", "");
                }},
        Section{"Text", [](dash::Rows& rows) { rows.Paragraph("Only words here.", true); }},
    };
  }

  // One frame of the page; true when it asked to leave.
  bool Draw() {
    bool leave = false;
    const std::vector<Section> sections = Sections();
    Frame([&] { leave = DrawSectionsPage(page_, {"Home", "Settings"}, sections, &store_, Texture{}); });
    return leave;
  }
  bool Press(NavAction action) {
    dash::PressNav(action);
    return Draw();
  }
  int FocusedRow(int section) const { return page_.lists.at(section).focused; }

  SectionsPageState page_;
  test::MemorySettings store_;
  int links_activated_ = 0;
};

TEST_F(SectionsPageTest, TheFocusMovesBetweenTheSectionListAndTheRows) {
  store_.values["pick"] = "two";
  struct Step {
    NavAction action;
    int selected;
    bool rows_focused;
    bool leave;
    const char* why;
  };
  const Step steps[] = {
      {dash::NavRight, 0, false, false, "the list was never drawn, so it has counted no rows yet"},
      {dash::NavRight, 0, true, false, "now its three rows are counted"},
      {dash::NavDown, 0, true, false, "the rows move, not the sections"},
      {dash::NavLeft, 0, true, false, "the choice row uses Left"},
      {dash::NavUp, 0, true, false, "back on the toggle"},
      {dash::NavLeft, 0, false, false, "a toggle leaves Left unused: back to the section list"},
      {dash::NavDown, 1, false, false, "the section list moves"},
      {dash::NavA, 1, true, false, "A enters too"},
      {dash::NavDown, 1, true, false, "the second row of Links"},
      {dash::NavRB, 2, true, false, "RB keeps the rows focused"},
      {dash::NavRB, 0, true, false, "RB wraps from the last to the first"},
      {dash::NavLB, 2, true, false, "LB wraps from the first to the last"},
      {dash::NavLB, 1, true, false, ""},
      {dash::NavB, 1, false, false, "B from the rows only returns to the list"},
      {dash::NavUp, 0, false, false, ""},
      {dash::NavUp, 0, false, false, "Up stops at the first"},
      {dash::NavLB, 2, false, false, "LB wraps in the list as well"},
      {dash::NavDown, 2, false, false, "Down stops at the last"},
      {dash::NavRight, 2, false, false, "a section without focusable rows is never entered"},
      {dash::NavRB, 0, false, false, "RB wraps in the list as well"},
      {dash::NavB, 0, false, true, "B from the list leaves"},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(Press(s.action), s.leave) << s.why;
    EXPECT_EQ(page_.selected, s.selected) << s.why;
    EXPECT_EQ(page_.rows_focused, s.rows_focused) << s.why;
  }
  // Each section kept its own focused row while the player went round.
  EXPECT_EQ(FocusedRow(0), 0);
  EXPECT_EQ(FocusedRow(1), 1);
  // The choice took Left and the toggle was never changed.
  EXPECT_EQ(store_.values.count("switch"), 0u);
  EXPECT_EQ(store_.values["pick"], "one");
  EXPECT_EQ(links_activated_, 0);
}

TEST_F(SectionsPageTest, RightOrAOnTheListNeverReachesTheRows) {
  Draw();
  // Right would switch the toggle on and A would flip it, were they handed on to the rows opened in this frame.
  store_.values["switch"] = "off";
  Press(dash::NavRight);
  ASSERT_TRUE(page_.rows_focused);
  EXPECT_EQ(store_.values["switch"], "off");
  Press(dash::NavB);
  Press(dash::NavA);
  ASSERT_TRUE(page_.rows_focused);
  EXPECT_EQ(store_.values["switch"], "off");
  EXPECT_EQ(store_.saves, 0);
}

TEST_F(SectionsPageTest, TheMouseGivesTheRowsTheFocusOnlyByMovingOrClicking) {
  MouseTo(1100.0f, 600.0f);  // beside the rows: the first position the toolkit sees moves nothing
  Draw();
  // Moving onto a row other than the focused one gives the rows the focus.
  MouseTo(RowCentre(2).x, RowCentre(2).y);
  Draw();
  EXPECT_TRUE(page_.rows_focused);
  EXPECT_EQ(FocusedRow(0), 2);
  EXPECT_EQ(links_activated_, 0);
  // Back to the list by B; the mouse resting on the row does not take the focus again.
  Press(dash::NavB);
  ASSERT_FALSE(page_.rows_focused);
  Draw();
  Draw();
  EXPECT_FALSE(page_.rows_focused);
  // A click on a row, without moving, focuses and activates it even from the list.
  Click(RowCentre(2).x, RowCentre(2).y);
  Draw();
  EXPECT_TRUE(page_.rows_focused);
  EXPECT_EQ(FocusedRow(0), 2);
  EXPECT_EQ(links_activated_, 1);
  // A click on a section's name chooses it and gives the focus to the list.
  Click(EntryCentre(1).x, EntryCentre(1).y);
  Draw();
  EXPECT_EQ(page_.selected, 1);
  EXPECT_FALSE(page_.rows_focused);
  // Clicks below the last name choose nothing.
  Click(EntryCentre(3).x, EntryCentre(3).y);
  Draw();
  EXPECT_EQ(page_.selected, 1);
}

TEST_F(SectionsPageTest, AStateFromALongerPageIsKeptInRange) {
  page_.selected = 7;
  page_.rows_focused = true;
  Draw();
  EXPECT_EQ(page_.selected, 2);
  // Lists grow with the sections a page has; none is ever dropped.
  EXPECT_GE(page_.lists.size(), 3u);
  std::vector<Section> many;
  for (int i = 0; i < 20; ++i) many.push_back(Section{"Many", [](dash::Rows& rows) { rows.Link("Row", "", ""); }});
  page_.selected = 19;
  Frame([&] { DrawSectionsPage(page_, {"Home"}, many, nullptr, Texture{}); });
  EXPECT_EQ(page_.selected, 19);
  EXPECT_EQ(page_.lists.size(), 20u);
  EXPECT_EQ(page_.lists[19].row_count, 1);
}

TEST_F(SectionsPageTest, APageWithoutSectionsStillHasItsWayBack) {
  const std::vector<Section> none;
  bool leave = true;
  page_.rows_focused = true;
  Frame([&] { leave = DrawSectionsPage(page_, {"Game", "Settings"}, none, nullptr, Texture{}); });
  EXPECT_FALSE(leave);
  EXPECT_FALSE(page_.rows_focused);
  dash::PressNav(dash::NavB);
  Frame([&] { leave = DrawSectionsPage(page_, {"Game", "Settings"}, none, nullptr, Texture{}); });
  EXPECT_TRUE(leave);
}

TEST_F(SectionsPageTest, SectionsAreFoundByTheirExactName) {
  const std::vector<Section> sections = Sections();
  struct Case {
    const char* name;
    int index;
  };
  const Case cases[] = {
      {"Mixed", 0}, {"Links", 1}, {"Text", 2}, {"links", -1}, {"Link", -1}, {"Links ", -1}, {"", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(IndexOfSection(sections, c.name), c.index) << c.name;
  EXPECT_EQ(IndexOfSection({}, "Mixed"), -1);
}

}  // namespace
}  // namespace qst::hub
