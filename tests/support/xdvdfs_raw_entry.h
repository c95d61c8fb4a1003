#pragma once
// A raw directory entry (support/xdvdfs_image_builder.h) in one call, for the broken tables of disc tests.
#include <cstdint>
#include <string>

#include "support/xdvdfs_image_builder.h"

namespace qst::test {

// `left` and `right` are the child offsets in 4-byte units within the table (0: none).
inline XdvdfsRawEntry XdvdfsRaw(const std::string& name, std::uint32_t sector, std::uint32_t size, bool directory,
                                std::uint16_t left = 0, std::uint16_t right = 0) {
  XdvdfsRawEntry e;
  e.name = name;
  e.sector = sector;
  e.size = size;
  e.is_directory = directory;
  e.left = left;
  e.right = right;
  return e;
}

}  // namespace qst::test
