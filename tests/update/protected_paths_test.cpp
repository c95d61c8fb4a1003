/*
 * Checks the list of paths that an update must leave alone: entries are brought to one spelling
 * when added, a path is then looked up against them, and absolute paths are first turned into
 * entries relative to the game folder. The lookup relies on the entries being normalised already,
 * so the lists here are written in lower case with forward slashes.
 */
#include "update/protected_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace qst {
namespace {

// Normalising lowers the case, turns backslashes into slashes and removes leading "./" and
// trailing slashes: "./././Save-Backups/" becomes "save-backups". An entry with nothing left, such
// as "./" or "///", is not added, so it can't match by accident.
TEST(AddProtectedPath, NormalisesEveryEntry) {
  struct Case {
    std::string path;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"Games", {"games"}},
      {"./././Save-Backups/", {"save-backups"}},
      {"cache\\Downloads\\\\", {"cache/downloads"}},
      {"TobbleSkidorama.txt", {"tobbleskidorama.txt"}},
      {".", {"."}},  // one character: nothing to remove
      {"./", {}},
      {"///", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> list;
    AddProtectedPath(list, c.path);
    EXPECT_EQ(list, c.expected) << c.path;
  }
}

// A match must end at the end of the path or at a slash. "cache/downloads" therefore covers
// "Cache/Downloads" and "cache/downloads/x", but neither its parent "cache" nor
// "cache/downloadsx".
TEST(IsProtectedPath, CoversTheEntryAndEverythingUnderIt) {
  const std::vector<std::string> list = {"games", "cache/downloads", "tobbleskidorama.txt"};
  struct Case {
    std::string path;
    bool expected;
  };
  const Case cases[] = {
      {"games", true},           {"GAMES/tobble/save.dat", true}, {"Games/", true},
      {"games2", false},         {"gamesx/a", false},             {"cache", false},
      {"cache/downloads/x", true}, {"Cache/Downloads", true},      {"cache/downloadsx", false},
      {"TobbleSkidorama.txt", true}, {"tobbleskidorama.txt.old", false}, {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsProtectedPath(list, c.path), c.expected) << c.path;
}

TEST(RelativeToGameFolder, KeepsRelativePathsAndMapsAbsoluteOnesIntoTheFolder) {
  test::TempDir dir;
  const std::string game = dir / "game";
  std::filesystem::create_directories(game);
  const std::vector<std::string> paths = {
      "Games",                       // relative: as it is
      game + "/cache/../Staging/",   // inside: made relative and normalised
      game + "/update-state.txt",    // inside
      game,                          // the folder itself: dropped
      game + "/",                    // the same
      dir / "elsewhere/state.txt",   // outside: dropped
      dir / "game2/x",               // a sibling whose name begins with the folder's: outside
      "/",                           // outside
  };
  // The folder is passed with a trailing slash while the paths were built without one, so the
  // comparison must not depend on it. "cache/../Staging/" is resolved before it is lowered, giving
  // "staging".
  EXPECT_EQ(RelativeToGameFolder(paths, game + "/"),
            (std::vector<std::string>{"games", "staging", "update-state.txt"}));
}

// The folder "." has to be made absolute against the current directory before the absolute path
// can be found inside it.
TEST(RelativeToGameFolder, AcceptsARelativeGameFolder) {
  const std::string here = std::filesystem::current_path().string();
  EXPECT_EQ(RelativeToGameFolder({here + "/sub/file"}, "."), (std::vector<std::string>{"sub/file"}));
}

}  // namespace
}  // namespace qst
