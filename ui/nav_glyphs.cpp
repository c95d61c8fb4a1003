/*
 * Measures and draws the button glyphs in one of two styles, chosen by controller_active: a key
 * cap with a word, or the controller's own button. Drawing takes its width from ButtonGlyphWidth,
 * the same function a layout can ask, so the two agree while the flag does not change. Sizes and
 * returned widths are in layout units, positions are in pixels, and the scale converts between
 * them.
 */
#include "ui/nav.h"

#include "ui/dash.h"

namespace qst::hub::dash {
namespace {

// Indexed by the action's number, so the order must follow NavAction.
constexpr const char* kKeyCapWords[kNavActionCount] = {"Up", "Down", "Left", "Right", "Enter", "Esc",
                                                        "Del", "Tab",  "Q",    "E",     "Enter"};

// Text centred on a point.
void DrawCentred(ImFont* font, float size, ImVec2 centre, ImU32 colour, const char* text) {
  const ImVec2 t = MeasureText(font, size, text);
  DrawText(font, size, ImVec2(centre.x - t.x / 2.0f, centre.y - t.y / 2.0f), colour, text);
}

}  // namespace

const char* NavKeyCapWord(NavAction action) {
  // PressNav and others deal in plain numbers, so one outside the table gets an empty word instead
  // of a read past its end.
  return action >= 0 && action < kNavActionCount ? kKeyCapWords[action] : "";
}

float ButtonGlyphWidth(NavAction action, float size) {
  const DashContext& c = GetDashContext();
  if (GetNavInput().controller_active) return (action == NavLB || action == NavRB) ? 1.45f * size : size;
  // MeasureText answers in pixels, hence the division. At scale 2 and size 22, a word 30 pixels
  // wide gives 15 + 13.2 = 28.2 units, which the caller scales back to 56.4 pixels.
  return MeasureText(c.font_semibold, 0.55f * size, NavKeyCapWord(action)).x / c.scale + 0.6f * size;
}

void DrawLetterGlyph(const char* letter, ImVec2 pos, float size, ImU32 disc, ImU32 ink) {
  const DashContext& c = GetDashContext();
  const float z = size * c.scale;
  const ImVec2 centre(pos.x + z / 2.0f, pos.y + z / 2.0f);
  c.draw_list->AddCircleFilled(centre, z / 2.0f, disc, 24);
  DrawCentred(c.font_bold, 0.55f * size, centre, ink, letter);
}

void DrawButtonGlyph(NavAction action, ImVec2 pos, float size) {
  const DashContext& c = GetDashContext();
  ImDrawList* dl = c.draw_list;
  const float s = c.scale;
  const float z = size * s;
  const float w = ButtonGlyphWidth(action, size) * s;

  if (!GetNavInput().controller_active) {
    // A key cap with the key's word.
    dl->AddRect(pos, ImVec2(pos.x + w, pos.y + z), White(204), 5.0f * s, ImDrawFlags_RoundCornersAll, 1.5f * s);
    DrawCentred(c.font_semibold, 0.55f * size, ImVec2(pos.x + w / 2.0f, pos.y + z / 2.0f), White(229),
                NavKeyCapWord(action));
    return;
  }

  const ImU32 dark = IM_COL32(17, 17, 17, 255);
  switch (action) {
    case NavA: DrawLetterGlyph("A", pos, size, IM_COL32(93, 194, 30, 255), dark); break;
    case NavB: DrawLetterGlyph("B", pos, size, IM_COL32(227, 53, 43, 255), White(255)); break;
    case NavX: DrawLetterGlyph("X", pos, size, IM_COL32(42, 127, 219, 255), White(255)); break;
    case NavY: DrawLetterGlyph("Y", pos, size, IM_COL32(242, 183, 5, 255), dark); break;
    case NavLB:
    case NavRB:
      // The shoulder outline uses the middle 80% of the height: with z = 20 it runs from 2 to 18,
      // still centred on the line.
      dl->AddRect(ImVec2(pos.x, pos.y + 0.1f * z), ImVec2(pos.x + w, pos.y + 0.9f * z), White(204), 5.0f * s,
                  ImDrawFlags_RoundCornersAll, 1.5f * s);
      DrawCentred(c.font_semibold, 0.5f * size, ImVec2(pos.x + w / 2.0f, pos.y + z / 2.0f), White(229),
                  action == NavLB ? "LB" : "RB");
      break;
    case NavStart: {
      // A round button with a menu sign.
      const ImVec2 centre(pos.x + z / 2.0f, pos.y + z / 2.0f);
      dl->AddCircle(centre, z / 2.0f, White(204), 24, 1.5f * s);
      for (float dy : {-0.15f * z, 0.0f, 0.15f * z})
        dl->AddLine(ImVec2(centre.x - 0.2f * z, centre.y + dy), ImVec2(centre.x + 0.2f * z, centre.y + dy),
                    White(229), 1.5f * s);
      break;
    }
    default:
      break;  // the directions have no glyph, only their width
  }
}

}  // namespace qst::hub::dash
