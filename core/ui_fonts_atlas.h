#pragma once
// A font builder for the toolkit's atlas that packs every font at once but rasterises each glyph only when it is
// first drawn. The packing is the toolkit's own stb_truetype builder's, step for step, so every glyph gets the
// texels and texture coordinates that builder would give it and text looks the same to the last bit; start-up
// rasterises only the glyphs the first screen shows, and the atlas's untouched rows stay unwritten memory.

#include <imgui.h>

namespace qst::hub {

// Makes ImFontAtlas::Build of `atlas` use this builder. What it keeps is of the last build only: one atlas at a
// time (the toolkit's) can have its glyphs drawn later. A build packs every font of the atlas's inputs, sets each
// font's size and metrics and draws the toolkit's own shapes (mouse cursors, white pixel, lines); the fonts
// themselves have no glyphs until SetUpFont. A build fails, as the toolkit's does, on data that is not a font.
void UseLazyFontBuilder(ImFontAtlas* atlas);

// Gives `font` its glyphs (sizes, places, texture coordinates), once, without drawing their pixels; true when it
// has them (now or before). False for a font that the last build of this builder did not pack. Allowed inside a
// frame: only the font and pixels the toolkit has not handed out yet change.
bool SetUpFont(ImFont* font);

// Whether `font` has its glyphs.
bool HasGlyphs(const ImFont* font);

// Sets `font` up and draws into the atlas the pixels of the glyphs that the UTF-8 `text` shows (up to `text_end`,
// or its end), the fallback glyph for a character the font lacks; every glyph of the font when `text` is null.
// A glyph is drawn once. False as SetUpFont.
bool DrawFontGlyphs(ImFont* font, const char* text = nullptr, const char* text_end = nullptr);

// The rows of atlas pixels written since the last call, as [first, end); false when none were.
bool TakeWrittenRows(int* first, int* end);

// Drops what the builder keeps of its last build; call before the atlas goes.
void ForgetLazyFontBuild();

}  // namespace qst::hub
