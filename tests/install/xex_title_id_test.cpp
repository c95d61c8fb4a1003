/*
 * Builds small XEX2 headers in memory and checks the title id that XexHeaderTitleId reads from
 * them, 0 standing for none found. Xex lays out the header through PutBig32 and TitleIdOf hands
 * the bytes and their length to the reader, so a case varies just the header list, count, magic or
 * size.
 */
#include "install/xex_title_id.h"

#include <gtest/gtest.h>

#include <string>

namespace qst {
namespace {

void PutBig32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * (3 - i)));
}

// An XEX2 header with the given (key, value) optional headers and a title-id block at 0x200.
std::string Xex(std::uint32_t count, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& headers,
                std::size_t size = 0x400) {
  std::string bytes(size, '\0');
  bytes.replace(0, 4, "XEX2");
  PutBig32(bytes, 20, count);
  for (std::size_t i = 0; i < headers.size(); ++i) {
    PutBig32(bytes, 24 + 8 * i, headers[i].first);
    PutBig32(bytes, 28 + 8 * i, headers[i].second);
  }
  // The id lies 12 bytes into the block, at 0x20C to 0x20F, so it fits only when the buffer has at
  // least 0x210 bytes.
  if (size >= 0x210) PutBig32(bytes, 0x200 + 12, 0x51540417);
  return bytes;
}

std::uint32_t TitleIdOf(const std::string& bytes) {
  return XexHeaderTitleId(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

TEST(XexHeaderTitleIdTest, ReadsTheExecutionInformation) {
  struct Case {
    const char* label;
    std::string bytes;
    std::uint32_t title_id;
  };
  const Case cases[] = {
      {"first header", Xex(1, {{0x00040006, 0x200}}), 0x51540417},
      {"after other headers", Xex(3, {{0x00010001, 5}, {0x00020104, 0x300}, {0x00040006, 0x200}}), 0x51540417},
      {"out of range, then in range", Xex(2, {{0x00040006, 0xFFFFFFF0}, {0x00040006, 0x200}}), 0x51540417},
      {"out of range only", Xex(1, {{0x00040006, 0x3F8}}), 0},
      {"not among the counted headers", Xex(1, {{0x00010001, 5}, {0x00040006, 0x200}}), 0},
      {"a count past the bytes", Xex(0xFFFFFFFF, {{0x00010001, 5}}), 0},
      {"no headers", Xex(0, {}), 0},
      {"other magic", "XEX1" + Xex(1, {{0x00040006, 0x200}}).substr(4), 0},
      {"23 bytes", Xex(1, {}, 23), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(TitleIdOf(c.bytes), c.title_id);
  }
}

// The id ends 16 bytes into its block. A block at 0x4000 - 16 therefore ends exactly on the limit;
// one byte later it crosses it and gives 0, though the buffer goes on to 0x5000.
TEST(XexHeaderTitleIdTest, LooksAtTheFirst16KiBOnly) {
  std::string bytes = Xex(1, {{0x00040006, 0x4000 - 16}}, 0x5000);
  PutBig32(bytes, 0x4000 - 4, 0x0A0B0C0D);
  EXPECT_EQ(TitleIdOf(bytes), 0x0A0B0C0Du);
  PutBig32(bytes, 28, 0x4000 - 15);
  EXPECT_EQ(TitleIdOf(bytes), 0u);
}

}  // namespace
}  // namespace qst
