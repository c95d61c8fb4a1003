#include "core/ui_fonts_atlas.h"

#include <imgui_internal.h>
#include <stb_rect_pack.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/ui_fonts_skyline.h"

namespace qst::hub {
namespace {

// One font input of the atlas (one ImFontConfig): its glyphs, where they were packed, and whether they are drawn.
struct Source {
  stbtt_fontinfo info = {};
  std::vector<int> codepoints;  // the font's glyphs among the wanted ones, in ascending order
  std::vector<stbrp_rect> rects;
  std::vector<bool> drawn;  // per glyph: its pixels are in the atlas
  bool set_up = false;      // the font has this input's glyphs
};

struct LazyBuild {
  ImFontAtlas* atlas = nullptr;
  unsigned char* pixels = nullptr;  // the atlas's TexPixelsAlpha8 when the build was made
  std::vector<Source> sources;      // one per atlas->ConfigData entry, in the same order
  int written_first = 0;
  int written_end = 0;
};

LazyBuild g_build;

// The builder's state belongs to `atlas` only while the atlas still holds what this builder made.
bool Current(const ImFontAtlas* atlas) {
  return atlas != nullptr && atlas == g_build.atlas && atlas->TexPixelsAlpha8 == g_build.pixels &&
         g_build.pixels != nullptr && atlas->ConfigData.Size == static_cast<int>(g_build.sources.size());
}

// Adds rows [first, end) to the written ones, with the padding row on either side: linear filtering reads one
// texel past a glyph's edge, and that texel must reach the renderer as the zero it is here.
void AddWritten(const ImFontAtlas* atlas, int first, int end) {
  first = std::max(0, first - atlas->TexGlyphPadding);
  end = std::min(atlas->TexHeight, end + atlas->TexGlyphPadding);
  if (first >= end) return;
  if (g_build.written_first >= g_build.written_end) {
    g_build.written_first = first;
    g_build.written_end = end;
  } else {
    g_build.written_first = std::min(g_build.written_first, first);
    g_build.written_end = std::max(g_build.written_end, end);
  }
}

// Steps 1 to 7 and the font set-up of the toolkit's stb_truetype builder, without the rasterising (step 8) and
// without the glyphs (step 9): same glyph lists, same rectangle sizes, same packing order, same texture size.
bool PackAtlas(ImFontAtlas* atlas) {
  g_build = LazyBuild();
  ImFontAtlasBuildInit(atlas);
  atlas->TexID = nullptr;
  atlas->TexWidth = atlas->TexHeight = 0;
  atlas->TexUvScale = ImVec2(0.0f, 0.0f);
  atlas->TexUvWhitePixel = ImVec2(0.0f, 0.0f);
  atlas->ClearTexData();

  std::vector<Source> sources(static_cast<size_t>(atlas->ConfigData.Size));
  std::vector<int> dst_of(sources.size(), -1);
  std::vector<int> highest(atlas->Fonts.Size, 0);

  // 1. Each input's font and the highest code point it asks for.
  for (int i = 0; i < atlas->ConfigData.Size; ++i) {
    const ImFontConfig& cfg = atlas->ConfigData[i];
    for (int f = 0; f < atlas->Fonts.Size && dst_of[i] < 0; ++f)
      if (cfg.DstFont == atlas->Fonts[f]) dst_of[i] = f;
    if (dst_of[i] < 0) return false;
    const auto* data = static_cast<const unsigned char*>(cfg.FontData);
    const int offset = stbtt_GetFontOffsetForIndex(data, cfg.FontNo);
    if (offset < 0 || !stbtt_InitFont(&sources[i].info, data, offset)) return false;
    const ImWchar* ranges = cfg.GlyphRanges ? cfg.GlyphRanges : atlas->GetGlyphRangesDefault();
    for (const ImWchar* r = ranges; r[0] && r[1]; r += 2) highest[dst_of[i]] = std::max(highest[dst_of[i]], int(r[1]));
  }

  // 2, 3. The wanted code points that each font has; a code point an earlier input of the same font took is not
  // taken again.
  std::vector<std::vector<bool>> taken(atlas->Fonts.Size);
  for (size_t i = 0; i < sources.size(); ++i) {
    const ImFontConfig& cfg = atlas->ConfigData[static_cast<int>(i)];
    std::vector<bool>& font_taken = taken[dst_of[i]];
    if (font_taken.empty()) font_taken.assign(static_cast<size_t>(highest[dst_of[i]]) + 1, false);
    std::vector<bool> mine(font_taken.size(), false);
    const ImWchar* ranges = cfg.GlyphRanges ? cfg.GlyphRanges : atlas->GetGlyphRangesDefault();
    for (const ImWchar* r = ranges; r[0] && r[1]; r += 2)
      for (unsigned int c = r[0]; c <= r[1]; ++c) {
        if (font_taken[c] || !stbtt_FindGlyphIndex(&sources[i].info, static_cast<int>(c))) continue;
        font_taken[c] = true;
        mine[c] = true;
      }
    for (size_t c = 0; c < mine.size(); ++c)
      if (mine[c]) sources[i].codepoints.push_back(static_cast<int>(c));
  }

  // 4. The rectangle of every glyph, and the texture width from their total surface.
  const int padding = atlas->TexGlyphPadding;
  int total_surface = 0;
  for (size_t i = 0; i < sources.size(); ++i) {
    Source& src = sources[i];
    const ImFontConfig& cfg = atlas->ConfigData[static_cast<int>(i)];
    src.rects.assign(src.codepoints.size(), stbrp_rect{});
    src.drawn.assign(src.codepoints.size(), false);
    const float scale = cfg.SizePixels > 0 ? stbtt_ScaleForPixelHeight(&src.info, cfg.SizePixels)
                                           : stbtt_ScaleForMappingEmToPixels(&src.info, -cfg.SizePixels);
    for (size_t g = 0; g < src.codepoints.size(); ++g) {
      int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      const int glyph = stbtt_FindGlyphIndex(&src.info, src.codepoints[g]);
      stbtt_GetGlyphBitmapBoxSubpixel(&src.info, glyph, scale * cfg.OversampleH, scale * cfg.OversampleV, 0, 0, &x0,
                                      &y0, &x1, &y1);
      src.rects[g].w = static_cast<stbrp_coord>(x1 - x0 + padding + cfg.OversampleH - 1);
      src.rects[g].h = static_cast<stbrp_coord>(y1 - y0 + padding + cfg.OversampleV - 1);
      total_surface += src.rects[g].w * src.rects[g].h;
    }
  }
  const int surface_sqrt = static_cast<int>(ImSqrt(static_cast<float>(total_surface))) + 1;
  atlas->TexHeight = 0;
  if (atlas->TexDesiredWidth > 0)
    atlas->TexWidth = atlas->TexDesiredWidth;
  else
    atlas->TexWidth = (surface_sqrt >= 4096 * 0.7f)   ? 4096
                      : (surface_sqrt >= 2048 * 0.7f) ? 2048
                      : (surface_sqrt >= 1024 * 0.7f) ? 1024
                                                      : 512;

  // 5, 6. The toolkit's own rectangles first, then each input's glyphs, on one skyline.
  constexpr int kTexHeightMax = 1024 * 32;
  stbtt_pack_context spc = {};
  if (!stbtt_PackBegin(&spc, nullptr, atlas->TexWidth, kTexHeightMax, 0, padding, nullptr)) return false;
  ImFontAtlasBuildPackCustomRects(atlas, spc.pack_info);
  Skyline skyline(*static_cast<const stbrp_context*>(spc.pack_info));
  for (Source& src : sources) {
    if (src.rects.empty()) continue;
    if (skyline.Usable())
      skyline.Pack(src.rects.data(), static_cast<int>(src.rects.size()));
    else
      stbrp_pack_rects(static_cast<stbrp_context*>(spc.pack_info), src.rects.data(),
                       static_cast<int>(src.rects.size()));
    for (const stbrp_rect& r : src.rects)
      if (r.was_packed) atlas->TexHeight = std::max(atlas->TexHeight, r.y + r.h);
  }
  stbtt_PackEnd(&spc);

  // 7. The pixels, zero; calloc leaves the pages of rows no font is drawn into unwritten, so they cost no memory.
  // The toolkit frees them with its default allocator's free, and counts them as its own allocation.
  atlas->TexHeight = (atlas->Flags & ImFontAtlasFlags_NoPowerOfTwoHeight) ? atlas->TexHeight + 1
                                                                          : ImUpperPowerOfTwo(atlas->TexHeight);
  atlas->TexUvScale = ImVec2(1.0f / atlas->TexWidth, 1.0f / atlas->TexHeight);
  atlas->TexPixelsAlpha8 = static_cast<unsigned char*>(
      std::calloc(static_cast<size_t>(atlas->TexWidth) * static_cast<size_t>(atlas->TexHeight), 1));
  if (!atlas->TexPixelsAlpha8) return false;
  if (ImGui::GetCurrentContext()) ++ImGui::GetIO().MetricsActiveAllocations;

  // The fonts' sizes and metrics, as step 9 sets them; the glyphs come with SetUpFont.
  for (int i = 0; i < atlas->ConfigData.Size; ++i) {
    ImFontConfig& cfg = atlas->ConfigData[i];
    const float font_scale = stbtt_ScaleForPixelHeight(&sources[i].info, cfg.SizePixels);
    int ascent = 0, descent = 0, line_gap = 0;
    stbtt_GetFontVMetrics(&sources[i].info, &ascent, &descent, &line_gap);
    ImFontAtlasBuildSetupFont(atlas, cfg.DstFont, &cfg, ImFloor(ascent * font_scale + (ascent > 0.0f ? +1 : -1)),
                              ImFloor(descent * font_scale + (descent > 0.0f ? +1 : -1)));
  }
  // A font without glyphs has no lookup table to build (the toolkit would take its missing last glyph as fallback).
  for (ImFont* font : atlas->Fonts) font->DirtyLookupTables = false;
  ImFontAtlasBuildFinish(atlas);
  atlas->TexReady = true;

  g_build.atlas = atlas;
  g_build.pixels = atlas->TexPixelsAlpha8;
  g_build.sources = std::move(sources);
  // The toolkit's own shapes, packed first at the top.
  for (const ImFontAtlasCustomRect& r : atlas->CustomRects)
    if (r.IsPacked()) AddWritten(atlas, r.Y, r.Y + r.Height);
  return true;
}

const ImFontBuilderIO kLazyBuilder = {PackAtlas};

// What stbtt_PackFontRangesRenderIntoRects records of a glyph beside its pixels, worked out the same way without
// drawing them: its place after the padding, its advance and its offsets, shifted against the oversampling's
// box filter.
stbtt_packedchar PackedChar(const Source& src, const ImFontConfig& cfg, int padding, size_t g) {
  stbtt_packedchar pc = {};
  const stbrp_rect& r = src.rects[g];
  if (!r.was_packed || r.w == 0 || r.h == 0) return pc;
  const float scale = cfg.SizePixels > 0 ? stbtt_ScaleForPixelHeight(&src.info, cfg.SizePixels)
                                         : stbtt_ScaleForMappingEmToPixels(&src.info, -cfg.SizePixels);
  const int h_over = cfg.OversampleH, v_over = cfg.OversampleV;
  const float recip_h = 1.0f / h_over, recip_v = 1.0f / v_over;
  const float sub_x = static_cast<float>(-(h_over - 1)) / (2.0f * static_cast<float>(h_over));
  const float sub_y = static_cast<float>(-(v_over - 1)) / (2.0f * static_cast<float>(v_over));
  const int glyph = stbtt_FindGlyphIndex(&src.info, src.codepoints[g]);
  int advance = 0, lsb = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetGlyphHMetrics(&src.info, glyph, &advance, &lsb);
  stbtt_GetGlyphBitmapBox(&src.info, glyph, scale * static_cast<unsigned int>(h_over),
                          scale * static_cast<unsigned int>(v_over), &x0, &y0, &x1, &y1);
  const int x = r.x + padding, y = r.y + padding, w = r.w - padding, h = r.h - padding;
  pc.x0 = static_cast<unsigned short>(x);
  pc.y0 = static_cast<unsigned short>(y);
  pc.x1 = static_cast<unsigned short>(x + w);
  pc.y1 = static_cast<unsigned short>(y + h);
  pc.xadvance = scale * advance;
  pc.xoff = static_cast<float>(x0) * recip_h + sub_x;
  pc.yoff = static_cast<float>(y0) * recip_v + sub_y;
  pc.xoff2 = (x0 + w) * recip_h + sub_x;
  pc.yoff2 = (y0 + h) * recip_v + sub_y;
  return pc;
}

// Step 9 of the toolkit's builder for one input: its glyphs added to its font, pixels or not.
void SetUpSource(ImFontAtlas* atlas, int index) {
  Source& src = g_build.sources[static_cast<size_t>(index)];
  ImFontConfig& cfg = atlas->ConfigData[index];
  src.set_up = true;
  ImFont* font = cfg.DstFont;
  const float off_x = cfg.GlyphOffset.x;
  const float off_y = cfg.GlyphOffset.y + IM_ROUND(font->Ascent);
  for (size_t g = 0; g < src.codepoints.size(); ++g) {
    const stbtt_packedchar pc = PackedChar(src, cfg, atlas->TexGlyphPadding, g);
    stbtt_aligned_quad q;
    float unused_x = 0.0f, unused_y = 0.0f;
    stbtt_GetPackedQuad(&pc, atlas->TexWidth, atlas->TexHeight, 0, &unused_x, &unused_y, &q, 0);
    font->AddGlyph(&cfg, static_cast<ImWchar>(src.codepoints[g]), q.x0 + off_x, q.y0 + off_y, q.x1 + off_x,
                   q.y1 + off_y, q.s0, q.t0, q.s1, q.t1, pc.xadvance);
  }
}

// Step 8 of the toolkit's builder for one glyph: drawn into its packed rectangle, which nothing else writes.
void DrawGlyph(ImFontAtlas* atlas, int index, size_t g) {
  Source& src = g_build.sources[static_cast<size_t>(index)];
  if (src.drawn[g]) return;
  src.drawn[g] = true;
  const ImFontConfig& cfg = atlas->ConfigData[index];
  stbtt_pack_context spc = {};
  spc.width = atlas->TexWidth;
  spc.height = atlas->TexHeight;
  spc.stride_in_bytes = atlas->TexWidth;
  spc.padding = atlas->TexGlyphPadding;
  spc.pixels = atlas->TexPixelsAlpha8;
  spc.h_oversample = spc.v_oversample = 1;
  stbtt_packedchar unused = {};
  stbtt_pack_range range = {};
  range.font_size = cfg.SizePixels;
  range.array_of_unicode_codepoints = &src.codepoints[g];
  range.num_chars = 1;
  range.chardata_for_range = &unused;
  range.h_oversample = static_cast<unsigned char>(cfg.OversampleH);
  range.v_oversample = static_cast<unsigned char>(cfg.OversampleV);
  stbrp_rect r = src.rects[g];  // the call moves it inside its padding
  if (!r.was_packed) return;
  stbtt_PackFontRangesRenderIntoRects(&spc, &src.info, &range, 1, &r);
  if (cfg.RasterizerMultiply != 1.0f) {
    unsigned char table[256];
    ImFontAtlasBuildMultiplyCalcLookupTable(table, cfg.RasterizerMultiply);
    ImFontAtlasBuildMultiplyRectAlpha8(table, atlas->TexPixelsAlpha8, r.x, r.y, r.w, r.h, atlas->TexWidth);
  }
  AddWritten(atlas, r.y, r.y + r.h);
}

// The inputs of `font` in the current build, or false when it has none.
template <typename Fn>
bool ForEachSource(const ImFont* font, Fn fn) {
  if (font == nullptr || !Current(font->ContainerAtlas)) return false;
  const ImFontAtlas* atlas = font->ContainerAtlas;
  bool found = false;
  for (int i = 0; i < atlas->ConfigData.Size; ++i)
    if (atlas->ConfigData[i].DstFont == font) {
      found = true;
      fn(i);
    }
  return found;
}

}  // namespace

void UseLazyFontBuilder(ImFontAtlas* atlas) { atlas->FontBuilderIO = &kLazyBuilder; }

bool SetUpFont(ImFont* font) {
  bool added = false;
  const bool found = ForEachSource(font, [&](int i) {
    if (g_build.sources[static_cast<size_t>(i)].set_up) return;
    SetUpSource(font->ContainerAtlas, i);
    added = true;
  });
  if (added) font->BuildLookupTable();
  return found;
}

bool HasGlyphs(const ImFont* font) {
  bool all = true;
  const bool found = ForEachSource(font, [&](int i) { all = all && g_build.sources[static_cast<size_t>(i)].set_up; });
  return found && all;
}

bool DrawFontGlyphs(ImFont* font, const char* text, const char* text_end) {
  if (!SetUpFont(font)) return false;
  ImFontAtlas* atlas = font->ContainerAtlas;
  if (text == nullptr) {
    ForEachSource(font, [&](int i) {
      for (size_t g = 0; g < g_build.sources[static_cast<size_t>(i)].codepoints.size(); ++g) DrawGlyph(atlas, i, g);
    });
    return true;
  }
  // The font's inputs are looked up once for the whole text, not once for every character: this runs for every
  // text of every frame, and the atlas has fifty-odd inputs to look through.
  int first = -1, last = -1;
  ForEachSource(font, [&](int i) {
    if (first < 0) first = i;
    last = i;
  });
  // Each character as the toolkit draws it: its glyph, or the font's fallback glyph when it has none.
  if (text_end == nullptr) text_end = text + std::strlen(text);
  while (text < text_end) {
    unsigned int c = static_cast<unsigned char>(*text);
    if (c < 0x80) {
      ++text;
    } else {
      text += ImTextCharFromUtf8(&c, text, text_end);
      if (c == 0) break;
    }
    if (c == '\n' || c == '\r') continue;
    const ImFontGlyph* glyph = font->FindGlyph(static_cast<ImWchar>(c));
    if (glyph == nullptr || !glyph->Visible) continue;
    const int codepoint = static_cast<int>(glyph->Codepoint);
    for (int i = first; i <= last; ++i) {
      if (atlas->ConfigData[i].DstFont != font) continue;
      const std::vector<int>& list = g_build.sources[static_cast<size_t>(i)].codepoints;
      const auto it = std::lower_bound(list.begin(), list.end(), codepoint);
      if (it != list.end() && *it == codepoint) DrawGlyph(atlas, i, static_cast<size_t>(it - list.begin()));
    }
  }
  return true;
}

bool TakeWrittenRows(int* first, int* end) {
  *first = g_build.written_first;
  *end = g_build.written_end;
  g_build.written_first = g_build.written_end = 0;
  return *first < *end;
}

void ForgetLazyFontBuild() { g_build = LazyBuild(); }

}  // namespace qst::hub
