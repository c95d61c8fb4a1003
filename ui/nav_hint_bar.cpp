#include "ui/nav.h"

#include "core/sounds.h"
#include "ui/dash.h"

namespace qst::hub::dash {

std::vector<HintSlot> LayoutHintBar(const std::vector<Hint>& hints) {
  const DashContext& c = GetDashContext();
  const float s = c.scale;
  std::vector<HintSlot> slots;
  // 1. Right to left, last entry first, glyphs at size 22.
  float x = c.max.x - 48.0f * s;
  const float y = c.max.y - 37.0f * s;
  for (int i = static_cast<int>(hints.size()) - 1; i >= 0; --i) {
    const Hint& hint = hints[i];
    // 3. An entry without a label takes no place (an LB just before RB is drawn with the RB entry).
    if (hint.label.empty()) continue;
    // 2. Label, glyph and the paired LB glyph.
    const float lw = MeasureText(c.font, 15.0f, hint.label.c_str()).x;
    const float g = ButtonGlyphWidth(hint.action, 22.0f) * s;
    const bool paired = hint.action == NavRB && i > 0 && hints[i - 1].action == NavLB && hints[i - 1].label.empty();
    const float p = paired ? ButtonGlyphWidth(NavLB, 22.0f) * s + 6.0f * s : 0.0f;
    const float o = x - lw - 8.0f * s - g - p;
    HintSlot slot;
    slot.index = i;
    // 4. The hover and click area.
    slot.area = Rect{ImVec2(o - 6.0f * s, y - 6.0f * s), ImVec2(x + 6.0f * s, y + 28.0f * s)};
    // 5. Glyph positions and the label's.
    slot.paired_lb = paired;
    slot.lb_glyph = ImVec2(o, y);
    slot.glyph = ImVec2(o + p, y);
    slot.label = ImVec2(x - lw, y + 2.0f * s);
    slots.push_back(slot);
    // 7.
    x = o - 30.0f * s;
  }
  return slots;
}

void DrawHintBar(const std::vector<Hint>& hints) {
  const DashContext& c = GetDashContext();
  const float s = c.scale;
  for (const HintSlot& slot : LayoutHintBar(hints)) {
    const Hint& hint = hints[slot.index];
    if (IsHovered(slot.area.min, slot.area.max))
      c.draw_list->AddRectFilled(slot.area.min, slot.area.max, IM_COL32(255, 255, 255, 25), 8.0f * s);
    if (slot.paired_lb) DrawButtonGlyph(NavLB, slot.lb_glyph, 22.0f);
    DrawButtonGlyph(hint.action, slot.glyph, 22.0f);
    DrawText(c.font, 15.0f, slot.label, IM_COL32(255, 255, 255, 224), hint.label.c_str());
    // 6. A click acts in the next frame as the action's key would; when the key itself was pressed in this
    // frame as well, the action already happened and is not repeated.
    if (IsClicked(slot.area.min, slot.area.max) && !GetNavInput().pressed[hint.action]) PressNav(hint.action);
  }
}

}  // namespace qst::hub::dash
