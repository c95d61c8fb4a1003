#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace qst::plat {
namespace {

using qst::test::TempDir;

TEST(RegularFileTest, OpensRegularFilesOnly) {
  TempDir dir;
  qst::test::WriteFile(dir / "image.bin", "data");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  ASSERT_EQ(::symlink((dir / "image.bin").c_str(), (dir / "link").c_str()), 0);

  std::FILE* file = OpenRegularFileForReading(dir / "image.bin");
  ASSERT_NE(file, nullptr);
  char buffer[8] = {};
  EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, file), 4u);
  EXPECT_EQ(std::string(buffer, 4), "data");
  EXPECT_NE(::fcntl(::fileno(file), F_GETFD) & FD_CLOEXEC, 0);
  // Reads block normally again once the file is known to be regular.
  EXPECT_EQ(::fcntl(::fileno(file), F_GETFL) & O_NONBLOCK, 0);
  std::fclose(file);

  file = OpenRegularFileForReading(dir / "link");
  EXPECT_NE(file, nullptr);
  if (file) std::fclose(file);

  // A FIFO with no writer would block a plain open for ever.
  for (const std::string& path : {dir / "pipe", dir.path(), std::string("/dev/null"), dir / "missing", std::string()}) {
    EXPECT_EQ(OpenRegularFileForReading(path), nullptr) << path;
  }
}

}  // namespace
}  // namespace qst::plat
