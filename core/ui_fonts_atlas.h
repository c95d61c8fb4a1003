#pragma once
// A font builder for the toolkit's atlas that packs every font at once but rasterises each one only when it is
// first drawn. The packing is the toolkit's own stb_truetype builder's, step for step, so every glyph gets the
// texels and texture coordinates that builder would give it and text looks the same to the last bit; start-up
// rasterises only the fonts the first screen draws, and the atlas's untouched rows stay unwritten memory.

#include <imgui.h>

namespace qst::hub {

// Makes ImFontAtlas::Build of `atlas` use this builder. A build packs every font of the atlas's inputs, sets each
// font's size and metrics and draws the toolkit's own shapes (mouse cursors, white pixel, lines); the fonts
// themselves have no glyphs until RasterizeFont. A build fails, as the toolkit's does, on data that is not a font.
void UseLazyFontBuilder(ImFontAtlas* atlas);

// Rasterises `font` into the atlas's pixels and gives it its glyphs, once; true when it has them (now or before).
// False for a font that the last build of this builder did not pack. Allowed inside a frame: only the font and
// pixels the toolkit has not handed out yet change.
bool RasterizeFont(ImFont* font);

// Whether `font` has its glyphs.
bool IsFontRasterized(const ImFont* font);

// The rows of atlas pixels written since the last call, as [first, end); false when none were.
bool TakeWrittenRows(int* first, int* end);

// Drops what the builder keeps of its last build; call before the atlas goes.
void ForgetLazyFontBuild();

}  // namespace qst::hub
