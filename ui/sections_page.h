#pragma once
// A sectioned settings page, the one widget behind the launcher's settings and each game's settings: the section
// names in a column on the left, the chosen section's rows in the middle, a help panel for the focused row on the
// right and a hint bar along the bottom. The focus is on the section list or on the rows; the usual navigation
// actions and the mouse move it between the two. Sections are rebuilt every frame; only SectionsPageState
// survives a frame. Interface thread only.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/textures.h"
#include "ui/rows.h"

namespace qst {
class SettingsStore;
}

namespace qst::hub {

// One section of a page: its name (a constant text, also how it is found) and the function that adds its rows to
// the frame's list. The function holds what its rows need; a page never keeps a section past its frame.
struct Section {
  const char* name = "";
  std::function<void(dash::Rows& rows)> rows;
};

// What a page keeps between frames. A fresh record chooses the first section with the section list focused.
struct SectionsPageState {
  int selected = 0;           // the chosen section
  bool rows_focused = false;  // the rows of the chosen section have the focus, not the section list
  // One list per section index, so that each section keeps its focused row and scroll; grown as the page's
  // sections need.
  std::vector<dash::RowsState> lists;
};

// One frame of a page. The rows bound to a settings key read and write `store` (may be null for pages without
// such rows). True when the player asks to leave the page: B while the section list has the focus. A page
// without sections shows its header and hint bar, and B leaves it.
bool DrawSectionsPage(SectionsPageState& state, const std::vector<std::string>& breadcrumb,
                      const std::vector<Section>& sections, SettingsStore* store, const Texture& backdrop);

// The index of the first section named exactly `name` (same bytes, case-sensitive), or -1.
int IndexOfSection(const std::vector<Section>& sections, std::string_view name);

}  // namespace qst::hub
