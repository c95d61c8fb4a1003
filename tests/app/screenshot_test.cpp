/*
 * Writes small pictures with WriteBmpScreenshot and reads them back with a separate decoder in
 * Python, so that a mistake in the writer cannot be hidden by the same mistake in a reader. The
 * pixels go in bottom row first with alpha and are compared as text, top row first and without it.
 * The other tests cover replacing an older file, the error sentences, and that a failed write
 * leaves nothing in the folder.
 */
#include "app/screenshot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace qst::hub {
namespace {

using test::ReadFile;
using test::RunShellOutput;
using test::TempDir;

// Reads a BMP with python3 on its own terms and prints its header fields and every pixel as R,G,B top row first.
std::string DecodeWithPython(const std::string& path) {
  // The asserts end Python with a non-zero status when the file size, the picture size or the
  // padding bytes are wrong. A positive height means the rows are stored bottom first, so they are
  // reversed before printing.
  const std::string script = R"PY(
import struct, sys
data = open(sys.argv[1], "rb").read()
magic = data[0:2]
size, reserved, offset = struct.unpack_from("<IIi", data, 2)
hsize, w, h, planes, bpp, comp, isize = struct.unpack_from("<IiiHHII", data, 14)
assert magic == b"BM", magic
assert size == len(data), (size, len(data))
stride = (w * 3 + 3) // 4 * 4
assert isize == stride * abs(h)
print("header", hsize, w, h, planes, bpp, comp, offset)
rows = []
for y in range(abs(h)):
    row = data[offset + y * stride: offset + y * stride + w * 3]
    assert all(b == 0 for b in data[offset + y * stride + w * 3: offset + (y + 1) * stride])
    rows.append(" ".join("%d,%d,%d" % (row[x*3+2], row[x*3+1], row[x*3]) for x in range(w)))
if h > 0:
    rows.reverse()
for r in rows:
    print(r)
)PY";
  TempDir dir;
  test::WriteFile(dir / "decode.py", script);
  int status = 0;
  // The / that joins folder and name binds tighter than +, so each path is complete before the
  // command is put together. The single quotes keep a path with spaces as one word.
  std::string out = RunShellOutput("python3 '" + dir / "decode.py" + "' '" + path + "'", &status);
  EXPECT_EQ(status, 0) << out;
  return out;
}

TEST(ScreenshotTest, IndependentDecoderReadsEveryPixel) {
  struct Case {
    int width, height;
  };
  // Widths with each row padding: 0, 3, 2 and 1 bytes.
  for (Case c : {Case{4, 3}, Case{1, 2}, Case{2, 1}, Case{3, 2}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    // Source rows bottom first, as read back from GL; alpha must be dropped.
    std::vector<unsigned char> rgba;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        // Red tells the column, green the row and blue both, in separate ranges, so swapped
        // channels, mirrored columns and flipped rows all give a different text.
        rgba.push_back(static_cast<unsigned char>(10 + x));
        rgba.push_back(static_cast<unsigned char>(100 + y));
        rgba.push_back(static_cast<unsigned char>(200 + x + y));
        rgba.push_back(77);
      }
    }
    TempDir dir;
    const std::string path = dir / "shot.bmp";
    ASSERT_TRUE(WriteBmpScreenshot(path, c.width, c.height, rgba));

    // The fields are the 40-byte info header, width, height, one plane, 24 bits per pixel, no
    // compression, and pixels starting at 54, which is the 14-byte file header plus 40.
    std::string expected = "header 40 " + std::to_string(c.width) + " " + std::to_string(c.height) + " 1 24 0 54\n";
    for (int y = c.height - 1; y >= 0; --y) {  // top row first
      for (int x = 0; x < c.width; ++x) {
        if (x) expected += " ";
        expected += std::to_string(10 + x) + "," + std::to_string(100 + y) + "," + std::to_string(200 + x + y);
      }
      expected += "\n";
    }
    EXPECT_EQ(DecodeWithPython(path), expected);
    // Rows are padded to a multiple of 4 bytes: at width 2 the 6 bytes of pixels take 8, at width
    // 4 the 12 bytes need no padding.
    const int stride = (c.width * 3 + 3) / 4 * 4;
    EXPECT_EQ(ReadFile(path).size(), static_cast<std::size_t>(54 + stride * c.height));
  }
}

TEST(ScreenshotTest, ReplacesAnOlderFile) {
  TempDir dir;
  const std::string path = dir / "shot.bmp";
  // Far longer than the new picture, so any of the old bytes left at the end would break the size
  // check below.
  test::WriteFile(path, std::string(5000, 'x'));
  ASSERT_TRUE(WriteBmpScreenshot(path, 1, 1, {1, 2, 3, 4}));
  const std::string bytes = ReadFile(path);
  // 54 bytes of headers and one row of 3 pixel bytes padded to 4.
  ASSERT_EQ(bytes.size(), 58u);
  // The pixel 1, 2, 3 is stored as blue, green, red, followed by one padding byte. The length is
  // given because the text ends in a zero byte, which would otherwise be left out.
  EXPECT_EQ(bytes.substr(54), std::string("\x03\x02\x01\x00", 4));
}

TEST(ScreenshotTest, UnwritablePathOrShortBufferFailsWithASentence) {
  TempDir dir;
  // A plain file that the second case uses as if it were a folder.
  test::WriteFile(dir / "file", "x");
  struct Case {
    std::string path;
    int width, height;
    std::vector<unsigned char> rgba;
    std::string error;  // "" for no sentence
  };
  // The last two rows fail because of their input, not their path: 2x2 pixels need 16 bytes and
  // get 15, and a picture of width 0 has no pixels.
  const Case cases[] = {
      {dir / "missing/folder/shot.bmp", 1, 1, {1, 2, 3, 4},
       "Could not write the screenshot to " + dir / "missing/folder/shot.bmp" + ": its folder does not exist."},
      {dir / "file/shot.bmp", 1, 1, {1, 2, 3, 4},
       "Could not write the screenshot to " + dir / "file/shot.bmp" + ": its folder does not exist."},
      {dir.path(), 1, 1, {1, 2, 3, 4}, "Could not write the screenshot to " + dir.path() + ": it is a folder."},
      {dir / "short.bmp", 2, 2, std::vector<unsigned char>(15, 0), ""},
      {dir / "empty.bmp", 0, 5, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The starting text shows whether the sentence was replaced. Rows without an expected sentence
    // accept it unchanged and only rule out an emptied one.
    std::string error = "(untouched)";
    EXPECT_FALSE(WriteBmpScreenshot(c.path, c.width, c.height, c.rgba, &error));
    if (c.error.empty()) {
      EXPECT_FALSE(error.empty());
    } else {
      EXPECT_EQ(error, c.error);
    }
  }
  // Nothing half-written is left behind.
  EXPECT_EQ(test::ListFiles(dir.path()), std::vector<std::string>{"file"});
}

}  // namespace
}  // namespace qst::hub
