/*
 * Chooses a game's settings sections by its source kind and runs the page that shows them.
 * SectionsForGame is the one source of the list, so an index from FindSection matches the order
 * that DrawGameSettings draws.
 */
#include "ui/game_settings.h"

#include <string>

#include "core/hub_config.h"
#include "ui/app_state.h"
#include "ui/home_screen_sources.h"
#include "ui/psx_game_sections.h"
#include "ui/xbox_game_sections.h"

namespace qst::hub {

std::vector<Section> SectionsForGame(AppState& app, int game) {
  // Both checks come before Games() is indexed; an invalid game yields an empty list.
  if (!app.ValidGame(game) || game >= GameCount()) return {};
  if (Games()[game].source_kind == kPlayStationSource) return PsxGameSections(app, game);
  return GameSections(app, game);
}

int FindSection(AppState& app, int game, const char* name) {
  if (name == nullptr) return -1;
  return IndexOfSection(SectionsForGame(app, game), name);
}

void DrawGameSettings(AppState& app, int game) {
  if (!app.ValidGame(game) || game >= GameCount()) return;
  GameState& state = *app.games[game];
  const std::vector<Section> sections = SectionsForGame(app, game);
  const std::vector<std::string> breadcrumb = {Games()[game].title, "Settings"};
  if (DrawSectionsPage(state.settings_page, breadcrumb, sections, state.settings.get(), GameArtThumbnail(app, game)))
    app.OpenGamePage(game);
}

}  // namespace qst::hub
