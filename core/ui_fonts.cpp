#include "core/ui_fonts.h"

#include <SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/file_helpers.h"
#include "core/gl_functions.h"
#include "core/ui_fonts_atlas.h"

namespace qst::hub {
namespace {

// The folder and files of the interface's typefaces (regular, semibold, bold) on this system.
constexpr const char* kFontsFolder = "/usr/share/fonts/truetype/open-sans/";
constexpr const char* kFontFiles[3] = {"OpenSans-Regular.ttf", "OpenSans-Semibold.ttf", "OpenSans-Bold.ttf"};

// A font file larger than this is not a font we want to bake.
constexpr long kMaxFontFileBytes = 32L * 1024 * 1024;

// Every text size the screens draw at, in layout units (a layout unit is one pixel of the 1280 x 720 design).
constexpr float kLayoutSizes[] = {9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20, 22, 26, 28, 32, 48, 54};
constexpr int kMaxSizes = static_cast<int>(sizeof(kLayoutSizes) / sizeof(kLayoutSizes[0])) + 1;

// Text below this pixel size is rasterised at kOversampleH steps per pixel, so that each glyph can stand at the
// typeface's own fractional position; snapped to whole pixels, small text gets uneven letter spacing. Larger text
// keeps whole-pixel glyphs: there half a pixel is too little to see, and oversampling it would triple the biggest
// part of the atlas.
constexpr float kOversampleBelowPixels = 24.0f;
constexpr int kOversampleH = 3;

// Basic Latin and Latin-1, Latin Extended-A and -B, General Punctuation (dashes, quotes, the ellipsis).
const ImWchar kGlyphRanges[] = {0x0020, 0x00FF, 0x0100, 0x024F, 0x2000, 0x206F, 0};

// One typeface: its font file and the atlas fonts it is baked into, one per layout size. The atlas reads the
// file from here, every size of a face the one copy, so it lives as long as the atlas's inputs.
struct Face {
  std::vector<unsigned char> ttf;
  bool built_in = false;
  ImFont* fonts[kMaxSizes] = {};
};

struct FontsState {
  ImFontAtlas* atlas = nullptr;  // the atlas the faces live in; another atlas means another context
  std::vector<Face> faces;       // distinct faces; a fallback shares its face
  std::vector<unsigned char> built_in_ttf;
  float layout_sizes[kMaxSizes] = {};
  int size_count = 0;
  int handle_index = 0;        // the size of the three handles LoadUiFonts returned, drawn into the atlas at once
  float scale = 1.0f;          // the scale of the baked fonts
  float pending_scale = 0.0f;  // a new scale seen once, baked when seen again
  GLuint texture = 0;          // the renderer's copy of the atlas, once there is a renderer
  const unsigned char* texture_pixels = nullptr;  // the build's pixels it was made from
};

FontsState g_fonts;

// The dash's scale for a display size: the 1280 x 720 design fitted into it.
float ScaleFor(ImVec2 size) {
  if (size.x <= 0.0f || size.y <= 0.0f) return 0.0f;
  return std::min(size.y / 720.0f, size.x / 1280.0f);
}

// The display size before the first frame is the size of the window whose GL context is current.
float StartScale() {
  float scale = ScaleFor(ImGui::GetIO().DisplaySize);
  if (scale > 0.0f) return scale;
  if (SDL_Window* window = SDL_GL_GetCurrentWindow()) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    scale = ScaleFor(ImVec2(static_cast<float>(w), static_cast<float>(h)));
  }
  return scale > 0.0f ? scale : 1.0f;
}

// The file's bytes when it is a font stb_truetype can open; empty otherwise. The toolkit asserts on a file that
// is not a font, so nothing unchecked reaches it.
std::vector<unsigned char> ReadFontFile(const std::string& path) {
  std::vector<unsigned char> bytes;
  std::FILE* f = OpenUtf8File(path, "rb");
  if (!f) return bytes;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    const long size = std::ftell(f);
    if (size > 0 && size <= kMaxFontFileBytes && std::fseek(f, 0, SEEK_SET) == 0) {
      bytes.resize(static_cast<size_t>(size));
      if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) bytes.clear();
    }
  }
  std::fclose(f);
  if (bytes.empty()) return bytes;
  const int offset = stbtt_GetFontOffsetForIndex(bytes.data(), 0);
  stbtt_fontinfo info;
  if (offset < 0 || !stbtt_InitFont(&info, bytes.data(), offset)) bytes.clear();
  return bytes;
}

// The toolkit's built-in font as a font file, taken from the atlas that decompresses it.
std::vector<unsigned char> BuiltInFontBytes(ImFontAtlas* atlas) {
  atlas->Clear();
  atlas->AddFontDefault();
  const ImFontConfig& cfg = atlas->ConfigData.back();
  const auto* data = static_cast<const unsigned char*>(cfg.FontData);
  std::vector<unsigned char> bytes(data, data + cfg.FontDataSize);
  atlas->Clear();
  return bytes;
}

ImFontConfig ConfigFor(Face& face, float pixel_size) {
  ImFontConfig cfg;
  cfg.FontData = face.ttf.data();
  cfg.FontDataSize = static_cast<int>(face.ttf.size());
  cfg.FontDataOwnedByAtlas = false;
  cfg.SizePixels = pixel_size;
  cfg.GlyphRanges = kGlyphRanges;
  const bool small = pixel_size < kOversampleBelowPixels;
  cfg.OversampleH = small ? kOversampleH : 1;
  cfg.OversampleV = 1;
  cfg.PixelSnapH = !small;
  if (face.built_in) cfg.GlyphOffset.y = std::floor(pixel_size / 13.0f);
  std::snprintf(cfg.Name, sizeof(cfg.Name), "%s, %.1fpx", face.built_in ? "built-in" : "interface", pixel_size);
  return cfg;
}

bool HasRenderer() { return ImGui::GetIO().BackendRendererUserData != nullptr && Gl().TexImage2D != nullptr; }

// The renderer's copy of the atlas: one channel, read as white with the atlas's coverage as alpha, which is what
// the renderer back end's own four-channel copy holds, in a quarter of the memory. Made anew for every build;
// then only the rows that glyphs were drawn into since go up.
void UploadAtlas(FontsState& st) {
  int first = 0, end = 0;
  const bool written = TakeWrittenRows(&first, &end);
  if (!HasRenderer() || st.atlas != ImGui::GetIO().Fonts || !st.atlas->TexPixelsAlpha8) return;
  const GlFunctions& gl = Gl();
  ImFontAtlas* atlas = st.atlas;
  const bool fresh = st.texture == 0 || st.texture_pixels != atlas->TexPixelsAlpha8;
  if (!fresh && !written) return;
  if (st.texture == 0) {
    gl.GenTextures(1, &st.texture);
    gl.BindTexture(GL_TEXTURE_2D, st.texture);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ONE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
  } else {
    gl.BindTexture(GL_TEXTURE_2D, st.texture);
  }
  // The atlas is 512 to 4096 pixels wide, so its rows meet any unpack alignment. Made empty: what can be sampled
  // of it is what the written rows hold (a driver without sub-image uploads gets every row every time).
  if (fresh || !gl.TexSubImage2D) {
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas->TexWidth, atlas->TexHeight, 0, GL_RED, GL_UNSIGNED_BYTE,
                  gl.TexSubImage2D ? nullptr : atlas->TexPixelsAlpha8);
    st.texture_pixels = atlas->TexPixelsAlpha8;
  }
  if (written && gl.TexSubImage2D) {
    gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, first, atlas->TexWidth, end - first, GL_RED, GL_UNSIGNED_BYTE,
                     atlas->TexPixelsAlpha8 + static_cast<size_t>(first) * static_cast<size_t>(atlas->TexWidth));
  }
  atlas->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(st.texture)));
}

// The renderer back end makes its device objects on its first frame, its own font texture among them: a
// four-channel copy of the whole atlas. Made now, before the atlas holds our fonts, that texture is the toolkit's
// small default one, and it is dropped at once for ours.
void TakeOverFontTexture() {
  if (!HasRenderer()) return;
  if (ImGui::GetIO().Fonts->TexID == nullptr) ImGui_ImplOpenGL3_CreateDeviceObjects();
  ImGui_ImplOpenGL3_DestroyFontsTexture();
}

// Packs the atlas with every face at every size for `scale`, creating the fonts on the first call and reusing
// them afterwards so that the handles stay valid, and draws the handles' size into it whole; of the other sizes,
// each glyph is drawn when a text first shows it. False when the atlas failed to build.
bool Bake(FontsState& st, float scale) {
  ImFontAtlas* atlas = st.atlas;
  atlas->ClearInputData();
  atlas->ClearTexData();
  // Fifty-odd fonts make a tall atlas; rounding its height up to a power of two would waste up to half of it.
  atlas->Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
  UseLazyFontBuilder(atlas);
  for (Face& face : st.faces) {
    for (int k = 0; k < st.size_count; ++k) {
      // Not AddFont: it copies a font file it does not own, once for every size. The atlas owns the font
      // objects and frees them with itself; a font object, once made, stays across rebakes, with new input.
      if (!face.fonts[k]) {
        face.fonts[k] = IM_NEW(ImFont);
        atlas->Fonts.push_back(face.fonts[k]);
      }
      ImFontConfig cfg = ConfigFor(face, st.layout_sizes[k] * scale);
      cfg.DstFont = face.fonts[k];
      atlas->ConfigData.push_back(cfg);
    }
  }
  st.scale = scale;
  st.texture_pixels = nullptr;  // a new build: the renderer's copy is made anew
  if (!atlas->Build()) return false;
  for (Face& face : st.faces) DrawFontGlyphs(face.fonts[st.handle_index]);
  UploadAtlas(st);
  return true;
}

const Face* FaceOf(ImFont* font, int* index) {
  if (!font || g_fonts.atlas != ImGui::GetIO().Fonts) return nullptr;
  for (const Face& face : g_fonts.faces)
    for (int k = 0; k < g_fonts.size_count; ++k)
      if (face.fonts[k] == font) {
        *index = k;
        return &face;
      }
  return nullptr;
}

}  // namespace

UiFonts LoadUiFonts(float size) { return LoadUiFontsFrom(kFontsFolder, size); }

UiFonts LoadUiFontsFrom(const std::string& folder, float size) {
  ForgetUiFonts();
  TakeOverFontTexture();
  FontsState& st = g_fonts;
  st.atlas = ImGui::GetIO().Fonts;

  // The sizes to bake: the screens' sizes and the size asked for.
  std::vector<float> sizes(std::begin(kLayoutSizes), std::end(kLayoutSizes));
  if (size > 0.0f && std::find(sizes.begin(), sizes.end(), size) == sizes.end()) sizes.push_back(size);
  std::sort(sizes.begin(), sizes.end());
  st.size_count = static_cast<int>(sizes.size());
  std::copy(sizes.begin(), sizes.end(), st.layout_sizes);
  st.handle_index = static_cast<int>(std::find(sizes.begin(), sizes.end(), size) - sizes.begin());
  if (st.handle_index >= st.size_count) st.handle_index = 0;

  // Read the three faces; a face that is missing or not a font takes another's place below.
  std::vector<unsigned char> files[3];
  const std::string dir = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  for (int i = 0; i < 3; ++i) files[i] = ReadFontFile(dir + kFontFiles[i]);

  int face_of[3] = {-1, -1, -1};  // regular, semibold, bold -> index into st.faces
  auto add_face = [&](std::vector<unsigned char> bytes, bool built_in) {
    Face face;
    face.ttf = std::move(bytes);
    face.built_in = built_in;
    st.faces.push_back(std::move(face));
    return static_cast<int>(st.faces.size()) - 1;
  };
  const float scale = StartScale();
  st.built_in_ttf = BuiltInFontBytes(st.atlas);
  if (!files[0].empty()) face_of[0] = add_face(std::move(files[0]), false);
  if (!files[1].empty()) face_of[1] = add_face(std::move(files[1]), false);
  if (!files[2].empty()) face_of[2] = add_face(std::move(files[2]), false);
  if (face_of[0] < 0) face_of[0] = add_face(st.built_in_ttf, true);
  if (face_of[2] < 0) face_of[2] = face_of[0];
  if (face_of[1] < 0) face_of[1] = face_of[2];

  // A face stb_truetype accepts can still fail to bake; then the built-in font stands in for all three.
  st.atlas->Clear();
  if (!Bake(st, scale)) {
    st.atlas->Clear();
    st.faces.clear();
    add_face(st.built_in_ttf, true);
    face_of[0] = face_of[1] = face_of[2] = 0;
    Bake(st, scale);
  }

  UiFonts fonts;
  fonts.regular = st.faces[face_of[0]].fonts[st.handle_index];
  fonts.semibold = st.faces[face_of[1]].fonts[st.handle_index];
  fonts.bold = st.faces[face_of[2]].fonts[st.handle_index];
  fonts.size = size;
  ImGui::GetIO().FontDefault = fonts.regular;
  return fonts;
}

bool RefreshUiFonts() {
  FontsState& st = g_fonts;
  ImGuiIO& io = ImGui::GetIO();
  if (st.faces.empty() || st.atlas != io.Fonts) return false;
  const float wanted = ScaleFor(io.DisplaySize);
  if (wanted <= 0.0f || wanted == st.scale) {
    st.pending_scale = 0.0f;
    return false;
  }
  // While a window edge is dragged the scale changes every frame; bake once it holds.
  if (wanted != st.pending_scale) {
    st.pending_scale = wanted;
    return false;
  }
  st.pending_scale = 0.0f;

  // The renderer's copy of the atlas is made again from the new one.
  if (!Bake(st, wanted)) {
    // The faces baked before, so this is unexpected; keep the toolkit drawable with the built-in font.
    for (Face& face : st.faces) {
      face.ttf = st.built_in_ttf;
      face.built_in = true;
    }
    Bake(st, wanted);
  }
  return true;
}

ImFont* PickUiFont(ImFont* font, float pixel_size, float* draw_size) {
  *draw_size = pixel_size;
  int k = 0;
  const Face* face = FaceOf(font, &k);
  if (!face) return font;
  ImFont* best = font;
  float best_diff = 1e30f;
  for (int i = 0; i < g_fonts.size_count; ++i) {
    const float diff = std::fabs(face->fonts[i]->FontSize - pixel_size);
    if (diff < best_diff) {
      best_diff = diff;
      best = face->fonts[i];
    }
  }
  if (best_diff <= 0.5f) *draw_size = best->FontSize;
  // A size picked for the first time gets its glyphs now; their pixels come with the first text drawn in it.
  if (!HasGlyphs(best)) SetUpFont(best);
  return best;
}

void RasterizeUiText(ImFont* font, const char* text) {
  int k = 0;
  if (text == nullptr || !FaceOf(font, &k)) return;
  if (DrawFontGlyphs(font, text)) UploadAtlas(g_fonts);
}

void ForgetUiFonts() {
  FontsState& st = g_fonts;
  if (st.texture != 0 && Gl().DeleteTextures) Gl().DeleteTextures(1, &st.texture);
  if (st.texture != 0 && ImGui::GetCurrentContext() && st.atlas == ImGui::GetIO().Fonts) st.atlas->SetTexID(nullptr);
  ForgetLazyFontBuild();
  st = FontsState();
}

float UiFontsScale() { return g_fonts.scale; }

const float* UiFontLayoutSizes(int* count) {
  *count = g_fonts.size_count;
  return g_fonts.layout_sizes;
}

}  // namespace qst::hub
