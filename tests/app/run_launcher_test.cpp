#include "app/run_launcher.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qst::hub {
namespace {

SDL_Event DropEvent(Uint32 type, const char* text) {
  SDL_Event event{};
  event.type = type;
  event.drop.file = text ? SDL_strdup(text) : nullptr;
  return event;
}

// Every drop event's text is SDL's allocation; one that is not freed shows up as a leak when the test ends.
TEST(RunLauncherTest, DropEventsHandFilesOverAndFreeEveryText) {
  struct Case {
    Uint32 type;
    const char* text;
    std::vector<std::string> handed_over;
  };
  const Case cases[] = {
      {SDL_DROPFILE, "/home/user/Tobble (USA).cue", {"/home/user/Tobble (USA).cue"}},
      {SDL_DROPTEXT, "some dragged words", {}},  // text is no file
      {SDL_DROPBEGIN, nullptr, {}},
      {SDL_DROPCOMPLETE, nullptr, {}},
      {SDL_DROPFILE, nullptr, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    SDL_Event event = DropEvent(c.type, c.text);
    std::vector<std::string> handed_over;
    TakeDropEvent(event, [&](const std::string& path) { handed_over.push_back(path); });
    EXPECT_EQ(handed_over, c.handed_over);
    EXPECT_EQ(event.drop.file, nullptr);
  }

  // Events of other kinds are not touched.
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_F11;
  TakeDropEvent(key, [](const std::string&) { ADD_FAILURE(); });
  EXPECT_EQ(key.key.keysym.sym, SDLK_F11);
}

}  // namespace
}  // namespace qst::hub
