// The dash frame drawn for real: an OpenGL 3.3 window on the test display, the interface fonts, the header with
// its clock and gear, a button and the hint bar; then the window grows and the fonts are rebaked for its scale.
// Small text in the smallest window keeps the typeface's own letter spacing. Each frame is also written as a BMP
// into the build folder, to be looked at.

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <dlfcn.h>
#include <glob.h>

#include <stb_truetype.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/gl_functions.h"
#include "app/screenshot.h"
#include "support/temp_dir.h"
#include "core/ui_fonts.h"
#include "ui/dash.h"
#include "ui/input_snapshot.h"
#include "ui/nav.h"

namespace qst::hub::dash {
namespace {

void Silent(int, float) {}

// Mesa's software driver is unloaded when the display closes; what it leaves behind could then no longer be
// named by the leak suppressions. Loading it once more, never to be unloaded, keeps it mapped to the end.
void PinGlDriver() {
  glob_t found{};
  if (glob("/usr/lib/*/dri/swrast_dri.so", 0, nullptr, &found) == 0 && found.gl_pathc > 0)
    dlopen(found.gl_pathv[0], RTLD_NOW | RTLD_NODELETE);
  globfree(&found);
}

class DashFrameWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs the test display (xvfb-run)";
    PinGlDriver();
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    window_ = SDL_CreateWindow("dash", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1440, 860,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    gl_ = SDL_GL_CreateContext(window_);
    ASSERT_NE(gl_, nullptr) << SDL_GetError();
    SDL_GL_MakeCurrent(window_, gl_);
    ASSERT_TRUE(LoadGlFunctions());
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    ImGui_ImplSDL2_InitForOpenGL(window_, gl_);
    ImGui_ImplOpenGL3_Init("#version 330 core");
    fonts_ = LoadUiFonts(18.0f);
    ResetDashState();
    SetDashSoundPlayer(Silent);
  }

  void TearDown() override {
    if (!gl_) {
      if (SDL_WasInit(0)) SDL_Quit();
      return;
    }
    SetDashSoundPlayer(nullptr);
    ResetDashState();
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ForgetUiFonts();
    ImGui::DestroyContext();
    ShutdownInput();
    SDL_GL_DeleteContext(gl_);
    ResetGlFunctions();
    SDL_DestroyWindow(window_);
    SDL_Quit();
  }

  // One frame of the dash with `content` drawn on it (the dash frame's own parts by default); returns the pixels
  // read back (RGBA, bottom row first) and whether fonts were rebaked.
  std::vector<unsigned char> Frame(int* w, int* h, bool* rebaked, const std::function<void()>& content = {}) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      ImGui_ImplSDL2_ProcessEvent(&e);
      ProcessInputEvent(e);
    }
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    const bool baked = RefreshUiFonts();
    if (rebaked) *rebaked = *rebaked || baked;
    BeginInputFrame(ImGui::GetIO().DeltaTime);
    ImGui::NewFrame();
    BeginDash(fonts_);
    if (content) {
      content();
    } else {
      DrawDashFrameParts();
    }
    DrawOverlays();
    ImGui::Render();
    SDL_GL_GetDrawableSize(window_, w, h);
    const GlFunctions& gl = Gl();
    gl.Viewport(0, 0, *w, *h);
    gl.ClearColor(0, 0, 0, 1);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    std::vector<unsigned char> pixels(static_cast<size_t>(*w) * *h * 4);
    if (gl.ReadBuffer) gl.ReadBuffer(GL_BACK);
    gl.ReadPixels(0, 0, *w, *h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    SDL_GL_SwapWindow(window_);
    return pixels;
  }

  static void DrawDashFrameParts() {
    const DashContext& c = GetDashContext();
    const float s = c.scale;
    DrawSettingsBackdrop(Texture{});
    DrawHeader({"Tobble Skidorama", "Settings"}, true);
    DrawText(c.font_bold, 54.0f, ImVec2(c.min.x + 48 * s, c.min.y + 88 * s), IM_COL32_WHITE, "Tobble Skidorama");
    DrawText(c.font, 16.0f, ImVec2(c.min.x + 48 * s, c.min.y + 170 * s), IM_COL32(255, 255, 255, 200),
             "Racing on every surface \xE2\x80\x94 \xC5\x81\xC3\xB3" "d\xC5\xBA, Z\xC3\xBC" "rich, Praha.", 520.0f);
    DrawButton(ImVec2(c.min.x + 48 * s, c.min.y + 220 * s), "Play", true, true, true, 48.0f);
    DrawButton(ImVec2(c.min.x + 200 * s, c.min.y + 220 * s), "Settings", false, false, false, 48.0f);
    DrawProgressBar(ImVec2(c.min.x + 48 * s, c.min.y + 300 * s), ImVec2(c.min.x + 448 * s, c.min.y + 308 * s), 0.6f,
                    IM_COL32(93, 194, 30, 255));
    DrawHintBar({{NavA, "Select"}, {NavX, "Default"}, {NavB, "Back"}, {NavLB, ""}, {NavRB, "Section"}});
  }

  // The brightest pixel in a rectangle given from the top-left (pixels).
  static int Brightest(const std::vector<unsigned char>& px, int w, int h, int x0, int y0, int x1, int y1) {
    int best = 0;
    for (int y = y0; y < y1 && y < h; ++y)
      for (int x = x0; x < x1 && x < w; ++x) {
        const unsigned char* p = &px[(static_cast<size_t>(h - 1 - y) * w + x) * 4];
        best = std::max(best, std::min({int(p[0]), int(p[1]), int(p[2])}));
      }
    return best;
  }

  // The ink-weighted mean x (pixels) of a rectangle given from the top-left: where a line of text stands.
  static double InkCentre(const std::vector<unsigned char>& px, int w, int h, int x0, int y0, int x1, int y1) {
    double sum = 0.0, moment = 0.0;
    for (int y = y0; y < y1 && y < h; ++y)
      for (int x = x0; x < x1 && x < w; ++x) {
        const double ink = px[(static_cast<size_t>(h - 1 - y) * w + x) * 4];
        sum += ink;
        moment += ink * (x + 0.5);
      }
    return sum > 0.0 ? moment / sum : -1.0;
  }

  // The header text is drawn at exactly the size its font was baked at.
  static bool HeaderIsBakedAtItsSize(const UiFonts& fonts, float scale) {
    float draw = 0.0f;
    ImFont* f = PickUiFont(fonts.regular, 16.0f * scale, &draw);
    return f->FontSize == draw && std::abs(draw - 16.0f * scale) < 0.01f;
  }

  SDL_Window* window_ = nullptr;
  SDL_GLContext gl_ = nullptr;
  UiFonts fonts_;
};

TEST_F(DashFrameWindowTest, HeaderClockAndHintBarAreSharpAtTwoWindowSizes) {
  int w = 0, h = 0;
  std::vector<unsigned char> px;
  for (int i = 0; i < 3; ++i) px = Frame(&w, &h, nullptr);
  ASSERT_EQ(w, 1440);
  ASSERT_EQ(h, 860);
  EXPECT_TRUE(WriteBmpScreenshot(std::string(QST_BINARY_DIR) + "/dash-frame-1440x860.bmp", w, h, px));
  float s = 1.125f;
  EXPECT_FLOAT_EQ(UiFontsScale(), s);
  EXPECT_TRUE(HeaderIsBakedAtItsSize(fonts_, s));
  // White text in the breadcrumb, the clock and the hint bar, on the dark backdrop.
  EXPECT_GE(Brightest(px, w, h, int(48 * s), int(22 * s), int(300 * s), int(44 * s)), 240);
  EXPECT_GE(Brightest(px, w, h, w - int(250 * s), int(22 * s), w - int(92 * s), int(44 * s)), 200);
  EXPECT_GE(Brightest(px, w, h, w - int(500 * s), h - int(40 * s), w - int(48 * s), h - int(10 * s)), 200);
  EXPECT_LE(Brightest(px, w, h, int(600 * s), int(400 * s), int(700 * s), int(450 * s)), 40);

  // A larger window: the scale changes, the fonts are rebaked for it and the renderer gets the new atlas.
  SDL_SetWindowSize(window_, 1920, 1080);
  bool rebaked = false;
  for (int i = 0; i < 4; ++i) px = Frame(&w, &h, &rebaked);
  ASSERT_EQ(w, 1920);
  ASSERT_EQ(h, 1080);
  EXPECT_TRUE(rebaked);
  EXPECT_TRUE(WriteBmpScreenshot(std::string(QST_BINARY_DIR) + "/dash-frame-1920x1080.bmp", w, h, px));
  s = 1.5f;
  EXPECT_FLOAT_EQ(UiFontsScale(), s);
  EXPECT_TRUE(HeaderIsBakedAtItsSize(fonts_, s));
  EXPECT_NE(ImGui::GetIO().Fonts->TexID, nullptr);
  EXPECT_GE(Brightest(px, w, h, int(48 * s), int(22 * s), int(300 * s), int(44 * s)), 240);
  EXPECT_GE(Brightest(px, w, h, w - int(500 * s), h - int(40 * s), w - int(48 * s), h - int(10 * s)), 200);
}

TEST_F(DashFrameWindowTest, SmallTextKeepsTheTypefacesLetterSpacingInSmallWindows) {
  // The typeface's own advances, from its file.
  const std::string ttf = test::ReadFile("/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf");
  ASSERT_FALSE(ttf.empty());
  const auto* ttf_bytes = reinterpret_cast<const unsigned char*>(ttf.data());
  stbtt_fontinfo info;
  ASSERT_TRUE(stbtt_InitFont(&info, ttf_bytes, stbtt_GetFontOffsetForIndex(ttf_bytes, 0)));

  // Two runs of one letter from the same left edge: the distance between their ink centres is half their
  // difference in letters times the letter's advance. A letter placed on whole pixels instead drifts from it.
  // One column of lines per letter, two lines per size.
  constexpr int kShort = 4, kLong = 24;       // letters in a run
  constexpr int kColumn = 250, kLine = 36;    // pixels
  // Whole-pixel glyphs are off by up to half a pixel a letter (0.3 for most letters and sizes here).
  constexpr double kTolerance = 0.08;
  const char letters[] = {'n', 'l', 'o', 'e'};
  const float sizes[] = {9, 10, 11, 12, 13, 14, 15, 16};
  struct Window {
    int width, height;
    float scale;
  };
  for (Window window : {Window{1024, 640, 0.8f}, Window{1280, 720, 1.0f}}) {
    SDL_SetWindowSize(window_, window.width, window.height);
    int w = 0, h = 0;
    std::vector<unsigned char> px;
    const auto draw = [&] {
      const DashContext& c = GetDashContext();
      for (int column = 0; column < 4; ++column) {
        int line = 0;
        for (float size : sizes) {
          for (int n : {kShort, kLong}) {
            const std::string run(static_cast<size_t>(n), letters[column]);
            const ImVec2 at(c.min.x + 4.0f + kColumn * column, c.min.y + 4.0f + kLine * line++);
            DrawText(c.font, size, at, IM_COL32_WHITE, run.c_str());
          }
        }
      }
    };
    for (int i = 0; i < 4; ++i) px = Frame(&w, &h, nullptr, draw);
    ASSERT_EQ(w, window.width);
    ASSERT_FLOAT_EQ(UiFontsScale(), window.scale);
    EXPECT_TRUE(WriteBmpScreenshot(std::string(QST_BINARY_DIR) + "/text-spacing-" + std::to_string(w) + "x" +
                                       std::to_string(h) + ".bmp",
                                   w, h, px));
    const int left = static_cast<int>(GetDashContext().min.x);
    const int top = static_cast<int>(GetDashContext().min.y) + 4;
    for (int column = 0; column < 4; ++column) {
      int advance = 0, bearing = 0;
      stbtt_GetCodepointHMetrics(&info, letters[column], &advance, &bearing);
      const int x0 = left + kColumn * column, x1 = x0 + kColumn;
      int line = 0;
      for (float size : sizes) {
        float pixel_size = 0.0f;
        const ImFont* font = PickUiFont(fonts_.regular, size * window.scale, &pixel_size);
        const double expected = advance * stbtt_ScaleForPixelHeight(&info, font->FontSize);
        const double short_centre = InkCentre(px, w, h, x0, top + kLine * line, x1, top + kLine * (line + 1));
        const double long_centre = InkCentre(px, w, h, x0, top + kLine * (line + 1), x1, top + kLine * (line + 2));
        line += 2;
        const double measured = (long_centre - short_centre) / ((kLong - kShort) / 2.0);
        EXPECT_NEAR(measured, expected, kTolerance) << "'" << letters[column] << "' at " << size << " units, "
                                              << font->FontSize << " px, in " << w << "x" << h;
      }
    }
  }
}

}  // namespace
}  // namespace qst::hub::dash
