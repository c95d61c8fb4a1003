#pragma once
// The launcher's list widget: one frame's vertical list of rows inside a rectangle, used by every settings section
// and by the install screen. A caller keeps a RowsState between frames, constructs a Rows on it for the frame, adds
// rows from top to bottom, reads what the list reports and lets it go out of scope; the destructor scrolls to the
// focus, counts the rows and draws the scrollbar.
//
// Focus moves with Up and Down, the mouse focuses the row it moves onto and a click activates. Every row bound to a
// settings key reads it from the list's store and writes and saves it the moment the player changes it. Sizes are
// layout units, positions pixels (ui/dash.h). Interface thread only.

#include <imgui.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/textures.h"

namespace qst {
class SettingsStore;
}

namespace qst::hub::dash {

// What survives a frame. A default record is a fresh list whose highlight jumps to the first row.
struct RowsState {
  int focused = 0;             // index of the focused row
  float scroll = 0.0f;         // pixels the content is scrolled up
  int row_count = 0;           // focusable rows counted in the previous frame
  float content_height = 0.0f; // pixels, previous frame
  float highlight_y = -1.0f;   // pixels from the content's top; negative: jump to the focused row
};

// One option of a Choice row: the stored value and the label shown for it.
struct ChoiceOption {
  std::string value;
  std::string label;
};

// What an achievement row shows of one achievement.
struct AchievementRowData {
  std::string_view label;
  std::string_view description;
  std::string_view unachieved_description;  // shown while locked; the description when empty
  int gamerscore = 0;
  bool unlocked = false;
};

class Rows {
 public:
  Rows(RowsState& state, ImVec2 min, ImVec2 max, bool active, SettingsStore* store);
  ~Rows();
  Rows(const Rows&) = delete;
  Rows& operator=(const Rows&) = delete;

  // The base of every focusable row: focus, mouse, highlight and label. Does not move cursor_y. True when the row
  // is focused and the list active.
  bool Row(float height, const std::string& label, const std::string& help);

  // Rows that only draw; each returns the new cursor_y.
  float Heading(const std::string& text);
  float Paragraph(const std::string& text, bool dim);
  void Info(const std::string& label, const std::string& value);
  float Progress(const std::string& label, float fraction);  // negative fraction: unknown progress

  // Focusable rows.
  bool Link(const std::string& label, const std::string& help, const std::string& value);  // activated
  bool Toggle(const std::string& label, const std::string& help, std::string_view key, bool default_value);
  bool ToggleValue(const std::string& label, const std::string& help, bool& value, bool default_value);
  bool Choice(const std::string& label, const std::string& help, std::string_view key,
              const std::string& default_value, const std::vector<ChoiceOption>& options);
  bool ChoiceValue(const std::string& label, const std::string& help, int& index,
                   const std::vector<std::string>& labels, int default_index);
  bool SliderFloat(const std::string& label, const std::string& help, std::string_view key, float default_value,
                   float min_value, float max_value, float step, const char* format);
  bool SliderInt(const std::string& label, const std::string& help, std::string_view key, int default_value,
                 int min_value, int max_value, int step, const char* format);
  bool KeyBinding(const std::string& label, const std::string& binding_text);  // activated
  float AchievementRow(const Texture& icon, const AchievementRowData& achievement);

  // Fields, public in the manner of the toolkit's own state records.
  RowsState& state;
  ImVec2 min;
  ImVec2 max;
  bool active = false;             // the list has the navigation focus
  SettingsStore* store = nullptr;  // may be null: then only the rows without a key are used
  float scale = 1.0f;

  float cursor_y = 0.0f;     // top of the next row (pixels)
  float row_top = 0.0f;      // the current row
  float row_height = 0.0f;
  int row_index = 0;         // index the next focusable row gets
  bool row_focused = false;  // the current row is the focused one
  bool left_unused = false;  // Left was taken by this list and no row used it
  bool mouse_focused = false;  // the mouse moved onto another row, or a row was clicked, this frame
  bool clicked = false;        // the current row was clicked this frame
  bool nav_up = false, nav_down = false, nav_left = false, nav_right = false, nav_accept = false,
       nav_default = false;
  float focused_top = -1.0f;     // pixels from the content's top; -1 until the focused row is drawn
  float focused_bottom = -1.0f;
  std::string focused_label;
  std::string focused_help;
  std::string value_text;  // what the last choice or slider row showed as its value

 private:
  float Right() const { return max.x; }
  float Centre() const { return row_top + row_height / 2.0f; }
  // The slider rows' shared body: value in, changed out.
  bool Slider(const std::string& label, const std::string& help, float& value, float default_value,
              float min_value, float max_value, float step, bool integer, const char* format);
};

// A picture with rounded corners (radius in pixels) in a tint: how achievement icons are drawn, greyed while locked.
void DrawTintedImage(const Texture& texture, ImVec2 min, ImVec2 max, ImU32 tint, float corner_radius_px);

// The slider input of both slider rows: Right and Left step, a click on the track (or within 10 units beside it)
// jumps. A slider whose range is empty or whose step is not positive does nothing. True when the value changed.
bool ApplySliderInput(float& value, float min_value, float max_value, float step, bool focused, bool left,
                      bool right, bool clicked, ImVec2 track_min, ImVec2 track_max);

}  // namespace qst::hub::dash
