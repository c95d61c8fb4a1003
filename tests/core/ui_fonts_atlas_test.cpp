/*
 * Fills Dear ImGui atlases with the same fonts twice, builds one with the toolkit's own builder
 * and one with the lazy builder, and compares the two byte for byte. The lazy build fixes the
 * layout but leaves the fonts without glyphs; DrawFontGlyphs then draws a whole font or one text's
 * characters, while SetUpFont gives only the glyphs' sizes and places. TakeWrittenRows and
 * ForgetLazyFontBuild take no atlas, so the lazy builder's state lives outside the atlases and has
 * to be dropped when they go.
 */
#include "core/ui_fonts_atlas.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace qst::hub {
namespace {

constexpr const char* kFonts = "/usr/share/fonts/truetype/open-sans/";
// Inclusive first and last characters in pairs, ended by the zero. ImGui keeps the pointer rather
// than a copy, so the array has to outlive the atlases; at namespace scope it does.
const ImWchar kRanges[] = {0x0020, 0x00FF, 0x0100, 0x024F, 0x2000, 0x206F, 0};

// One font of the test atlas. Its bytes in files_ and its font in both atlases have the same
// index, so kInputs[3], the bold face at 60.75, is also lazy.Fonts[3].
struct Input {
  const char* file;  // null: the toolkit's built-in font
  float size;
  int oversample_h;
  bool snap;
  float offset_y;
};

// Inputs like the interface's: small oversampled sizes, whole-pixel large ones, two faces and the built-in font.
const Input kInputs[] = {
    {"OpenSans-Regular.ttf", 10.125f, 3, false, 0.0f}, {"OpenSans-Regular.ttf", 20.25f, 3, false, 0.0f},
    {"OpenSans-Bold.ttf", 13.5f, 3, false, 0.0f},      {"OpenSans-Bold.ttf", 60.75f, 1, true, 0.0f},
    {"OpenSans-Regular.ttf", 36.0f, 1, true, 0.0f},    {nullptr, 24.0f, 1, true, 1.0f},
};

class UiFontsAtlasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context_ = ImGui::CreateContext();
    for (const Input& in : kInputs)
      files_.push_back(in.file ? test::ReadFile(std::string(kFonts) + in.file) : BuiltInFont());
  }
  void TearDown() override {
    // The atlases are locals of the test body and no longer exist here, so whatever the lazy
    // builder remembers of them must go before the next test.
    ForgetLazyFontBuild();
    ImGui::DestroyContext(context_);
  }

  static std::string BuiltInFont() {
    ImFontAtlas atlas;
    atlas.AddFontDefault();
    const ImFontConfig& cfg = atlas.ConfigData.back();
    // The atlas owns the unpacked font and frees it on return, so the bytes are copied out first.
    return std::string(static_cast<const char*>(cfg.FontData), static_cast<size_t>(cfg.FontDataSize));
  }

  // The same inputs into `atlas`, the font files not owned by it.
  void Fill(ImFontAtlas& atlas, bool power_of_two) {
    // Without this flag ImGui rounds the height up to a power of two, say 600 to 1024, and the
    // glyphs' V coordinates change with it.
    if (!power_of_two) atlas.Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
    for (size_t i = 0; i < files_.size(); ++i) {
      ImFontConfig cfg;
      cfg.FontData = files_[i].data();
      cfg.FontDataSize = static_cast<int>(files_[i].size());
      // The bytes belong to the strings in files_, which fill both atlases; an atlas that owned
      // them would free them itself.
      cfg.FontDataOwnedByAtlas = false;
      cfg.SizePixels = kInputs[i].size;
      cfg.OversampleH = kInputs[i].oversample_h;
      cfg.OversampleV = 1;
      cfg.PixelSnapH = kInputs[i].snap;
      cfg.GlyphOffset.y = kInputs[i].offset_y;
      cfg.GlyphRanges = kRanges;
      atlas.AddFont(&cfg);
    }
  }

  // `stock` built by the toolkit's own builder, then `lazy` by the lazy one; false when either build failed.
  static bool BuildStockThenLazy(ImFontAtlas& stock, ImFontAtlas& lazy) {
    if (!stock.Build()) return false;
    // Has to come before Build, which runs whichever builder is set on the atlas; `stock` keeps
    // the default one.
    UseLazyFontBuilder(&lazy);
    return lazy.Build();
  }

  // Both atlases filled alike, then built as BuildStockThenLazy does.
  bool FillAndBuildBoth(ImFontAtlas& stock, ImFontAtlas& lazy, bool power_of_two) {
    Fill(stock, power_of_two);
    Fill(lazy, power_of_two);
    return BuildStockThenLazy(stock, lazy);
  }

  // Compares exactly: a float that differs in its last bit fails. The sizes are asserted before
  // each memcmp because the length comes from `a` alone, and a shorter `b` would be read past its
  // end. A failed ASSERT leaves only this function; the caller goes on.
  static void ExpectSameFont(const ImFont& a, const ImFont& b) {
    EXPECT_EQ(a.FontSize, b.FontSize);
    EXPECT_EQ(a.Ascent, b.Ascent);
    EXPECT_EQ(a.Descent, b.Descent);
    EXPECT_EQ(a.FallbackChar, b.FallbackChar);
    EXPECT_EQ(a.EllipsisChar, b.EllipsisChar);
    EXPECT_EQ(a.DotChar, b.DotChar);
    EXPECT_EQ(a.FallbackAdvanceX, b.FallbackAdvanceX);
    EXPECT_EQ(a.MetricsTotalSurface, b.MetricsTotalSurface);
    ASSERT_EQ(a.Glyphs.Size, b.Glyphs.Size);
    EXPECT_EQ(0, std::memcmp(a.Glyphs.Data, b.Glyphs.Data, sizeof(ImFontGlyph) * static_cast<size_t>(a.Glyphs.Size)));
    ASSERT_EQ(a.IndexLookup.Size, b.IndexLookup.Size);
    EXPECT_EQ(0, std::memcmp(a.IndexLookup.Data, b.IndexLookup.Data, sizeof(ImWchar) * a.IndexLookup.Size));
    ASSERT_EQ(a.IndexAdvanceX.Size, b.IndexAdvanceX.Size);
    EXPECT_EQ(0, std::memcmp(a.IndexAdvanceX.Data, b.IndexAdvanceX.Data, sizeof(float) * a.IndexAdvanceX.Size));
  }

  ImGuiContext* context_ = nullptr;
  std::vector<std::string> files_;
};

TEST_F(UiFontsAtlasTest, EveryGlyphLandsWhereTheToolkitsOwnBuilderPutsIt) {
  for (bool power_of_two : {false, true}) {
    SCOPED_TRACE(power_of_two ? "power-of-two height" : "exact height");
    ImFontAtlas stock, lazy;
    ASSERT_TRUE(FillAndBuildBoth(stock, lazy, power_of_two));
    EXPECT_TRUE(lazy.IsBuilt());
    for (ImFont* font : lazy.Fonts) {
      // Building reserves room without making glyphs: the atlas counts as built while its fonts
      // are still empty. This has to be checked before DrawFontGlyphs fills them.
      EXPECT_FALSE(HasGlyphs(font));
      EXPECT_EQ(font->Glyphs.Size, 0);
    }
    for (ImFont* font : lazy.Fonts) EXPECT_TRUE(DrawFontGlyphs(font));

    ASSERT_EQ(lazy.TexWidth, stock.TexWidth);
    ASSERT_EQ(lazy.TexHeight, stock.TexHeight);
    EXPECT_EQ(lazy.TexUvWhitePixel.x, stock.TexUvWhitePixel.x);
    EXPECT_EQ(lazy.TexUvWhitePixel.y, stock.TexUvWhitePixel.y);
    EXPECT_EQ(0, std::memcmp(lazy.TexUvLines, stock.TexUvLines, sizeof(stock.TexUvLines)));
    EXPECT_EQ(0, std::memcmp(lazy.TexPixelsAlpha8, stock.TexPixelsAlpha8,
                             static_cast<size_t>(stock.TexWidth) * static_cast<size_t>(stock.TexHeight)));
    ASSERT_EQ(lazy.Fonts.Size, stock.Fonts.Size);
    for (int i = 0; i < stock.Fonts.Size; ++i) {
      SCOPED_TRACE(i);
      ExpectSameFont(*lazy.Fonts[i], *stock.Fonts[i]);
    }
    ForgetLazyFontBuild();
  }
}

TEST_F(UiFontsAtlasTest, TheInterfacesWholeAtlasIsTheToolkitsToo) {
  // The three faces at the screens' seventeen sizes at the screenshot window's scale: fifty-one fonts and some
  // nineteen thousand glyphs on one skyline.
  const char* faces[] = {"OpenSans-Regular.ttf", "OpenSans-Semibold.ttf", "OpenSans-Bold.ttf"};
  const float sizes[] = {9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20, 22, 26, 28, 32, 48, 54};
  std::vector<std::string> files;
  for (const char* face : faces) files.push_back(test::ReadFile(std::string(kFonts) + face));
  ImFontAtlas stock, lazy;
  for (ImFontAtlas* atlas : {&stock, &lazy}) {
    atlas->Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
    for (std::string& file : files)
      for (float size : sizes) {
        ImFontConfig cfg;
        cfg.FontData = file.data();
        cfg.FontDataSize = static_cast<int>(file.size());
        cfg.FontDataOwnedByAtlas = false;
        cfg.SizePixels = size * 1.125f;
        // At 1.125 the sizes up to 20 become at most 22.5 and are oversampled; from 22, which
        // becomes 24.75, they snap to whole pixels. That gives eleven small and six large sizes
        // per face.
        const bool small = cfg.SizePixels < 24.0f;
        cfg.OversampleH = small ? 3 : 1;
        cfg.OversampleV = 1;
        cfg.PixelSnapH = !small;
        cfg.GlyphRanges = kRanges;
        atlas->AddFont(&cfg);
      }
  }
  ASSERT_TRUE(BuildStockThenLazy(stock, lazy));
  for (ImFont* font : lazy.Fonts) ASSERT_TRUE(DrawFontGlyphs(font));
  ASSERT_EQ(lazy.TexWidth, stock.TexWidth);
  ASSERT_EQ(lazy.TexHeight, stock.TexHeight);
  EXPECT_EQ(0, std::memcmp(lazy.TexPixelsAlpha8, stock.TexPixelsAlpha8,
                           static_cast<size_t>(stock.TexWidth) * static_cast<size_t>(stock.TexHeight)));
  for (int i = 0; i < stock.Fonts.Size; ++i) {
    SCOPED_TRACE(i);
    ExpectSameFont(*lazy.Fonts[i], *stock.Fonts[i]);
  }
}

TEST_F(UiFontsAtlasTest, OneFontIsDrawnAloneAndTheRestOfTheAtlasStaysEmpty) {
  ImFontAtlas stock, lazy;
  ASSERT_TRUE(FillAndBuildBoth(stock, lazy, false));
  // The rows run from first up to but not including end. Taking them also clears the record, so
  // the second call has nothing to report and rows taken later belong to the chosen font.
  int first = 0, end = 0;
  ASSERT_TRUE(TakeWrittenRows(&first, &end));  // the toolkit's own shapes, at the top
  EXPECT_EQ(first, 0);
  EXPECT_FALSE(TakeWrittenRows(&first, &end));

  const int chosen = 3;
  ASSERT_TRUE(DrawFontGlyphs(lazy.Fonts[chosen]));
  EXPECT_TRUE(HasGlyphs(lazy.Fonts[chosen]));
  EXPECT_TRUE(DrawFontGlyphs(lazy.Fonts[chosen]));  // once is enough; asking again changes nothing
  ExpectSameFont(*lazy.Fonts[chosen], *stock.Fonts[chosen]);
  for (int i = 0; i < lazy.Fonts.Size; ++i) {
    if (i != chosen) {
      EXPECT_FALSE(HasGlyphs(lazy.Fonts[i])) << i;
    }
  }

  // The chosen font's glyphs hold the stock atlas's pixels, the written rows hold every one of them, and no
  // other font's glyph has ink yet.
  const int w = lazy.TexWidth;
  ASSERT_TRUE(TakeWrittenRows(&first, &end));
  // Turns texture coordinates back into pixels, far edges exclusive. The products are floats and
  // may fall just short of a whole number, where truncation would give the pixel before; rounding
  // does not.
  auto box = [&](const ImFontGlyph& g, int* x0, int* y0, int* x1, int* y1) {
    *x0 = static_cast<int>(std::lround(g.U0 * w));
    *x1 = static_cast<int>(std::lround(g.U1 * w));
    *y0 = static_cast<int>(std::lround(g.V0 * lazy.TexHeight));
    *y1 = static_cast<int>(std::lround(g.V1 * lazy.TexHeight));
  };
  for (const ImFontGlyph& g : lazy.Fonts[chosen]->Glyphs) {
    int x0, y0, x1, y1;
    box(g, &x0, &y0, &x1, &y1);
    EXPECT_GE(y0, first);
    EXPECT_LE(y1, end);
    for (int y = y0; y < y1; ++y)
      ASSERT_EQ(0, std::memcmp(lazy.TexPixelsAlpha8 + y * w + x0, stock.TexPixelsAlpha8 + y * w + x0,
                               static_cast<size_t>(x1 - x0)));
  }
  for (int i = 0; i < stock.Fonts.Size; ++i) {
    if (i == chosen) continue;
    // The boxes come from the stock fonts because the other lazy ones have no glyphs yet; the
    // coordinates fit both atlases as they share one layout.
    for (const ImFontGlyph& g : stock.Fonts[i]->Glyphs) {
      int x0, y0, x1, y1;
      box(g, &x0, &y0, &x1, &y1);
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) ASSERT_EQ(lazy.TexPixelsAlpha8[y * w + x], 0) << i << " " << x << "," << y;
    }
  }
}

TEST_F(UiFontsAtlasTest, ATextDrawsOnlyTheGlyphsItShows) {
  ImFontAtlas stock, lazy;
  ASSERT_TRUE(FillAndBuildBoth(stock, lazy, false));
  ImFont* font = lazy.Fonts[1];
  ASSERT_TRUE(SetUpFont(font));
  ExpectSameFont(*font, *stock.Fonts[1]);  // every glyph's size and place, before any pixel
  int first = 0, end = 0;
  // Discards the rows written so far, whether there are any or not. The next call confirms that
  // the record is empty, so rows found after the text are the text's own.
  TakeWrittenRows(&first, &end);
  EXPECT_FALSE(TakeWrittenRows(&first, &end));

  // "Caf\u00e9 \u2014 n\u00b0 7\ue000": Latin-1, punctuation, and a private-use character the font lacks, shown
  // as its fallback glyph.
  ASSERT_TRUE(DrawFontGlyphs(font, "Caf\xc3\xa9 \xe2\x80\x94 n\xc2\xb0 7\xee\x80\x80"));
  EXPECT_TRUE(TakeWrittenRows(&first, &end));
  const int w = lazy.TexWidth;
  // The space is left out because it has no ink and would fail the check for a sum above zero; the
  // private-use character is covered by the FallbackGlyph comparison below.
  const std::u32string shown = U"Caf\u00e9\u2014n\u00b07";
  auto ink = [&](const ImFontAtlas& atlas, const ImFontGlyph& g) {
    long sum = 0;
    const int x0 = static_cast<int>(std::lround(g.U0 * w)), x1 = static_cast<int>(std::lround(g.U1 * w));
    const int y0 = static_cast<int>(std::lround(g.V0 * atlas.TexHeight));
    const int y1 = static_cast<int>(std::lround(g.V1 * atlas.TexHeight));
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) sum += atlas.TexPixelsAlpha8[y * w + x];
    return sum;
  };
  for (const ImFontGlyph& g : font->Glyphs) {
    const bool wanted = shown.find(static_cast<char32_t>(g.Codepoint)) != std::u32string::npos ||
                        &g == font->FallbackGlyph;
    // FindGlyph would hand back the fallback glyph for a character the stock font lacks; this
    // variant returns null, so the ASSERT catches it.
    const ImFontGlyph* same = stock.Fonts[1]->FindGlyphNoFallback(static_cast<ImWchar>(g.Codepoint));
    ASSERT_NE(same, nullptr);
    if (wanted) {
      EXPECT_EQ(ink(lazy, g), ink(stock, *same)) << g.Codepoint;
      EXPECT_GT(ink(lazy, g), 0) << g.Codepoint;
    } else {
      EXPECT_EQ(ink(lazy, g), 0) << g.Codepoint;
    }
  }
  // Drawn once: the same text again writes nothing.
  ASSERT_TRUE(DrawFontGlyphs(font, "Caf\xc3\xa9"));
  EXPECT_FALSE(TakeWrittenRows(&first, &end));
}

TEST_F(UiFontsAtlasTest, DataThatIsNoFontFailsTheBuildAndAClearedAtlasDrawsNothing) {
  std::string text = "this is not a font file, only some words long enough to be read as tables";
  ImFontAtlas atlas;
  ImFontConfig cfg;
  cfg.FontData = text.data();
  cfg.FontDataSize = static_cast<int>(text.size());
  cfg.FontDataOwnedByAtlas = false;
  cfg.SizePixels = 18.0f;
  // AddFont does not parse the data, so the damage shows up only in Build, and the font pointer
  // can still be passed to DrawFontGlyphs afterwards.
  ImFont* font = atlas.AddFont(&cfg);
  UseLazyFontBuilder(&atlas);
  EXPECT_FALSE(atlas.Build());
  EXPECT_FALSE(DrawFontGlyphs(font));

  ImFontAtlas good;
  Fill(good, false);
  UseLazyFontBuilder(&good);
  ASSERT_TRUE(good.Build());
  // ClearTexData frees the pixels but not the fonts, so this pointer stays valid after it.
  ImFont* kept = good.Fonts[0];
  good.ClearTexData();  // its pixels are gone: nothing may be drawn into them
  EXPECT_FALSE(DrawFontGlyphs(kept));
  EXPECT_FALSE(HasGlyphs(kept));
}

}  // namespace
}  // namespace qst::hub
