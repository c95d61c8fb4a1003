#pragma once
// Entries of test packages (support/stfs_package_builder.h) in one call each, and the small game that the package
// tests and the package fuzz target start from.
#include <cstdint>
#include <string>
#include <vector>

#include "support/stfs_package_builder.h"

namespace qst::test {

// The parent of a top-level entry.
constexpr std::uint16_t kStfsTop = 0xFFFF;

StfsFixtureEntry StfsFile(const std::string& name, const std::string& data, std::uint16_t parent = kStfsTop);
StfsFixtureEntry StfsFolder(const std::string& name, std::uint16_t parent = kStfsTop);
// A file of `size` bytes of noise, seeded from its size and name, its chain in `blocks` (empty: the next free ones).
StfsFixtureEntry StfsNoise(const std::string& name, std::uint64_t size, std::uint16_t parent = kStfsTop,
                           std::vector<std::uint32_t> blocks = {});

// A small game: the executable, a folder with nested files and a folder in it, an empty file, a file of several
// blocks, one of exactly one block and one a byte longer. Entry 1 is the folder "media", entry 6 its folder "sub".
StfsFixture SmallStfsGame();

}  // namespace qst::test
