/*
 * Compares the SHA-256 code with the sha256sum tool, with published digests and with itself when
 * the input comes in pieces. The fixture's tests take a bool that forces the portable code or
 * leaves the CPU's instructions in use. The test of unreadable paths stands outside the fixture
 * and runs once.
 */
#include "update/sha256.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace qst {
namespace {

using test::RandomBytes;
using test::TempDir;

// What coreutils says the file's digest is.
std::string Sha256Sum(const std::string& path) {
  int status = -1;
  std::string out = test::RunShellOutput("sha256sum '" + path + "'", &status);
  EXPECT_EQ(status, 0);
  // The tool prints the digest first and the file name after it; 256 bits at 4 bits per hex digit
  // are 64 characters.
  return out.substr(0, 64);
}

// Runs every test of this file once on the portable code and once on the CPU's instructions.
class Sha256Test : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ForcePortableSha256ForTesting(GetParam());
    // Without the skip, a CPU lacking the instructions would report a pass for a code path that
    // never ran.
    if (!GetParam() && !Sha256UsesCpuInstructions()) GTEST_SKIP() << "this CPU has no SHA instructions";
  }
  // The switch outlives the test object, so it is cleared here or the tests that follow would stay
  // on the portable code.
  void TearDown() override { ForcePortableSha256ForTesting(false); }
};

TEST_P(Sha256Test, MatchesSha256sumAroundEveryPaddingBoundary) {
  TempDir dir;
  // Padding adds one marker byte and an 8-byte length. 55 + 9 = 64 still fits one block, while 56
  // spills into a second; 119 and 120 do the same at the next block.
  const std::vector<std::size_t> sizes = {0,   1,   55,  56,  57,          63,          64,
                                          65,  119, 120, 127, 128,         (1u << 20) - 1,
                                          1u << 20,        (1u << 20) + 1, 3 * (1u << 20) + 77};
  for (std::size_t size : sizes) {
    SCOPED_TRACE("size " + std::to_string(size));
    std::string bytes = RandomBytes(size, static_cast<std::uint32_t>(size) + 7);
    std::string path = dir / ("file-" + std::to_string(size));
    test::WriteFile(path, bytes);
    std::string expected = Sha256Sum(path);
    EXPECT_EQ(Sha256OfFile(path), expected);
    EXPECT_EQ(Sha256OfBytes(bytes.data(), bytes.size()), expected);
  }
}

TEST_P(Sha256Test, LargeRandomFileMatchesSha256sum) {
  TempDir dir;
  std::string path = dir / "large.bin";
  // 12345 leaves 57 bytes after the last full block of 64, so here too the padding needs an extra
  // block.
  test::WriteFile(path, RandomBytes(12 * (1u << 20) + 12345, 99));
  EXPECT_EQ(Sha256OfFile(path), Sha256Sum(path));
  EXPECT_EQ(Sha256OfFile(std::filesystem::path(path)), Sha256Sum(path));
}

TEST_P(Sha256Test, PublishedVectors) {
  struct Case {
    std::string input;
    const char* digest;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) EXPECT_EQ(Sha256OfBytes(c.input.data(), c.input.size()), c.digest);
}

TEST_P(Sha256Test, PiecesInAnySizeGiveTheSameDigest) {
  std::string bytes = RandomBytes(5000, 3);
  std::string whole = Sha256OfBytes(bytes.data(), bytes.size());
  // Sizes around 64 leave changing remainders between calls: with pieces of 65, the first call
  // fills a block and leaves 1 byte over, the second leaves 2.
  for (std::size_t piece : {1u, 3u, 63u, 64u, 65u, 127u, 1000u}) {
    Sha256 sha;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      sha.Update(bytes.data() + at, std::min(piece, bytes.size() - at));
    }
    EXPECT_EQ(sha.Finish(), whole) << "pieces of " << piece;
  }
}

INSTANTIATE_TEST_SUITE_P(BothCodePaths, Sha256Test, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           // This becomes the end of the test's name, where GoogleTest accepts no
                           // spaces or dashes.
                           return info.param ? "Portable" : "CpuInstructions";
                         });

TEST(Sha256OfFileTest, UnreadablePathsGiveTheEmptyText) {
  TempDir dir;
  EXPECT_EQ(Sha256OfFile(dir / "missing"), "");
  EXPECT_EQ(Sha256OfFile(dir.path()), "");
  // A FIFO would block a reader forever; it is refused without being opened for reading.
  std::string fifo = dir / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(Sha256OfFile(fifo), "");
}

}  // namespace
}  // namespace qst
