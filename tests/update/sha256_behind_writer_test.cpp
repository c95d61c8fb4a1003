/*
 * Hashes a file by its path while the test is still writing it, and compares the digest with one
 * taken from the same bytes in memory. The writer flushes each piece, reports the running total
 * through Written and closes with Finish. Files that are missing or shorter than claimed must give
 * an empty digest.
 */
#include "update/sha256_behind_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "support/temp_dir.h"
#include "update/sha256.h"

namespace qst {
namespace {

using test::TempDir;

TEST(Sha256BehindWriterTest, HashesWhatTheFileHoldsAsItGrows) {
  struct Case {
    std::size_t size;
    std::size_t piece;  // what the writer writes at a time
  };
  // With size 0 the loop never runs, so Finish comes without any Written. 3 MiB + 5 in pieces of
  // 262144 makes twelve full pieces and a last one of 5 bytes.
  const Case cases[] = {{0, 1}, {1, 1}, {100000, 4096}, {(3u << 20) + 5, 262144}, {(2u << 20) + 1, 1u << 20}};
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes in pieces of " + std::to_string(c.piece));
    const std::string bytes = test::RandomBytes(c.size, static_cast<std::uint32_t>(c.size) + 1);
    const std::string path = dir / "growing.bin";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    Sha256BehindWriter hash(path);
    for (std::size_t at = 0; at < bytes.size(); at += c.piece) {
      const std::size_t n = std::min(c.piece, bytes.size() - at);
      ASSERT_EQ(std::fwrite(bytes.data() + at, 1, n, out), n);
      // Bytes still in stdio's buffer can't be read through the path, so the flush must come
      // before Written announces them.
      ASSERT_EQ(std::fflush(out), 0);
      hash.Written(at + n);
    }
    std::fclose(out);
    EXPECT_EQ(hash.Finish(bytes.size()), Sha256OfBytes(bytes.data(), bytes.size()));
  }
}

TEST(Sha256BehindWriterTest, AFileThatDoesNotHoldWhatWasSaidHasNoDigest) {
  TempDir dir;
  test::WriteFile(dir / "short.bin", "twelve bytes");
  Sha256BehindWriter short_file(dir / "short.bin");
  short_file.Written(12);
  EXPECT_EQ(short_file.Finish(13), "");

  Sha256BehindWriter missing(dir / "missing.bin");
  missing.Written(5);
  EXPECT_EQ(missing.Finish(5), "");

  // One that is never finished stops with its owner.
  Sha256BehindWriter dropped(dir / "short.bin");
  dropped.Written(12);
}

}  // namespace
}  // namespace qst
