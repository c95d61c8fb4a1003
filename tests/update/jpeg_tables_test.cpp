#include "update/jpeg_tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/picture_builder.h"

namespace qst {
namespace {

// A JPEG as its segments up to and with the first scan's header, and the coded data and the rest after it.
struct Segments {
  std::vector<std::string> before_data;  // each from its 0xFF on
  std::string rest;
};

Segments Split(const std::string& jpeg) {
  Segments parts;
  std::size_t i = 2;
  parts.before_data.push_back(jpeg.substr(0, 2));
  while (i + 4 <= jpeg.size()) {
    const auto marker = static_cast<unsigned char>(jpeg[i + 1]);
    const std::size_t length = static_cast<std::size_t>(static_cast<unsigned char>(jpeg[i + 2])) * 256 +
                               static_cast<unsigned char>(jpeg[i + 3]);
    parts.before_data.push_back(jpeg.substr(i, 2 + length));
    i += 2 + length;
    if (marker == 0xDA) break;
  }
  parts.rest = jpeg.substr(i);
  return parts;
}

std::string Join(const Segments& parts) {
  std::string jpeg;
  for (const std::string& segment : parts.before_data) jpeg += segment;
  return jpeg + parts.rest;
}

// The JPEG with every segment of `marker` before its data left out.
std::string Without(const std::string& jpeg, unsigned char marker) {
  Segments parts = Split(jpeg);
  std::vector<std::string> kept;
  for (const std::string& segment : parts.before_data) {
    if (segment.size() < 2 || static_cast<unsigned char>(segment[1]) != marker) kept.push_back(segment);
  }
  parts.before_data = kept;
  return Join(parts);
}

// The JPEG with byte `at` of its first `marker` segment (counted from the segment's 0xFF) set to `value`.
std::string WithByte(const std::string& jpeg, unsigned char marker, std::size_t at, unsigned char value) {
  Segments parts = Split(jpeg);
  for (std::string& segment : parts.before_data) {
    if (segment.size() > at && static_cast<unsigned char>(segment[1]) == marker) {
      segment[at] = static_cast<char>(value);
      break;
    }
  }
  return Join(parts);
}

TEST(JpegDefinesItsTables, AnEncodedPictureDoes) {
  EXPECT_TRUE(JpegDefinesItsTables(test::JpegBytes(16, 8, test::SolidPixels(16, 8, 0x2080C0FF))));
  EXPECT_TRUE(JpegDefinesItsTables(test::JpegBytes(1, 1, test::SolidPixels(1, 1, 0x000000FF))));
}

TEST(JpegDefinesItsTables, APictureThatUsesWhatItNeverDefinesDoesNot) {
  const std::string jpeg = test::JpegBytes(16, 8, test::SolidPixels(16, 8, 0x2080C0FF));
  const std::size_t scan_header = Split(jpeg).before_data.size() - 1;
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"no quantization tables", Without(jpeg, 0xDB)},
      {"no Huffman tables", Without(jpeg, 0xC4)},
      // The frame's first component names table 3; the scan's first component names DC table 3.
      {"a quantization table never defined", WithByte(jpeg, 0xC0, 2 + 2 + 6 + 2, 3)},
      {"a Huffman table never defined", WithByte(jpeg, 0xDA, 2 + 2 + 2, 0x30)},
      {"a scan of a component the frame does not have", WithByte(jpeg, 0xDA, 2 + 2 + 1, 0x77)},
      {"no scan", jpeg.substr(0, jpeg.size() - Split(jpeg).rest.size() - Split(jpeg).before_data[scan_header].size())},
      {"no frame", Without(jpeg, 0xC0)},
      {"a segment longer than the file", jpeg.substr(0, 40)},
      {"no start-of-image marker", jpeg.substr(2)},
  };
  for (const Case& c : cases) EXPECT_FALSE(JpegDefinesItsTables(c.bytes)) << c.name;
}

}  // namespace
}  // namespace qst
