/*
 * Fills in package entries for plain files, folders and noise files, and combines eight of them
 * into a small game. An entry names its parent by position in the list, so the order of the
 * entries is part of the data.
 */
#include "support/stfs_fixture_entries.h"

#include <utility>

namespace qst::test {

StfsFixtureEntry StfsFile(const std::string& name, const std::string& data, std::uint16_t parent) {
  StfsFixtureEntry e;
  e.name = name;
  e.data = data;
  e.parent = parent;
  return e;
}

StfsFixtureEntry StfsFolder(const std::string& name, std::uint16_t parent) {
  StfsFixtureEntry e;
  e.name = name;
  e.is_directory = true;
  e.parent = parent;
  return e;
}

StfsFixtureEntry StfsNoise(const std::string& name, std::uint64_t size, std::uint16_t parent,
                           std::vector<std::uint32_t> blocks) {
  StfsFixtureEntry e;
  e.name = name;
  e.noise_size = size;
  // "level1.bin" with 9000 bytes gets the seed 9000 * 31 + 10 = 279010. Files equal in both size
  // and name length share a seed.
  e.noise_seed = static_cast<std::uint32_t>(size * 31 + name.size());
  e.parent = parent;
  e.blocks = std::move(blocks);
  return e;
}

StfsFixture SmallStfsGame() {
  StfsFixture f;
  // With 4096-byte blocks the noise files take 3, 1 and 2 blocks. Inserting an entry before "sub"
  // would break the parent numbers 1 and 6.
  f.entries = {
      StfsFile("default.xex", "XEX2 of the game"),  // 0
      StfsFolder("media"),                          // 1
      StfsNoise("level1.bin", 9000, 1),             // 2
      StfsFile("empty.txt", "", 1),                 // 3
      StfsNoise("one_block", 4096, 1),              // 4
      StfsNoise("one_more", 4097),                  // 5
      StfsFolder("sub", 1),                         // 6
      StfsFile("deep.txt", "deep", 6),              // 7
  };
  return f;
}

}  // namespace qst::test
