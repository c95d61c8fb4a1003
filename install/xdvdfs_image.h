#pragma once
// The file system of an Xbox 360 disc image (XDVDFS): a volume descriptor with the magic
// "MICROSOFT*XBOX*MEDIA" 0x10000 bytes into the game partition, and directories stored as binary trees of
// entries in 2048-byte sectors. Numbers are little-endian. Nothing is ever written into the image.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace qst {

// A directory table larger than this is not read.
inline constexpr std::uint32_t kMaxXdvdfsTableBytes = 0x4000000;

// The open image; the file is closed when the record goes.
struct XdvdfsImage {
  XdvdfsImage() = default;
  ~XdvdfsImage();
  XdvdfsImage(const XdvdfsImage&) = delete;
  XdvdfsImage& operator=(const XdvdfsImage&) = delete;

  std::FILE* stream = nullptr;
  std::uint64_t base = 0;         // byte offset of the game partition in the image
  std::uint32_t root_sector = 0;  // the top directory's table
  std::uint32_t root_size = 0;
  std::uint64_t image_size = 0;   // the file's size: every table and file must lie inside it
};

// One directory entry as read.
struct XdvdfsEntry {
  std::string name;  // the name bytes as stored
  std::uint32_t sector = 0;  // first sector of a file's data or of a directory's table
  std::uint32_t size = 0;    // a file's size, or the byte size of a directory's table
  bool is_directory = false;
};

// Opens the image file (a regular file only) and finds the game partition: the first of the bases 0,
// 0xFD90000, 0x2080000 and 0x18300000 that shows the magic. False when the file cannot be opened or none does.
bool OpenXdvdfs(XdvdfsImage& image, const std::string& path);

// Reads exactly `count` bytes at the image's byte `offset`; false for a short read or an offset out of reach.
bool ReadImageAt(XdvdfsImage& image, std::uint64_t offset, void* buffer, std::size_t count);

// One directory's entries, right subtrees before left ones; each offset of the table is visited once, so a
// damaged tree cannot loop. Empty when the size is 0 or above kMaxXdvdfsTableBytes, when the table does not lie
// inside the image, or when it cannot be read; damaged entries are left out.
std::vector<XdvdfsEntry> ReadXdvdfsDirectory(XdvdfsImage& image, std::uint32_t sector, std::uint32_t size);

}  // namespace qst
