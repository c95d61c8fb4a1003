// The rows that change a value: switches, choices and sliders. Those bound to a key write it and save the store the
// moment the value changes, in the store's own words.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/settings_store.h"
#include "ui/dash.h"
#include "ui/input_snapshot.h"
#include "ui/rows.h"

namespace qst::hub::dash {
namespace {

constexpr float kRowHeight = 60.0f;
constexpr float kRightInset = 24.0f;

// The switch of a toggle row.
constexpr float kTrackLeft = 68.0f;  // from the list's right edge
constexpr float kTrackHalfHeight = 12.0f;
constexpr float kKnobRadius = 9.0f;
constexpr float kKnobInset = 12.0f;  // knob centre from the track's end

// The arrows and text of a choice row.
constexpr float kChoiceTextSize = 16.0f;
constexpr float kArrowHalf = 5.0f;
constexpr float kChoiceClickSplit = 16.0f;  // a click left of the left arrow's base plus this steps back

// The track of a slider row.
constexpr float kTrackRightGap = 64.0f;  // between the track and the value text's right edge
constexpr float kTrackWidth = 170.0f;
constexpr float kTrackHalf = 3.0f;
constexpr float kSliderKnobRadius = 8.0f;
constexpr float kTrackClickMargin = 10.0f;

constexpr const char* kCustom = "Custom";

// A slider that cannot move: an empty or reversed range, or a step that is not positive.
bool SliderIsDegenerate(float min_value, float max_value, float step) {
  return !(max_value > min_value) || !(step > 0.0f);
}

}  // namespace

bool ApplySliderInput(float& value, float min_value, float max_value, float step, bool focused, bool left,
                      bool right, bool clicked, ImVec2 track_min, ImVec2 track_max) {
  if (SliderIsDegenerate(min_value, max_value, step)) return false;
  const float before = value;
  const float scale = GetDashContext().scale;
  // 1. Keys step within the range.
  if (focused) {
    if (right)
      value = std::min(value + step, max_value);
    else if (left)
      value = std::max(value - step, min_value);
  }
  // 2. A click on the track, or just beside either end, jumps to the nearest step.
  if (clicked && IsMousePosValid()) {
    const float x = MousePos().x;
    const float width = track_max.x - track_min.x;
    if (width > 0.0f && x >= track_min.x - kTrackClickMargin * scale && x <= track_max.x + kTrackClickMargin * scale) {
      const float f = std::clamp((x - track_min.x) / width, 0.0f, 1.0f);
      value = std::round((max_value - min_value) * f / step) * step + min_value;
      // A range that is no whole number of steps would otherwise round past its end.
      value = std::clamp(value, min_value, max_value);
    }
  }
  // 3.
  return value != before;
}

bool Rows::ToggleValue(const std::string& label, const std::string& help, bool& value, bool default_value) {
  const DashContext& c = GetDashContext();
  ImDrawList* dl = c.draw_list;
  // 2. A flips; Right only switches on; X restores the default. Left is left to the caller.
  const bool f = Row(kRowHeight, label, help);
  bool changed = false;
  if ((f && nav_accept) || clicked) {
    value = !value;
    changed = true;
  }
  if (f && nav_right && !value) {
    value = true;
    changed = true;
  }
  if (f && nav_default) {
    if (value != default_value) changed = true;
    value = default_value;
  }
  // 3. The switch.
  const float right = Right() - kRightInset * scale;
  const float left = Right() - kTrackLeft * scale;
  const float h = kTrackHalfHeight * scale;
  dl->AddRectFilled(ImVec2(left, Centre() - h), ImVec2(right, Centre() + h),
                    value ? IM_COL32(93, 194, 30, 255) : White(63), h);
  const float knob_x = value ? right - kKnobInset * scale : left + kKnobInset * scale;
  dl->AddCircleFilled(ImVec2(knob_x, Centre()), kKnobRadius * scale, White(255), 20);
  // 4.
  cursor_y += kRowHeight * scale;
  return changed;
}

bool Rows::Toggle(const std::string& label, const std::string& help, std::string_view key, bool default_value) {
  // 1.
  bool value = store ? store->GetBool(key, default_value) : default_value;
  // 2-3.
  const bool changed = ToggleValue(label, help, value, default_value);
  // 4. Written at once, in the store's own words.
  if (changed && store) {
    store->Set(key, value ? store->true_word : store->false_word);
    store->Save();
  }
  return changed;
}

bool Rows::ChoiceValue(const std::string& label, const std::string& help, int& index,
                       const std::vector<std::string>& labels, int default_index) {
  const DashContext& c = GetDashContext();
  ImDrawList* dl = c.draw_list;
  const int n = static_cast<int>(labels.size());

  // 1. An index outside the labels (a value no option has) shows "Custom".
  const bool f = Row(kRowHeight, label, help);
  const bool known = index >= 0 && index < n;
  const char* text = known ? labels[index].c_str() : kCustom;
  value_text = text;

  // 3. Layout, needed by the click as well.
  const float r = Right() - kRightInset * scale;
  const float t = MeasureText(c.font, kChoiceTextSize, text).x;
  const float u = r - 36.0f * scale - t - 14.0f * scale;

  // 2, 4. Keys and clicks, each worked out from the index the row started with, so that a click and A in one
  // frame step once; from "Custom" every step lands on the first option. A list with nothing to choose from stays
  // as it is.
  const int from = known ? index : -1;
  int next = index;
  if (n > 0) {
    if (f) {
      if (nav_left) next = std::max(from - 1, 0);
      if (nav_right) next = std::min(from + 1, n - 1);
      if (nav_accept) next = (from + 1) % n;
      left_unused = false;
      if (nav_default && default_index >= 0 && default_index < n) next = default_index;
    }
    if (clicked && IsMousePosValid()) {
      if (MousePos().x < u + kChoiceClickSplit * scale)
        next = std::max(from - 1, 0);
      else
        next = (from + 1) % n;
    }
  } else if (f) {
    left_unused = false;
  }

  // 3. Arrows, dimmed at the ends, and the current label.
  const float cy = Centre();
  const float a = kArrowHalf * scale;
  const int left_alpha = AlphaOf(from < 1 ? 0.2f : 0.75f);
  const int right_alpha = AlphaOf(from < n - 1 ? 0.75f : 0.2f);
  const float left_base = u + 3.5f * scale, right_base = r - 9.5f * scale;
  dl->AddTriangleFilled(ImVec2(u - 5.0f * scale, cy), ImVec2(left_base, cy - a), ImVec2(left_base, cy + a),
                        White(left_alpha));
  dl->AddTriangleFilled(ImVec2(r - 1.0f * scale, cy), ImVec2(right_base, cy + a), ImVec2(right_base, cy - a),
                        White(right_alpha));
  const float th = MeasureText(c.font, kChoiceTextSize, text).y;
  DrawText(c.font, kChoiceTextSize, ImVec2(r - 24.0f * scale - t, cy - th / 2.0f), White(229), text);

  // 5.
  cursor_y += kRowHeight * scale;
  if (next != index && next >= 0) {
    index = next;
    return true;
  }
  return false;
}

bool Rows::Choice(const std::string& label, const std::string& help, std::string_view key,
                  const std::string& default_value, const std::vector<ChoiceOption>& options) {
  // 1.
  const std::string current = store ? store->Get(key, default_value) : default_value;
  // 2. The last option of the stored value, the first of the default.
  int index = -1, default_index = -1;
  std::vector<std::string> labels;
  labels.reserve(options.size());
  for (std::size_t i = 0; i < options.size(); ++i) {
    if (options[i].value == current) index = static_cast<int>(i);
    if (default_index < 0 && options[i].value == default_value) default_index = static_cast<int>(i);
    labels.push_back(options[i].label);
  }
  // 3.
  if (!ChoiceValue(label, help, index, labels, default_index)) return false;
  if (store) {
    store->Set(key, options[index].value);
    store->Save();
  }
  return true;
}

bool Rows::Slider(const std::string& label, const std::string& help, float& value, float default_value,
                  float min_value, float max_value, float step, bool integer, const char* format) {
  const DashContext& c = GetDashContext();
  ImDrawList* dl = c.draw_list;
  const bool f = Row(kRowHeight, label, help);

  // 2. Geometry.
  const float r = Right() - kRightInset * scale;
  const float cy = Centre();
  const ImVec2 track_min(r - (kTrackRightGap + kTrackWidth) * scale, cy - kTrackHalf * scale);
  const ImVec2 track_max(r - kTrackRightGap * scale, cy + kTrackHalf * scale);

  // 3. Input; a slider that cannot move ignores it all.
  bool changed = ApplySliderInput(value, min_value, max_value, step, f, nav_left, nav_right, clicked, track_min,
                                  track_max);
  if (f) {
    left_unused = false;
    if (nav_default && !SliderIsDegenerate(min_value, max_value, step)) {
      const bool differs = integer ? static_cast<int>(value) != static_cast<int>(default_value)
                                   : value != default_value;
      if (differs) changed = true;
      value = default_value;
    }
  }

  // 4. The track and its knob.
  float fraction = 0.0f;
  if (max_value > min_value) fraction = std::clamp((value - min_value) / (max_value - min_value), 0.0f, 1.0f);
  DrawProgressBar(track_min, track_max, fraction, White(255));
  dl->AddCircleFilled(ImVec2(track_min.x + (track_max.x - track_min.x) * fraction, cy), kSliderKnobRadius * scale,
                      White(255), 20);

  // 5. The value as the caller formats it.
  char text[32];
  if (integer)
    std::snprintf(text, sizeof(text), format, static_cast<int>(value));
  else
    std::snprintf(text, sizeof(text), format, static_cast<double>(value));
  value_text = text;
  const ImVec2 ts = MeasureText(c.font, 16.0f, text);
  DrawTextRight(c.font, 16.0f, ImVec2(r, cy - ts.y / 2.0f), White(229), text);

  // 6.
  cursor_y += kRowHeight * scale;
  return changed;
}

bool Rows::SliderFloat(const std::string& label, const std::string& help, std::string_view key, float default_value,
                       float min_value, float max_value, float step, const char* format) {
  float value = store ? store->GetFloat(key, default_value) : default_value;
  if (!Slider(label, help, value, default_value, min_value, max_value, step, false, format)) return false;
  if (store) {
    store->SetFloat(key, value, step < 0.1f ? 2 : 1);
    store->Save();
  }
  return true;
}

bool Rows::SliderInt(const std::string& label, const std::string& help, std::string_view key, int default_value,
                     int min_value, int max_value, int step, const char* format) {
  float value = static_cast<float>(store ? store->GetInt(key, default_value) : default_value);
  if (!Slider(label, help, value, static_cast<float>(default_value), static_cast<float>(min_value),
              static_cast<float>(max_value), static_cast<float>(step), true, format))
    return false;
  if (store) {
    store->Set(key, std::to_string(static_cast<int>(value)));
    store->Save();
  }
  return true;
}

}  // namespace qst::hub::dash
