/*
 * Draws the text, pictures, gradients, buttons and header that the screens are built from, all
 * into the draw list of the shared dash context. The context must be filled by BeginDash first,
 * and replacing its draw_list redirects every helper here. Text is measured and drawn through the
 * same font choice, so a box sized by MeasureText fits what DrawText puts in it. Sizes are
 * multiplied by the context's scale on the way to the draw list, while positions and measured
 * results are already pixels. Nothing is remembered between calls; moving parts follow the
 * toolkit's clock.
 */
#include "ui/dash_draw.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "core/sounds.h"
#include "core/ui_fonts.h"
#include "ui/dash.h"

namespace qst::hub::dash {
namespace {

// A corner badge, in layout units.
constexpr float kBadgeSize = 12.0f;
constexpr float kBadgeInset = 8.0f;
constexpr float kBadgeRadius = 4.0f;
const ImVec2 kBadgePad(7.0f, 3.0f);

// Going through intptr_t gives the cast an integer as wide as a pointer, whatever type the id
// itself has.
ImTextureID TexId(const Texture& t) { return reinterpret_cast<ImTextureID>(static_cast<intptr_t>(t.id)); }

// The baked font nearest to the wanted pixel size, and the size to draw it at.
ImFont* Resolve(ImFont* font, float size, float* pixel_size) {
  const DashContext& c = GetDashContext();
  // A null font means the dash's regular one, or the toolkit's current font while the context has
  // none. The size is scaled before picking: 16 units at scale 1.5 ask for 24 pixels.
  if (!font) font = c.font ? c.font : ImGui::GetFont();
  return PickUiFont(font, size * c.scale, pixel_size);
}

}  // namespace

// Takes size and wrap width in units but answers in pixels, so a caller working in units must
// divide by the scale, as ButtonWidth does. A wrap of 0 means no wrapping.
ImVec2 MeasureText(ImFont* font, float size, const char* text, float wrap_width) {
  float px = 0.0f;
  ImFont* f = Resolve(font, size, &px);
  const float wrap = wrap_width > 0.0f ? wrap_width * GetDashContext().scale : 0.0f;
  return f->CalcTextSizeA(px, FLT_MAX, wrap, text);
}

void DrawText(ImFont* font, float size, ImVec2 pos, ImU32 colour, const char* text, float wrap_width) {
  DashContext& c = GetDashContext();
  float px = 0.0f;
  ImFont* f = Resolve(font, size, &px);
  const float wrap = wrap_width > 0.0f ? wrap_width * c.scale : 0.0f;
  RasterizeUiText(f, text);
  c.draw_list->AddText(f, px, pos, colour, text, nullptr, wrap);
}

void DrawTextRight(ImFont* font, float size, ImVec2 pos, ImU32 colour, const char* text) {
  const ImVec2 s = MeasureText(font, size, text);
  DrawText(font, size, ImVec2(pos.x - s.x, pos.y), colour, text);
}

void DrawPanel(ImVec2 min, ImVec2 max, float alpha) {
  DashContext& c = GetDashContext();
  c.draw_list->AddRectFilled(min, max, White(AlphaOf(alpha)), 10.0f * c.scale);
}

void DrawChevron(ImVec2 centre, float h, ImU32 colour) {
  DashContext& c = GetDashContext();
  const float hp = h * c.scale;
  // From top left to the tip on the right and back to bottom left, left open. With h = 5 at scale
  // 1 the mark is 4 pixels wide and 10 high.
  const ImVec2 points[3] = {ImVec2(centre.x - 0.4f * hp, centre.y - hp), ImVec2(centre.x + 0.4f * hp, centre.y),
                            ImVec2(centre.x - 0.4f * hp, centre.y + hp)};
  c.draw_list->AddPolyline(points, 3, colour, ImDrawFlags_None, 1.8f * c.scale);
}

void DrawImageCover(const Texture& texture, ImVec2 min, ImVec2 max, float alpha, float alignment,
                    float corner_radius_px) {
  // The size checks here and below also keep zero out of the two aspect ratio divisions.
  if (texture.id == 0 || alpha <= 0.0f || texture.width <= 0 || texture.height <= 0) return;
  const float w = max.x - min.x, h = max.y - min.y;
  if (w <= 0.0f || h <= 0.0f) return;
  const float ta = static_cast<float>(texture.width) / static_cast<float>(texture.height);
  const float ra = w / h;
  ImVec2 uv0(0.0f, 0.0f), uv1(1.0f, 1.0f);
  // The cropping is done in texture coordinates, so the rectangle itself stays whole. A 1920 x
  // 1080 picture in a square shows 1 / 1.778 = 0.5625 of its width; with alignment 0.5 that is u
  // from 0.219 to 0.781.
  if (ta > ra) {
    // Wider than the rectangle: crop the sides, keeping the aligned part.
    uv0.x = (1.0f - ra / ta) * alignment;
    uv1.x = uv0.x + ra / ta;
  } else {
    // Taller: crop top and bottom around the middle.
    uv0.y = (1.0f - ta / ra) / 2.0f;
    // The alignment plays no part vertically: a 500 x 1000 picture in a square shows v from 0.25
    // to 0.75.
    uv1.y = uv0.y + ta / ra;
  }
  const ImU32 tint = White(AlphaOf(alpha));
  ImDrawList* dl = GetDashContext().draw_list;
  if (corner_radius_px > 0.0f)
    dl->AddImageRounded(TexId(texture), min, max, uv0, uv1, tint, corner_radius_px, ImDrawFlags_RoundCornersAll);
  else
    dl->AddImage(TexId(texture), min, max, uv0, uv1, tint);
}

void DrawImageFit(const Texture& texture, ImVec2 min, ImVec2 max, float corner_radius_px) {
  if (texture.id == 0 || texture.width <= 0 || texture.height <= 0) return;
  const float w = max.x - min.x, h = max.y - min.y;
  if (w <= 0.0f || h <= 0.0f) return;
  const float ta = static_cast<float>(texture.width) / static_cast<float>(texture.height);
  const float ra = w / h;
  DrawImageCover(texture, min, max, 1.0f, 0.5f, corner_radius_px);
  // The cover already drawn is the final picture when little is cropped. A 4:3 picture in a 3:2
  // rectangle gives 0.889, off by 0.111, and stops here; a 16:9 picture in a square gives 1.778
  // and goes on.
  if (std::fabs(ta / ra - 1.0f) < 0.15f) return;
  // Letterbox: the whole picture, as large as fits, over a dimmed copy of the cover.
  ImDrawList* dl = GetDashContext().draw_list;
  dl->AddRectFilled(min, max, Black(158), corner_radius_px);
  // w / ta is the picture's height at full width; when that exceeds h, the height is the limit. A
  // square picture in a 300 x 200 rectangle would need 300, so it is drawn 200 x 200 in the
  // middle.
  const bool height_bound = h < w / ta;
  const float half_w = (height_bound ? ta * h : w) / 2.0f;
  const float half_h = (height_bound ? h : w / ta) / 2.0f;
  const ImVec2 centre((min.x + max.x) / 2.0f, (min.y + max.y) / 2.0f);
  dl->AddImage(TexId(texture), ImVec2(centre.x - half_w, centre.y - half_h),
               ImVec2(centre.x + half_w, centre.y + half_h));
}

void DrawBackgroundArt(const Texture& texture, float alpha, float alignment) {
  const DashContext& c = GetDashContext();
  // The context's rectangle includes the page shift, so the picture slides in with the page.
  DrawImageCover(texture, c.min, c.max, alpha, alignment, 0.0f);
}

void DrawPageShade() {
  const DashContext& c = GetDashContext();
  ImDrawList* dl = c.draw_list;
  const float x0 = c.min.x, y0 = c.min.y, w = c.size.x, h = c.size.y;
  // The toolkit takes the four colours clockwise from the top left, hence the order of the
  // arguments in both lambdas.
  auto horizontal = [&](float xa, float xb, int left, int right) {
    dl->AddRectFilledMultiColor(ImVec2(xa, y0), ImVec2(xb, y0 + h), Black(left), Black(right), Black(right),
                                Black(left));
  };
  auto vertical = [&](float ya, float yb, int top, int bottom) {
    dl->AddRectFilledMultiColor(ImVec2(x0, ya), ImVec2(x0 + w, yb), Black(top), Black(top), Black(bottom),
                                Black(bottom));
  };
  // Neighbouring bands meet at the same alpha (140 here, 153 below), which hides the seam; change
  // both sides together. At a width of 1280 pixels the left shade ends at 896.
  horizontal(x0, x0 + 0.38f * w, 234, 140);
  horizontal(x0 + 0.38f * w, x0 + 0.7f * w, 140, 0);
  vertical(y0 + 0.4f * h, y0 + 0.66f * h, 0, 153);
  vertical(y0 + 0.66f * h, y0 + h, 153, 255);
  // Laid over the others, this darkens the strip behind the breadcrumb and the clock.
  vertical(y0, y0 + 110.0f * c.scale, 178, 0);
}

void DrawSettingsBackdrop(const Texture& texture) {
  const DashContext& c = GetDashContext();
  ImDrawList* dl = c.draw_list;
  dl->AddRectFilled(c.min, c.max, IM_COL32(10, 10, 12, 255));
  if (texture.id != 0 && texture.width > 0 && texture.height > 0 && c.size.y > 0.0f) {
    const float ta = static_cast<float>(texture.width) / static_cast<float>(texture.height);
    const float sa = c.size.x / c.size.y;
    // The cut taken from each side when the picture is wider than the dash: with ratios 2.0 and
    // 1.6 it is (1 - 0.8) / 2 = 0.1, so u runs from 0.1 to 0.9.
    const float crop = ta > sa ? (1.0f - sa / ta) / 2.0f : 0.0f;
    dl->AddImage(TexId(texture), c.min, c.max, ImVec2(crop, 0.0f), ImVec2(1.0f - crop, 1.0f),
                 IM_COL32(95, 95, 100, 255));
  }
  dl->AddRectFilledMultiColor(c.min, c.max, Black(89), Black(25), Black(63), Black(140));
}

void DrawProgressBar(ImVec2 min, ImVec2 max, float fraction, ImU32 colour) {
  ImDrawList* dl = GetDashContext().draw_list;
  const float r = (max.y - min.y) / 2.0f;
  const float width = max.x - min.x;
  dl->AddRectFilled(min, max, White(35), r);
  if (fraction < 0.0f) {
    // Unknown progress: a block sweeps across once every 1 / 0.6 s.
    const float block = 0.3f * width;
    const float phase = static_cast<float>(std::fmod(ImGui::GetTime() * 0.6, 1.0));
    // The block starts wholly left of the track and ends wholly right of it, so its jump back is
    // not seen. On a track 100 wide the block is 30 and its left edge runs from -30 to 100; the
    // two lines below cut off what sticks out.
    const float left = min.x - block + (width + block) * phase;
    const float a = std::max(left, min.x);
    const float b = std::min(left + block, max.x);
    if (b > a) dl->AddRectFilled(ImVec2(a, min.y), ImVec2(b, max.y), colour, r);
  } else if (fraction > 0.0f) {
    // Fractions above 1 fill the track exactly, and 0 leaves it bare.
    dl->AddRectFilled(min, ImVec2(min.x + width * std::min(fraction, 1.0f), max.y), colour, r);
  }
}

bool DrawHeader(const std::vector<std::string>& breadcrumb, bool show_gear) {
  const DashContext& c = GetDashContext();
  ImDrawList* dl = c.draw_list;
  const float s = c.scale;
  const float y = c.min.y + 22.0f * s;
  // 1. Breadcrumb: earlier parts dimmed, the last one bright, chevrons between.
  float x = c.min.x + 48.0f * s;
  for (size_t i = 0; i < breadcrumb.size(); ++i) {
    const bool last = i + 1 == breadcrumb.size();
    ImFont* font = last ? c.font_semibold : c.font;
    const char* text = breadcrumb[i].c_str();
    // A dark copy slightly right and below serves as a shadow, so it has to be drawn before the
    // bright text.
    DrawText(font, 16.0f, ImVec2(x + 1.0f, y + 1.5f * s), Black(153), text);
    DrawText(font, 16.0f, ImVec2(x, y), last ? White(255) : White(153), text);
    x += MeasureText(font, 16.0f, text).x;
    if (!last) {
      DrawChevron(ImVec2(x + 14.0f * s, y + 11.0f * s), 5.0f, White(127));
      // The chevron sits at the middle of this 28 unit gap.
      x += 28.0f * s;
    }
  }
  // 2.
  float e = c.max.x - 48.0f * s;
  bool clicked = false;
  // 3. The gear: eight spokes and two rings.
  if (show_gear) {
    const ImVec2 centre(e - 11.0f * s, y + 11.0f * s);
    // The box for hover and click is 36 units square, larger than the gear, whose spokes reach 10
    // units from the centre.
    const ImVec2 a(centre.x - 18.0f * s, centre.y - 18.0f * s), b(centre.x + 18.0f * s, centre.y + 18.0f * s);
    if (IsHovered(a, b)) dl->AddCircleFilled(centre, 18.0f * s, White(38));
    for (int k = 0; k < 8; ++k) {
      const float angle = static_cast<float>(k) * 3.14159265f / 4.0f;
      const ImVec2 dir(std::cos(angle), std::sin(angle));
      dl->AddLine(ImVec2(centre.x + dir.x * 6.2f * s, centre.y + dir.y * 6.2f * s),
                  ImVec2(centre.x + dir.x * 10.0f * s, centre.y + dir.y * 10.0f * s), White(216), 3.0f * s);
    }
    dl->AddCircle(centre, 6.6f * s, White(216), 24, 1.8f * s);
    dl->AddCircle(centre, 2.8f * s, White(216), 16, 1.8f * s);
    // IsClicked plays the activation sound itself and is false while the dialog is open, so the
    // caller only has to act on the result.
    clicked = IsClicked(a, b);
    // Makes room for the gear; without it the clock moves out to the 48 unit margin.
    e -= 44.0f * s;
  }
  // 4. The clock.
  const std::string clock = ClockText();
  DrawTextRight(c.font, 16.0f, ImVec2(e + 1.0f, y + 1.5f * s), Black(153), clock.c_str());
  DrawTextRight(c.font, 16.0f, ImVec2(e, y), White(216), clock.c_str());
  return clicked;
}

std::string ClockTextOf(const std::tm& local_time) {
  char buf[32];
  // strftime returns 0 when the text does not fit, and the buffer must not be read then.
  if (std::strftime(buf, sizeof(buf), "%I:%M %p", &local_time) == 0) return std::string();
  std::string text(buf);
  if (!text.empty() && text[0] == '0') text.erase(0, 1);
  return text;
}

std::string ClockText() {
  const std::time_t now = std::time(nullptr);
  // localtime hands out a shared buffer that a later call may overwrite, so it is turned into text
  // at once; a null result gives an empty clock.
  const std::tm* local = std::localtime(&now);
  return local ? ClockTextOf(*local) : std::string();
}

void DrawCornerBadge(ImVec2 min, ImVec2 max, const char* text) {
  const DashContext& c = GetDashContext();
  const float s = c.scale;
  const ImVec2 ts = MeasureText(c.font_semibold, kBadgeSize, text);
  const float w = ts.x + 2.0f * kBadgePad.x * s, h = ts.y + 2.0f * kBadgePad.y * s;
  // Placed from the bottom up, so a taller text grows upwards. At scale 1, with the bottom at 200
  // and a text 12 high, the box is 18 high and starts at 174.
  const ImVec2 a(min.x + kBadgeInset * s, max.y - kBadgeInset * s - h);
  c.draw_list->AddRectFilled(a, ImVec2(a.x + w, a.y + h), Black(191), kBadgeRadius * s);
  DrawText(c.font_semibold, kBadgeSize, ImVec2(a.x + kBadgePad.x * s, a.y + kBadgePad.y * s), White(255), text);
}

float ButtonWidth(const char* label, bool play_icon) {
  const DashContext& c = GetDashContext();
  const float label_units = MeasureText(c.font_semibold, 16.0f, label).x / c.scale;
  // 52 is the 26 units DrawButton leaves before the content and as much after it; 22 is its step
  // past the play sign. These numbers must change together. A 60 unit label gives 112, or 134 with
  // the sign.
  return label_units + 52.0f + (play_icon ? 22.0f : 0.0f);
}

// A focused button also takes the next focus ring slot, so the order in which rings are drawn
// decides which one glides from where.
Rect DrawButton(ImVec2 pos, const char* label, bool primary, bool focused, bool play_icon, float height) {
  const DashContext& c = GetDashContext();
  ImDrawList* dl = c.draw_list;
  const float s = c.scale;
  // 1. A pill as wide as its label.
  const float w = ButtonWidth(label, play_icon) * s;
  const float h = height * s;
  const Rect r{pos, ImVec2(pos.x + w, pos.y + h)};
  // 2. Fill.
  const bool hovered = IsHovered(r.min, r.max);
  // Hovering dims a primary button, which is already fully white, and brightens the others from
  // alpha 33 to 51.
  const float fill = primary ? (hovered ? 0.92f : 1.0f) : (hovered ? 0.2f : 0.13f);
  dl->AddRectFilled(r.min, r.max, White(AlphaOf(fill)), h / 2.0f);
  // 3.
  if (focused) DrawFocusRing(r.min, r.max, height / 2.0f);
  // 4. Label, after the play sign when there is one.
  const ImU32 ink = primary ? IM_COL32(17, 17, 20, 255) : White(255);
  const ImVec2 text_size = MeasureText(c.font_semibold, 16.0f, label);
  float x = pos.x + 26.0f * s;
  const float cy = pos.y + h / 2.0f;
  if (play_icon) {
    dl->AddTriangleFilled(ImVec2(x, cy - 7.0f * s), ImVec2(x, cy + 7.0f * s), ImVec2(x + 12.0f * s, cy), ink);
    x += 22.0f * s;
  }
  DrawText(c.font_semibold, 16.0f, ImVec2(x, cy - text_size.y / 2.0f), ink, label);
  // 5.
  return r;
}

}  // namespace qst::hub::dash
