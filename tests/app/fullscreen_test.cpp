/*
 * Checks the arithmetic for the windowed size and its minimum, the recognition of the F11 key, and
 * the switch between windowed and borderless form. The size and key tests only fill in SDL structs
 * and need no display. The last test creates a hidden window and therefore starts SDL's video part
 * itself and shuts it down again.
 */
#include "app/fullscreen.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

namespace qst::hub {
namespace {

// Each side is 90 percent of the usable area, cut to a whole number and then capped at 1440 by
// 860. For 1920x1040 that is 1728 and 936, both capped; for 1024 it is 921.6, which becomes 921.
TEST(FullscreenTest, WindowedSizeIsNinetyPercentCapped) {
  struct Case {
    int usable_w, usable_h;
    int width, height;
  };
  const Case cases[] = {
      {1600, 900, 1440, 810},  // the fallback area
      {1920, 1040, 1440, 860},
      {1280, 720, 1152, 648},
      {1024, 600, 921, 540},   // truncated, not rounded
      {3840, 2160, 1440, 860},
      {0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.usable_w) + "x" + std::to_string(c.usable_h));
    // Starting at -1 shows that both results are written, even in the row where they are 0.
    int width = -1;
    int height = -1;
    // The area does not start at the origin, so a size that wrongly took in its position would
    // show.
    WindowedSize(SDL_Rect{10, 20, c.usable_w, c.usable_h}, &width, &height);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
  }
}

// Each side is limited on its own: a 1440x600 window gets 1024 from the general minimum and 600
// from itself.
TEST(FullscreenTest, MinimumSizeIsTheWindowsOwnWhereThatIsSmaller) {
  struct Case {
    int width, height;
    int min_width, min_height;
  };
  const Case cases[] = {
      {1440, 860, 1024, 640},
      {1152, 648, 1024, 640},
      {921, 540, 921, 540},
      {1440, 600, 1024, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    int min_width = -1;
    int min_height = -1;
    MinimumWindowSize(c.width, c.height, &min_width, &min_height);
    EXPECT_EQ(min_width, c.min_width);
    EXPECT_EQ(min_height, c.min_height);
  }
}

// SDL keeps sending key-down events with repeat set while a key is held. If those counted, holding
// F11 would flip the window back and forth.
TEST(FullscreenTest, OnlyTheFirstPressOfF11Switches) {
  struct Case {
    const char* name;
    Uint32 type;
    SDL_Keycode key;
    Uint8 repeat;
    bool toggles;
  };
  const Case cases[] = {
      {"F11 goes down", SDL_KEYDOWN, SDLK_F11, 0, true},
      {"F11 held: a repeat", SDL_KEYDOWN, SDLK_F11, 1, false},
      {"F11 released", SDL_KEYUP, SDLK_F11, 0, false},
      {"another key", SDL_KEYDOWN, SDLK_F10, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SDL_Event event{};
    event.type = c.type;
    event.key.keysym.sym = c.key;
    event.key.repeat = c.repeat;
    EXPECT_EQ(IsFullscreenToggle(event), c.toggles);
  }
}

// A display index that does not exist still gives a usable area, the 1600x900 from which
// WindowedSize makes 1440x810.
TEST(FullscreenTest, UnknownDisplayGivesTheFallbackArea) {
  const SDL_Rect bounds = UsableDisplayBounds(99);
  EXPECT_EQ(bounds.x, 0);
  EXPECT_EQ(bounds.y, 0);
  EXPECT_EQ(bounds.w, 1600);
  EXPECT_EQ(bounds.h, 900);
}

// A real window on the test display: the switch turns the border off and on again.
TEST(FullscreenTest, SwitchTogglesTheBorderlessForm) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("fullscreen test", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640,
                                        400, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  EXPECT_FALSE(IsFullscreen(window));
  SetFullscreen(window, true);
  EXPECT_TRUE(IsFullscreen(window));
  // The borderless form also gives up the resizable flag, so leaving it has to bring that flag
  // back, as checked below.
  EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_RESIZABLE, 0u);
  SetFullscreen(window, !IsFullscreen(window));
  EXPECT_FALSE(IsFullscreen(window));
  EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_RESIZABLE, 0u);
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
}  // namespace qst::hub
