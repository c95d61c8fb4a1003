#pragma once
// The three interface fonts. Dear ImGui 1.86 draws a font sharply only at the pixel size it was baked at, so each
// face is baked at every text size the screens use, times the dash's scale, and the dash picks the nearest baked
// size when it draws. Every glyph of every size has its place in the atlas from the start, but only the handles'
// size is rasterised then; of any other size, a glyph is rasterised when a text first shows it. When the window's
// scale changes, RefreshUiFonts rebakes between frames.

#include <imgui.h>

#include <string>

namespace qst::hub {

struct UiFonts {
  ImFont* regular = nullptr;   // never null after loading
  ImFont* semibold = nullptr;  // falls back to bold, then regular
  ImFont* bold = nullptr;      // falls back to regular
  float size = 0.0f;           // the layout size the three handles stand for
};

// Adds the interface fonts to the toolkit's atlas and builds it; loading never fails (a missing or damaged file is
// replaced as described in the .cpp). The handles stay valid for the life of the toolkit context, across rebakes.
UiFonts LoadUiFonts(float size);
// The same from another fonts folder holding files of the same names (tests stage missing and damaged files).
UiFonts LoadUiFontsFrom(const std::string& folder, float size);

// Call between frames: after the platform back end's NewFrame (which sets the display size) and before
// ImGui::NewFrame. When the dash scale of the display size differs from the baked one and has held for two calls,
// the atlas is rebaked and the renderer's font texture recreated. Returns true when it rebaked.
bool RefreshUiFonts();

// The baked font of the same face as `font` whose pixel size is nearest to `pixel_size`, and the size to draw it
// at: the baked size itself when it is within half a pixel, else `pixel_size`. A font that is not one of ours is
// returned as it is. A size picked for the first time gets its glyphs' sizes and places before it returns.
ImFont* PickUiFont(ImFont* font, float pixel_size, float* draw_size);

// Rasterises the glyphs of the UTF-8 `text` in `font`, a font PickUiFont gave, that no text showed before, and
// sends them to the renderer; call before drawing `text` with it. Nothing for a font that is not one of ours.
void RasterizeUiText(ImFont* font, const char* text);

// Forgets the loaded faces; call before destroying the toolkit context that holds them, when another context may
// follow in the same process (tests).
void ForgetUiFonts();

// The scale the fonts are baked for (pixels per layout unit).
float UiFontsScale();

// The layout text sizes every face is baked at.
const float* UiFontLayoutSizes(int* count);

}  // namespace qst::hub
