/*
 * Runs the dash's drawing, sound and input helpers inside headless ImGui frames and checks what
 * they leave behind. Code passed to Frame runs while a dash context exists. The checks after it
 * read the finished frame through the vertices in the dash's own list or ImGui's foreground list,
 * the recorded sounds, and shared state such as the focus ring slots. Time is counted in frames at
 * 60 a second, so adding or dropping a Frame call moves the moment at which an animation is
 * examined.
 */
#include "ui/dash.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <ctime>
#include <string>

#include "ui/headless_dash.h"

namespace qst::hub::dash {
namespace {

using DashTest = qst::test::HeadlessDash;
using qst::test::PlayedSounds;

// The horizontal extent of the vertices added to a draw list since `from`.
struct Extent {
  // The limits start inverted so that the first vertex replaces all four. With no vertices they
  // stay inverted, and the extent means something only when count is above zero.
  float min_x = FLT_MAX, max_x = -FLT_MAX, min_y = FLT_MAX, max_y = -FLT_MAX;
  int count = 0;
};
// A draw list only grows during a frame, so a size noted before a call marks where that call's
// vertices begin. Passing 0 measures the whole list. ImGui keeps the list until the next NewFrame,
// which is why it can still be read after the frame has ended.
Extent VerticesSince(const ImDrawList* dl, int from) {
  Extent e;
  for (int i = from; i < dl->VtxBuffer.Size; ++i) {
    const ImVec2 p = dl->VtxBuffer[i].pos;
    e.min_x = std::min(e.min_x, p.x);
    e.max_x = std::max(e.max_x, p.x);
    e.min_y = std::min(e.min_y, p.y);
    e.max_y = std::max(e.max_y, p.y);
    ++e.count;
  }
  return e;
}

TEST_F(DashTest, ScaleFitsTheDesignIntoTheViewport) {
  struct Case {
    float w, h, scale;
  };
  // The expected scale is the smaller of width / 1280 and height / 720. For 1440 x 860 that is
  // min(1.125, 1.194) = 1.125, and for 2560 x 1080 it is min(2, 1.5) = 1.5, so extra room in one
  // direction never enlarges the design.
  const Case cases[] = {{1920, 1080, 1.5f}, {1280, 800, 1.0f}, {2560, 1080, 1.5f}, {1440, 860, 1.125f}};
  for (const Case& c : cases) {
    ImGui::GetIO().DisplaySize = ImVec2(c.w, c.h);
    float scale = 0.0f;
    Frame([&] { scale = GetDashContext().scale; });
    EXPECT_FLOAT_EQ(scale, c.scale) << c.w << "x" << c.h;
  }
}

TEST_F(DashTest, NothingSlidesOrFadesBeforeTheFirstViewChange) {
  // The fade is the only thing an empty screen draws on the dash's own list.
  auto frame_vertices = [&](float* min_x) {
    ImDrawList* dl = nullptr;
    BeginInputFrame(kDt);
    ImGui::NewFrame();
    BeginDash(fonts_);
    // The context's list and offset can be read only once BeginDash has set them for this frame.
    // The vertex count is taken after DrawOverlays, because that call adds the fade.
    dl = GetDashContext().draw_list;
    *min_x = GetDashContext().min.x;
    DrawOverlays();
    ImGui::Render();
    return dl->VtxBuffer.Size;
  };
  float min_x = -1.0f;
  EXPECT_EQ(frame_vertices(&min_x), 0);
  EXPECT_EQ(min_x, 0.0f);
  StartPageTransition();
  EXPECT_GT(frame_vertices(&min_x), 0);
  EXPECT_GT(min_x, 0.0f);
}

TEST_F(DashTest, NewPageSlidesInFromTheRightAndSettles) {
  Frame();
  StartPageTransition();
  std::vector<float> shifts;
  for (int i = 0; i < 20; ++i) Frame([&] { shifts.push_back(GetDashContext().min.x); });
  // 36 units at most, shrinking every frame, and gone after 0.28 s (17 frames at 60 a second).
  EXPECT_GT(shifts[0], 0.0f);
  EXPECT_LE(shifts[0], 36.0f);
  // Equal neighbours are allowed because the frames after the slide has ended all repeat 0.
  for (size_t i = 1; i < shifts.size(); ++i) EXPECT_LE(shifts[i], shifts[i - 1]);
  EXPECT_EQ(shifts[17], 0.0f);
  EXPECT_EQ(shifts.back(), 0.0f);
}

TEST_F(DashTest, ErrorNoticePlaysItsSoundOnceAndHidesAfterFiveSeconds) {
  Frame([&] { ShowToast("The download was interrupted.", true); });
  EXPECT_EQ(SoundsInFrame(ImGui::GetFrameCount()), std::vector<int>{4});
  int foreground_vertices = 0;
  Frame();
  foreground_vertices = ImGui::GetForegroundDrawList()->VtxBuffer.Size;
  EXPECT_GT(foreground_vertices, 0);
  Frames(280);  // 4.7 s more
  EXPECT_GT(ImGui::GetForegroundDrawList()->VtxBuffer.Size, 0);
  // The notice was shown one frame before the counting began, so the check above falls at 281 / 60
  // = 4.68 s and the one below at 301 / 60 = 5.02 s, on either side of the five-second limit.
  Frames(20);
  EXPECT_EQ(ImGui::GetForegroundDrawList()->VtxBuffer.Size, 0);
  // The recorded sounds pile up over the whole test, so a size of 1 shows that some 300 redraws of
  // the notice did not repeat its sound.
  EXPECT_EQ(PlayedSounds().size(), 1u);
  EXPECT_EQ(GetToast().text, "The download was interrupted.");  // the text stays stored
}

TEST_F(DashTest, PlainNoticeIsSilentAndAnEmptyOneIsNotDrawn) {
  Frame([&] { ShowToast("Done.", false); });
  EXPECT_TRUE(PlayedSounds().empty());
  // The empty text replaces "Done.", which would otherwise still be on screen, so an empty
  // foreground list also shows that the earlier notice is gone.
  Frame([&] { ShowToast("", false); });
  Frame();
  EXPECT_EQ(ImGui::GetForegroundDrawList()->VtxBuffer.Size, 0);
}

TEST_F(DashTest, NoticeMovesWithTheSlidingPage) {
  Frame();
  Frame([&] {
    ShowToast("Saved", false);
    StartPageTransition();
  });
  // The window is narrow: the frame measured next comes at 16 / 60 = 0.267 s, after the notice
  // settles but before the slide ends at 0.28 s. One or two more frames here would find the page
  // at rest.
  Frames(15);  // the notice has settled (0.25 s); the page is still sliding
  float left_expected = 0.0f, min_x = 0.0f;
  Frame([&] {
    const DashContext& c = GetDashContext();
    min_x = c.min.x;
    // The notice is centred on the shifted page with 20 units of padding beside the text.
    // MeasureText already returns pixels, so only the padding is multiplied by the scale. At scale
    // 1, a text 100 pixels wide on a 1280 page gives 590 - 20 = 570 plus the shift.
    left_expected = c.min.x + (c.size.x - MeasureText(c.font, 16.0f, "Saved").x) / 2.0f - 20.0f * c.scale;
  });
  EXPECT_GT(min_x, 0.0f);
  const Extent e = VerticesSince(ImGui::GetForegroundDrawList(), 0);
  EXPECT_NEAR(e.min_x, left_expected, 1.0f);
}

TEST_F(DashTest, FadeAndAchievementPopUpStayOnTheUnshiftedViewport) {
  Frame([&] { ShowAchievementToast(Texture{}, "First Lap", 20, false, 0); });
  Frames(50);  // the pill is fully open after 0.7 s and stays so until 5.3 s
  // This is the reference position, taken with the page at rest and the pill at its full width, so
  // that a later difference could come only from the slide.
  const float settled_left = VerticesSince(ImGui::GetForegroundDrawList(), 0).min_x;
  Frame([&] { StartPageTransition(); });
  float min_x = 0.0f;
  ImDrawList* dash_list = nullptr;
  Frame([&] {
    min_x = GetDashContext().min.x;
    dash_list = GetDashContext().draw_list;
  });
  // Without a real shift the comparison below would hold trivially, so the test stops here if the
  // page is not moving.
  ASSERT_GT(min_x, 1.0f);  // the page is sliding
  EXPECT_FLOAT_EQ(VerticesSince(ImGui::GetForegroundDrawList(), 0).min_x, settled_left);
  // The fade, the only thing on the dash's own list here, covers the viewport from its left edge.
  const Extent fade = VerticesSince(dash_list, 0);
  ASSERT_GT(fade.count, 0);
  EXPECT_EQ(fade.min_x, 0.0f);
  EXPECT_EQ(fade.max_x, 1280.0f);
}

TEST_F(DashTest, AchievementTimeline) {
  struct Case {
    float t, medal, pill;
    bool visible;
  };
  // The medal grows from 0 to 0.3 s, overshooting to 1.0877 halfway. The pill opens from 0.3 to
  // 0.7 s, holds until 5.3 s and closes by 5.65 s, then the medal shrinks until 5.9 s. The rows
  // sit on the ends and midpoints of these stretches: 5.475 is halfway through the closing, so the
  // pill is at 0.5. The end itself still counts as visible, while 5.91 does not.
  const Case cases[] = {
      {0.0f, 0.0f, 0.0f, true},     {0.15f, 1.0877f, 0.0f, true}, {0.3f, 1.0f, 0.0f, true},
      {0.5f, 1.0f, 0.5f, true},     {0.7f, 1.0f, 1.0f, true},     {3.0f, 1.0f, 1.0f, true},
      {5.3f, 1.0f, 1.0f, true},     {5.475f, 1.0f, 0.5f, true},   {5.65f, 1.0f, 0.0f, true},
      {5.775f, 0.5f, 0.0f, true},   {5.9f, 0.0f, 0.0f, true},     {5.91f, 0.0f, 0.0f, false},
  };
  for (const Case& c : cases) {
    const AchievementPose p = AchievementPoseAt(c.t);
    EXPECT_NEAR(p.medal, c.medal, 1e-3) << c.t;
    EXPECT_NEAR(p.pill, c.pill, 1e-3) << c.t;
    EXPECT_EQ(p.visible, c.visible) << c.t;
  }
}

TEST_F(DashTest, AchievementPopUpHidesItselfAfterItsTimeline) {
  Frame([&] { ShowAchievementToast(Texture{}, "First Lap", 20, true, 150); });
  ASSERT_EQ(PlayedSounds().size(), 1u);
  EXPECT_EQ(PlayedSounds()[0].id, 7);
  // The volume is a percentage and is limited from above: 150 is heard as 1.0, not 1.5.
  EXPECT_FLOAT_EQ(PlayedSounds()[0].volume, 1.0f);
  Frames(60);
  EXPECT_GT(ImGui::GetForegroundDrawList()->VtxBuffer.Size, 0);
  // Together with the 60 frames before, this makes 6 s, just past the end of the timeline at 5.9
  // s. A negative shown_at then marks that no pop-up is active.
  Frames(300);
  EXPECT_LT(GetAchievementToast().shown_at, 0.0);
  EXPECT_EQ(ImGui::GetForegroundDrawList()->VtxBuffer.Size, 0);
}

TEST_F(DashTest, AchievementChimeVolumeIsClamped) {
  struct Case {
    bool chime;
    int volume;
    int sounds;
    float heard;
  };
  // A volume below zero becomes 0 but the sound is still played, so one entry is recorded. Only
  // turning the chime off leaves the list empty, whatever the volume.
  const Case cases[] = {{true, 40, 1, 0.4f}, {true, -5, 1, 0.0f}, {true, 100, 1, 1.0f}, {false, 80, 0, 0.0f}};
  for (const Case& c : cases) {
    // The list keeps its entries from one case to the next, so it is emptied first. Otherwise the
    // count and entry 0 would belong to an earlier case.
    PlayedSounds().clear();
    Frame([&] { ShowAchievementToast(Texture{}, "x", 0, c.chime, c.volume); });
    ASSERT_EQ(static_cast<int>(PlayedSounds().size()), c.sounds);
    if (c.sounds) {
      EXPECT_FLOAT_EQ(PlayedSounds()[0].volume, c.heard);
    }
  }
}

TEST_F(DashTest, AchievementNameLine) {
  EXPECT_EQ(AchievementNameLine(50, "First Lap"), "50G   First Lap");
  // A score of zero drops the whole prefix, including the spaces after it, instead of showing
  // "0G".
  EXPECT_EQ(AchievementNameLine(0, "First Lap"), "First Lap");
}

TEST_F(DashTest, FocusRingJumpsFirstThenGlides) {
  Frame();
  Frame([&] { DrawFocusRing(ImVec2(100, 100), ImVec2(200, 150), 8.0f); });
  // A reference into the shared slots, not a copy, so the checks further down see the values
  // written by later frames.
  const FocusRingSlot& slot = GetFocusRings().slots[0];
  EXPECT_EQ(slot.min.x, 100.0f);
  EXPECT_EQ(slot.max.y, 150.0f);
  // Next frame: a third of the way (k = min(dt x 20, 1) = 1/3 at 60 frames a second).
  Frame([&] { DrawFocusRing(ImVec2(400, 100), ImVec2(500, 150), 8.0f); });
  // From 100 towards 400 a third of the way is 100 + 300 / 3 = 200. The right edge goes from 200
  // towards 500 in the same manner and reaches 300.
  EXPECT_NEAR(slot.min.x, 200.0f, 1e-3);
  EXPECT_NEAR(slot.max.x, 300.0f, 1e-3);
  // A frame without the ring, then it stands at once where it is drawn.
  Frame();
  Frame([&] { DrawFocusRing(ImVec2(700, 300), ImVec2(800, 350), 8.0f); });
  EXPECT_EQ(slot.min.x, 700.0f);
  EXPECT_EQ(slot.min.y, 300.0f);
  // A long frame reaches the target in one step.
  ImGui::GetIO().DeltaTime = 0.1f;
  // Here dt x 20 = 2, which is capped at 1. Uncapped, the left edge would overshoot from 700 to
  // 700 - 2 x 690 = -680.
  Frame([&] { DrawFocusRing(ImVec2(10, 10), ImVec2(20, 20), 8.0f); });
  EXPECT_EQ(slot.min.x, 10.0f);
}

TEST_F(DashTest, FocusRingJumpsRightAfterAPageChange) {
  Frame([&] { DrawFocusRing(ImVec2(100, 100), ImVec2(200, 150), 0.0f); });
  StartPageTransition();
  Frame([&] { DrawFocusRing(ImVec2(400, 100), ImVec2(500, 150), 0.0f); });
  EXPECT_EQ(GetFocusRings().slots[0].min.x, 400.0f);
  Frames(3, [&] { DrawFocusRing(ImVec2(400, 100), ImVec2(500, 150), 0.0f); });
  Frame([&] { DrawFocusRing(ImVec2(700, 100), ImVec2(800, 150), 0.0f); });
  // The ring glides again, 400 + 300 / 3 = 500, so the jump belongs to the page change and does
  // not last.
  EXPECT_NEAR(GetFocusRings().slots[0].min.x, 500.0f, 1e-3);
}

TEST_F(DashTest, FocusRingSlotsFollowDrawingOrderAndLayer) {
  // n-th ring of a layer: slot (n + 8 x layer) mod 16; nine rings reach into the dialog's slots.
  int frame = 0;
  Frame([&] {
    frame = ImGui::GetFrameCount();
    for (int n = 0; n < 9; ++n) DrawFocusRing(ImVec2(10.0f * n, 0), ImVec2(10.0f * n + 5, 5), 0.0f);
  });
  for (int n = 0; n < 9; ++n) {
    EXPECT_EQ(GetFocusRings().slots[n].last_frame, frame) << n;
    EXPECT_EQ(GetFocusRings().slots[n].min.x, 10.0f * n);
  }
  // Nine rings use slots 0 to 8, so slot 9 must not carry this frame's number.
  EXPECT_NE(GetFocusRings().slots[9].last_frame, frame);

  // The dialog's rings start at slot 8; the screen's counter comes back afterwards.
  Frame([&] {
    frame = ImGui::GetFrameCount();
    DrawFocusRing(ImVec2(1, 1), ImVec2(2, 2), 0.0f);
    // The saved value is the screen's ring counter, 1 at this point. The dialog's first ring then
    // takes slot (0 + 8 x 1) mod 16 = 8, and restoring the counter lets the screen's next ring
    // take slot 1, as if the dialog had not drawn. Without the restore it would still count in the
    // dialog's layer.
    const int saved = BeginFocusRingLayer();
    DrawFocusRing(ImVec2(3, 3), ImVec2(4, 4), 0.0f);
    RestoreFocusRings(saved);
    DrawFocusRing(ImVec2(5, 5), ImVec2(6, 6), 0.0f);
  });
  EXPECT_EQ(GetFocusRings().slots[8].last_frame, frame);
  EXPECT_EQ(GetFocusRings().slots[1].last_frame, frame);
  EXPECT_EQ(GetFocusRings().layer, 0);

  // The seventeenth ring wraps to slot 0.
  Frame([&] {
    for (int n = 0; n < 17; ++n) DrawFocusRing(ImVec2(1000, 0), ImVec2(1001, 1), 0.0f);
  });
  // The counter itself is not wrapped, only the slot worked out from it: the last ring has n = 16,
  // and 16 mod 16 = 0. Earlier frames drew rings too, so exactly 17 also shows that counting
  // restarts each frame.
  EXPECT_EQ(GetFocusRings().counter, 17);
}

TEST_F(DashTest, ClockText) {
  struct Case {
    int hour, minute;
    const char* text;
  };
  // Hours 0 and 12 both read as 12, and the halves of the day change at exactly those hours. The
  // hour has no leading zero, but the minute always has two digits.
  const Case cases[] = {{21, 5, "9:05 PM"},   {10, 30, "10:30 AM"}, {11, 59, "11:59 AM"}, {12, 0, "12:00 PM"},
                        {0, 15, "12:15 AM"},  {1, 0, "1:00 AM"},    {22, 45, "10:45 PM"}, {9, 9, "9:09 AM"}};
  for (const Case& c : cases) {
    std::tm t{};
    // tm_year counts from 1900 and tm_mday from 1, so together with the zeroed month this is a
    // valid date, 1 January 2024. The expected text depends only on the hour and minute.
    t.tm_year = 124;
    t.tm_mday = 1;
    t.tm_hour = c.hour;
    t.tm_min = c.minute;
    EXPECT_EQ(ClockTextOf(t), c.text);
  }
}

TEST_F(DashTest, ProgressBarFillsTrackOrSweeps) {
  struct Case {
    float fraction;
    int fills;            // shapes after the track
    float fill_right;     // fraction of the bar's width the fill reaches (when not sweeping)
  };
  // A fraction above 1 is limited to the full bar: 1.7 ends at 100 + 200 x 1.0 = 300, not at 440.
  const Case cases[] = {{0.0f, 0, 0.0f}, {0.5f, 1, 0.5f}, {1.7f, 1, 1.0f}};
  for (const Case& c : cases) {
    Frame([&] {
      ImDrawList* dl = GetDashContext().draw_list;
      const int start = dl->VtxBuffer.Size;
      // An empty bar draws only its track, so its vertex count tells how many vertices to skip in
      // the second bar. What remains after them is the fill alone.
      DrawProgressBar(ImVec2(100, 100), ImVec2(300, 110), 0.0f, IM_COL32(255, 0, 0, 255));
      const int track = dl->VtxBuffer.Size - start;
      const int before = dl->VtxBuffer.Size;
      DrawProgressBar(ImVec2(100, 100), ImVec2(300, 110), c.fraction, IM_COL32(255, 0, 0, 255));
      const Extent e = VerticesSince(dl, before + track);
      if (c.fills == 0) {
        EXPECT_EQ(e.count, 0);
      } else {
        EXPECT_NEAR(e.max_x, 100.0f + 200.0f * c.fill_right, 1.0f) << c.fraction;  // anti-aliased edge
      }
    });
  }
  // A negative fraction: a block 0.3 of the bar wide, always inside the bar, moving across over time.
  std::vector<float> rights;
  for (int i = 0; i < 60; ++i) {
    Frame([&] {
      ImDrawList* dl = GetDashContext().draw_list;
      const int start = dl->VtxBuffer.Size;
      DrawProgressBar(ImVec2(100, 100), ImVec2(300, 110), 0.0f, IM_COL32(255, 0, 0, 255));
      const int track = dl->VtxBuffer.Size - start;
      const int before = dl->VtxBuffer.Size;
      DrawProgressBar(ImVec2(100, 100), ImVec2(300, 110), -1.0f, IM_COL32(255, 0, 0, 255));
      const Extent e = VerticesSince(dl, before + track);
      // In some frames the block may have no visible part, and such a frame adds nothing to
      // compare. The return leaves only the lambda, so the loop goes on.
      if (e.count == 0) return;
      EXPECT_GE(e.min_x, 100.0f - 1.0f);
      EXPECT_LE(e.max_x, 300.0f + 1.0f);
      // The block is at most 0.3 x 200 = 60 pixels wide, and the margin leaves room for the soft
      // edge on both sides.
      EXPECT_LE(e.max_x - e.min_x, 60.0f + 1.5f);
      rights.push_back(e.max_x);
    });
  }
  ASSERT_GE(rights.size(), 2u);
  // Only the first and last positions are compared, so this relies on the sweep not starting over
  // in a way that leaves the last one further left within these 60 frames.
  EXPECT_LT(rights.front(), rights.back());
}

TEST_F(DashTest, ImageCoverCropsToTheAlignedPart) {
  struct Case {
    int tw, th;
    // Places the kept part within the spare width: with half the width to spare, 0.5 starts it at
    // 0.5 x 0.5 = 0.25. It has no effect on height, as the tall picture stays vertically centred
    // even with 0.
    float alignment;
    float u0, u1, v0, v1;
  };
  // A 2:1 picture in a square keeps half its width; a 1:2 picture keeps the middle half of its height.
  const Case cases[] = {{200, 100, 0.0f, 0.0f, 0.5f, 0.0f, 1.0f},
                        {200, 100, 1.0f, 0.5f, 1.0f, 0.0f, 1.0f},
                        {200, 100, 0.5f, 0.25f, 0.75f, 0.0f, 1.0f},
                        {100, 200, 0.0f, 0.0f, 1.0f, 0.25f, 0.75f}};
  for (const Case& c : cases) {
    Frame([&] {
      ImDrawList* dl = GetDashContext().draw_list;
      const int before = dl->VtxBuffer.Size;
      DrawImageCover(Texture{7, c.tw, c.th}, ImVec2(0, 0), ImVec2(100, 100), 1.0f, c.alignment, 0.0f);
      // An image without rounding is a single quad of four vertices. More would mean extra shapes,
      // whose texture coordinates would spoil the range gathered below.
      ASSERT_EQ(dl->VtxBuffer.Size - before, 4);
      float u0 = 1, u1 = 0, v0 = 1, v1 = 0;
      for (int i = before; i < dl->VtxBuffer.Size; ++i) {
        u0 = std::min(u0, dl->VtxBuffer[i].uv.x);
        u1 = std::max(u1, dl->VtxBuffer[i].uv.x);
        v0 = std::min(v0, dl->VtxBuffer[i].uv.y);
        v1 = std::max(v1, dl->VtxBuffer[i].uv.y);
      }
      EXPECT_FLOAT_EQ(u0, c.u0);
      EXPECT_FLOAT_EQ(u1, c.u1);
      EXPECT_FLOAT_EQ(v0, c.v0);
      EXPECT_FLOAT_EQ(v1, c.v1);
    });
  }
}

TEST_F(DashTest, SettingsBackdropCropsAWidePictureToTheScreen) {
  struct Case {
    int tw, th;
    // For the 4:1 picture the kept width is (16 / 9) / 4 = 0.444, so the range runs from 0.278 to
    // 0.722.
    float u0, u1;
    int shapes;  // fill, picture, shade
  };
  // On a 16:9 screen a 4:1 picture keeps its middle 16:36; a narrower one is stretched whole; none: no picture.
  const Case cases[] = {{400, 100, (1.0f - 16.0f / 9.0f / 4.0f) / 2.0f, 1.0f - (1.0f - 16.0f / 9.0f / 4.0f) / 2.0f, 3},
                        {100, 100, 0.0f, 1.0f, 3},
                        {0, 0, 0.0f, 0.0f, 2}};
  for (const Case& c : cases) {
    Frame([&] {
      ImDrawList* dl = GetDashContext().draw_list;
      const int before = dl->VtxBuffer.Size;
      // A width of zero also gives texture id 0, which stands for no picture. The backdrop must
      // then still draw its fill and shade, two quads or eight vertices.
      DrawSettingsBackdrop(Texture{c.tw ? 5u : 0u, c.tw, c.th});
      const int vertices = dl->VtxBuffer.Size - before;
      if (c.shapes == 2) {
        EXPECT_EQ(vertices, 8);
        return;
      }
      ASSERT_EQ(vertices, 12);
      float u0 = 1, u1 = 0;
      // The picture is the second quad, after the fill's four vertices. The shade's vertices
      // follow it and must stay out of the range.
      for (int i = before + 4; i < before + 8; ++i) {
        u0 = std::min(u0, dl->VtxBuffer[i].uv.x);
        u1 = std::max(u1, dl->VtxBuffer[i].uv.x);
      }
      EXPECT_NEAR(u0, c.u0, 1e-5);
      EXPECT_NEAR(u1, c.u1, 1e-5);
      // ImGui multiplies a picture by its vertex colour, so this grey darkens it to a little over
      // a third of its brightness.
      EXPECT_EQ(dl->VtxBuffer[before + 4].col, IM_COL32(95, 95, 100, 255));
    });
  }
}

TEST_F(DashTest, ImagesWithoutTextureOrAlphaDrawNothingAndNearAspectCrops) {
  Frame([&] {
    ImDrawList* dl = GetDashContext().draw_list;
    const int before = dl->VtxBuffer.Size;
    DrawImageCover(Texture{0, 100, 100}, ImVec2(0, 0), ImVec2(100, 100), 1.0f, 0.5f, 0.0f);
    DrawImageCover(Texture{3, 100, 100}, ImVec2(0, 0), ImVec2(100, 100), 0.0f, 0.5f, 0.0f);
    DrawImageFit(Texture{0, 100, 100}, ImVec2(0, 0), ImVec2(100, 100), 0.0f);
    EXPECT_EQ(dl->VtxBuffer.Size, before);
    // 110 x 100 in a square is within 15 %: one cropped picture only.
    DrawImageFit(Texture{3, 110, 100}, ImVec2(0, 0), ImVec2(100, 100), 0.0f);
    EXPECT_EQ(dl->VtxBuffer.Size - before, 4);
    // 2:1 is not: cover, dim and the whole picture, 50 high, centred.
    const int fit = dl->VtxBuffer.Size;
    DrawImageFit(Texture{3, 200, 100}, ImVec2(0, 0), ImVec2(100, 100), 0.0f);
    EXPECT_EQ(dl->VtxBuffer.Size - fit, 12);
    // The whole picture is drawn last, over the cover and the dim layer, so it owns the final four
    // vertices. At 100 wide it is 50 high, leaving (100 - 50) / 2 = 25 above and below.
    const Extent whole = VerticesSince(dl, dl->VtxBuffer.Size - 4);
    EXPECT_FLOAT_EQ(whole.min_y, 25.0f);
    EXPECT_FLOAT_EQ(whole.max_y, 75.0f);
    EXPECT_FLOAT_EQ(whole.min_x, 0.0f);
    EXPECT_FLOAT_EQ(whole.max_x, 100.0f);
  });
}

TEST_F(DashTest, HitTestsAreOffWhileTheDialogIsOpen) {
  MouseTo(50, 50);
  Frame();
  MouseTo(60, 60);
  bool hovered = false, moved = false;
  Frame([&] {
    hovered = IsHovered(ImVec2(0, 0), ImVec2(100, 100));
    moved = MouseMoved();
  });
  EXPECT_TRUE(hovered);
  EXPECT_TRUE(moved);

  Click(60, 60);
  bool clicked = false;
  Frame([&] { clicked = IsClicked(ImVec2(0, 0), ImVec2(100, 100)); });
  EXPECT_TRUE(clicked);
  // The lambda made no sound call of its own, so sound 1 comes from IsClicked reporting the click.
  EXPECT_EQ(SoundsInFrame(ImGui::GetFrameCount()), std::vector<int>{1});

  ShowConfirm("Q", "", "OK", nullptr);
  // The pointer moves and clicks again, so the three false results come from the open dialog and
  // not from a lack of input.
  MouseTo(70, 70);
  Click(70, 70);
  Frame([&] {
    hovered = IsHovered(ImVec2(0, 0), ImVec2(100, 100));
    moved = MouseMoved();
    clicked = IsClicked(ImVec2(0, 0), ImVec2(100, 100));
  });
  EXPECT_FALSE(hovered);
  EXPECT_FALSE(moved);
  EXPECT_FALSE(clicked);
}

TEST_F(DashTest, HoverIsClippedToTheCurrentClip) {
  MouseTo(50, 50);
  bool inside = true, clipped = true;
  Frame([&] {
    ImDrawList* dl = GetDashContext().draw_list;
    inside = IsHovered(ImVec2(0, 0), ImVec2(100, 100));
    // The pointer at (50, 50) is inside the tested rectangle but outside this 40 x 40 clip, so the
    // same call must now answer differently. The clip has to be popped before the frame ends.
    dl->PushClipRect(ImVec2(0, 0), ImVec2(40, 40), true);
    clipped = IsHovered(ImVec2(0, 0), ImVec2(100, 100));
    dl->PopClipRect();
  });
  EXPECT_TRUE(inside);
  EXPECT_FALSE(clipped);
}

TEST_F(DashTest, OneSoundIdSoundsOncePerFrame) {
  Frame([&] {
    PlayDashSound(1);
    PlayDashSound(1);
    PlayDashSound(0);
  });
  // Repeats of an id are dropped, but order is kept, and 0 is an ordinary id rather than "no
  // sound". The next frame may play sound 1 again.
  EXPECT_EQ(SoundsInFrame(ImGui::GetFrameCount()), (std::vector<int>{1, 0}));
  Frame([&] { PlayDashSound(1); });
  EXPECT_EQ(SoundsInFrame(ImGui::GetFrameCount()), std::vector<int>{1});
}

TEST_F(DashTest, FontsFallBackOneToAnother) {
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  ImFont* r = atlas->Fonts[0];
  // Both calls add the same built-in typeface but return separate objects, so comparing pointers
  // still tells which role was chosen.
  ImFont* sb = atlas->AddFontDefault();
  ImFont* b = atlas->AddFontDefault();
  // The atlas must be rebuilt after fonts are added and before the next frame uses it.
  atlas->Build();
  struct Case {
    hub::UiFonts fonts;
    ImFont* font;
    ImFont* semibold;
    ImFont* bold;
  };
  const Case cases[] = {
      {{r, sb, b, 18}, r, sb, b},
      {{r, nullptr, b, 18}, r, r, b},
      {{r, sb, nullptr, 18}, r, sb, sb},
      {{r, nullptr, nullptr, 18}, r, r, r},
  };
  for (const Case& c : cases) {
    // BeginDash reads this member, so it has to be set before the frame starts. A missing bold
    // takes the semibold, and a missing semibold takes the regular font, so with both missing all
    // three are the same.
    fonts_ = c.fonts;
    DashContext seen;
    Frame([&] { seen = GetDashContext(); });
    EXPECT_EQ(seen.font, c.font);
    EXPECT_EQ(seen.font_semibold, c.semibold);
    EXPECT_EQ(seen.font_bold, c.bold);
  }
  fonts_ = hub::UiFonts{};
  ImFont* current = nullptr;
  ImFont* font = nullptr;
  Frame([&] {
    current = ImGui::GetFont();
    font = GetDashContext().font;
  });
  EXPECT_EQ(font, current);
}

TEST_F(DashTest, ButtonIsAsWideAsItsLabel) {
  Rect r{};
  float label = 0.0f, width = 0.0f, width_play = 0.0f;
  // This size gives a scale of 1.5, which keeps units and pixels apart. ButtonWidth answers in
  // units while DrawButton returns a rectangle in pixels, so the height of 48 units comes back as
  // 72. At scale 1 a mix-up would go unnoticed.
  ImGui::GetIO().DisplaySize = ImVec2(1920, 1080);
  Frame([&] {
    label = MeasureText(GetDashContext().font_semibold, 16.0f, "Play").x / GetDashContext().scale;
    width = ButtonWidth("Play", false);
    width_play = ButtonWidth("Play", true);
    r = DrawButton(ImVec2(100, 200), "Play", true, false, true, 48.0f);
  });
  EXPECT_FLOAT_EQ(width, label + 52.0f);
  EXPECT_FLOAT_EQ(width_play, label + 74.0f);
  EXPECT_FLOAT_EQ(r.max.x - r.min.x, width_play * 1.5f);
  EXPECT_FLOAT_EQ(r.max.y - r.min.y, 72.0f);
}

TEST_F(DashTest, HeaderGearClickReportsOnce) {
  ImVec2 centre;
  Frame([&] {
    const DashContext& c = GetDashContext();
    // The gear is 22 units wide and ends 48 units from the right edge, so its centre lies 59 units
    // in. At scale 1 on a 1280 page that is x = 1221, y = 33.
    centre = ImVec2(c.max.x - 48.0f * c.scale - 11.0f * c.scale, c.min.y + 33.0f * c.scale);
  });
  MouseTo(centre.x, centre.y);
  Frame();
  Click(centre.x, centre.y);
  bool clicked = false;
  Frame([&] { clicked = DrawHeader({"Home", "Settings"}, true); });
  EXPECT_TRUE(clicked);
  Frame([&] { clicked = DrawHeader({"Home", "Settings"}, true); });
  EXPECT_FALSE(clicked);
  // A fresh click on the same spot, so the false result below is due to the header's arguments and
  // not to a missing click.
  Click(centre.x, centre.y);
  Frame([&] { clicked = DrawHeader({"Home"}, false); });
  EXPECT_FALSE(clicked);
}

}  // namespace
}  // namespace qst::hub::dash
