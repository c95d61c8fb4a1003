/*
 * Checks that JoinPath adds a slash only when the folder is neither empty nor already ends in one;
 * an empty name still gets it, so "/a" and "" give "/a/".
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <string>

namespace qst::plat {
namespace {

TEST(JoinPathTest, OneSeparatorBetweenFolderAndName) {
  struct Case {
    std::string folder, name, joined;
  };
  const Case cases[] = {
      {"/a/b", "c.bin", "/a/b/c.bin"},
      {"/a/b/", "c.bin", "/a/b/c.bin"},
      {"/", "c.bin", "/c.bin"},
      {"", "c.bin", "c.bin"},
      {"games", "tobble/game/disc.txt", "games/tobble/game/disc.txt"},
      {"/a", "", "/a/"},
  };
  for (const Case& c : cases) EXPECT_EQ(JoinPath(c.folder, c.name), c.joined) << c.folder << " + " << c.name;
}

}  // namespace
}  // namespace qst::plat
