#include "core/ui_fonts.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <fstream>
#include <string>

#include "core/ui_fonts_atlas.h"
#include "support/temp_dir.h"

namespace qst::hub {
namespace {

constexpr const char* kSystemFonts = "/usr/share/fonts/truetype/open-sans/";
constexpr const char* kRegular = "OpenSans-Regular.ttf";
constexpr const char* kSemibold = "OpenSans-Semibold.ttf";
constexpr const char* kBold = "OpenSans-Bold.ttf";

class UiFontsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context_ = ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::GetIO().DisplaySize = ImVec2(1280, 720);
  }
  void TearDown() override {
    ForgetUiFonts();
    ImGui::DestroyContext(context_);
  }

  static bool BuiltIn(ImFont* font) { return std::string(font->ConfigData->Name).rfind("built-in", 0) == 0; }

  ImGuiContext* context_ = nullptr;
};

TEST_F(UiFontsTest, LoadsThreeFacesAtTheScreensSizes) {
  const UiFonts fonts = LoadUiFonts(18.0f);
  ASSERT_NE(fonts.regular, nullptr);
  ASSERT_NE(fonts.semibold, nullptr);
  ASSERT_NE(fonts.bold, nullptr);
  EXPECT_NE(fonts.regular, fonts.semibold);
  EXPECT_NE(fonts.semibold, fonts.bold);
  EXPECT_EQ(fonts.size, 18.0f);
  EXPECT_EQ(ImGui::GetIO().FontDefault, fonts.regular);
  EXPECT_FALSE(BuiltIn(fonts.regular));
  EXPECT_FLOAT_EQ(fonts.regular->FontSize, 18.0f);  // scale 1 at 1280 x 720
  EXPECT_TRUE(ImGui::GetIO().Fonts->IsBuilt());
  int sizes = 0;
  UiFontLayoutSizes(&sizes);
  EXPECT_EQ(ImGui::GetIO().Fonts->Fonts.Size, 3 * sizes);
}

TEST_F(UiFontsTest, GlyphRangesReachLatinExtendedAndPunctuation) {
  const UiFonts fonts = LoadUiFonts(18.0f);
  for (ImWchar c : {ImWchar(0x00E9), ImWchar(0x0141), ImWchar(0x0151), ImWchar(0x2014), ImWchar(0x2019),
                    ImWchar(0x2026)})
    EXPECT_NE(fonts.regular->FindGlyphNoFallback(c), nullptr) << std::hex << c;
}

TEST_F(UiFontsTest, NearestBakedSizeIsPicked) {
  ImGui::GetIO().DisplaySize = ImVec2(1920, 1080);  // scale 1.5
  const UiFonts fonts = LoadUiFonts(18.0f);
  struct Case {
    ImFont* face;
    float wanted;
    float baked;
    float draw;
  };
  const Case cases[] = {
      {fonts.regular, 16 * 1.5f, 24.0f, 24.0f},   // exact
      {fonts.regular, 23.8f, 24.0f, 24.0f},       // within half a pixel: drawn at the baked size
      {fonts.bold, 54 * 1.5f, 81.0f, 81.0f},
      {fonts.bold, 100.0f, 81.0f, 100.0f},        // beyond the largest: scaled
      {fonts.semibold, 12.1f * 1.5f, 18.0f, 18.0f},  // the glyph letters' 0.55 x 22: the 12 bake
  };
  for (const Case& c : cases) {
    float draw = 0.0f;
    ImFont* f = PickUiFont(c.face, c.wanted, &draw);
    EXPECT_FLOAT_EQ(f->FontSize, c.baked) << c.wanted;
    EXPECT_FLOAT_EQ(draw, c.draw) << c.wanted;
  }
  // The same face: a bold request never gets a regular font.
  float draw = 0.0f;
  ImFont* bold16 = PickUiFont(fonts.bold, 24.0f, &draw);
  ImFont* regular16 = PickUiFont(fonts.regular, 24.0f, &draw);
  EXPECT_NE(bold16, regular16);
  // No font of ours: handed back as it is, at the size asked for.
  EXPECT_EQ(PickUiFont(nullptr, 20.0f, &draw), nullptr);
  EXPECT_EQ(draw, 20.0f);
}

TEST_F(UiFontsTest, ASizeGetsItsGlyphsWhenItIsFirstPicked) {
  const UiFonts fonts = LoadUiFonts(18.0f);
  // The handles are drawn at once; every other size waits until a screen asks for it.
  for (ImFont* handle : {fonts.regular, fonts.semibold, fonts.bold}) {
    EXPECT_TRUE(HasGlyphs(handle));
    EXPECT_NE(handle->FindGlyphNoFallback('W'), nullptr);
  }
  float draw = 0.0f;
  ImFont* title = PickUiFont(fonts.bold, 54.0f, &draw);
  ASSERT_NE(title, fonts.bold);
  EXPECT_TRUE(HasGlyphs(title));
  EXPECT_NE(title->FindGlyphNoFallback(0x2014), nullptr);
  EXPECT_GT(title->CalcTextSizeA(draw, 1e9f, 0.0f, "Tobble").x, 0.0f);
  int set_up = 0;
  for (ImFont* font : ImGui::GetIO().Fonts->Fonts) set_up += HasGlyphs(font) ? 1 : 0;
  EXPECT_EQ(set_up, 4);
  for (ImFont* font : ImGui::GetIO().Fonts->Fonts) {
    if (!HasGlyphs(font)) {
      EXPECT_EQ(font->Glyphs.Size, 0);
    }
  }

  // A rebake for another scale draws the handles again, and the other sizes again on demand.
  ImGui::GetIO().DisplaySize = ImVec2(1920, 1080);
  RefreshUiFonts();
  ASSERT_TRUE(RefreshUiFonts());
  EXPECT_TRUE(HasGlyphs(fonts.regular));
  EXPECT_FALSE(HasGlyphs(title));
  EXPECT_EQ(PickUiFont(fonts.bold, 54.0f * 1.5f, &draw), title);
  EXPECT_TRUE(HasGlyphs(title));
  EXPECT_FLOAT_EQ(title->FontSize, 81.0f);
}

TEST_F(UiFontsTest, ScaleChangeRebakesOnceItHoldsAndKeepsTheHandles) {
  const UiFonts fonts = LoadUiFonts(18.0f);
  EXPECT_FALSE(RefreshUiFonts());  // nothing changed
  ImGui::GetIO().DisplaySize = ImVec2(1920, 1080);
  EXPECT_FALSE(RefreshUiFonts());  // seen once: a resize may still be under way
  EXPECT_TRUE(RefreshUiFonts());
  EXPECT_FALSE(RefreshUiFonts());
  EXPECT_FLOAT_EQ(UiFontsScale(), 1.5f);
  EXPECT_FLOAT_EQ(fonts.regular->FontSize, 27.0f);
  EXPECT_NE(fonts.bold->FindGlyphNoFallback('W'), nullptr);
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  EXPECT_NE(pixels, nullptr);

  // A drag: every frame another size; nothing is baked until it stops.
  for (float width : {1700.0f, 1710.0f, 1720.0f}) {
    ImGui::GetIO().DisplaySize = ImVec2(width, width * 9 / 16);
    EXPECT_FALSE(RefreshUiFonts());
  }
  EXPECT_TRUE(RefreshUiFonts());
  EXPECT_FLOAT_EQ(fonts.regular->FontSize, 18.0f * 1720.0f / 1280.0f);

  // The toolkit draws with the rebaked fonts.
  ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
  ImGui::NewFrame();
  ImGui::GetForegroundDrawList()->AddText(fonts.regular, 20.0f, ImVec2(0, 0), IM_COL32_WHITE, "Text");
  ImGui::Render();
}

TEST_F(UiFontsTest, MissingAndDamagedFilesFallBack) {
  // What each face becomes: its own file, another face, or the toolkit's built-in font.
  enum Source { Own, Regular, Semibold, Bold, BuiltInFont };
  struct Case {
    const char* name;
    bool regular, semibold, bold;  // the file is present and a font
    bool damaged;                  // absent files are present but hold text instead
    Source want_regular, want_semibold, want_bold;
  };
  const Case cases[] = {
      {"all three", true, true, true, false, Own, Own, Own},
      {"no bold", true, true, false, false, Own, Own, Regular},
      {"no semibold", true, false, true, false, Own, Bold, Own},
      {"no semibold, no bold", true, false, false, false, Own, Regular, Regular},
      {"no regular", false, true, true, false, BuiltInFont, Own, Own},
      {"nothing", false, false, false, false, BuiltInFont, Regular, Regular},
      {"regular is not a font", false, true, true, true, BuiltInFont, Own, Own},
      {"nothing is a font", false, false, false, true, BuiltInFont, Regular, Regular},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qst::test::TempDir dir;
    auto stage = [&](const char* file, bool present) {
      if (present)
        qst::test::WriteFile(dir / file, qst::test::ReadFile(std::string(kSystemFonts) + file));
      else if (c.damaged)
        qst::test::WriteFile(dir / file, "this is not a font file\n");
    };
    stage(kRegular, c.regular);
    stage(kSemibold, c.semibold);
    stage(kBold, c.bold);
    ImGui::GetIO().Fonts->Clear();
    const UiFonts f = LoadUiFontsFrom(dir.path(), 18.0f);
    ASSERT_NE(f.regular, nullptr);
    ASSERT_NE(f.semibold, nullptr);
    ASSERT_NE(f.bold, nullptr);
    EXPECT_TRUE(ImGui::GetIO().Fonts->IsBuilt());
    EXPECT_EQ(BuiltIn(f.regular), c.want_regular == BuiltInFont);
    auto check = [&](ImFont* font, Source want, ImFont* own_other) {
      if (want == Regular) {
        EXPECT_EQ(font, f.regular);
      }
      if (want == Bold) {
        EXPECT_EQ(font, f.bold);
      }
      if (want == Own) {
        EXPECT_NE(font, own_other);
        EXPECT_FALSE(BuiltIn(font));
      }
    };
    check(f.semibold, c.want_semibold, f.regular);
    check(f.bold, c.want_bold, f.regular);
  }
}

}  // namespace
}  // namespace qst::hub
