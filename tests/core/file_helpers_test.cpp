/*
 * Tests copying, safe replacement and small path helpers on real files in temporary folders.
 * CopyFileWithProgress and PartFileWriter share one rule that most of these tests check: bytes go
 * to a file with ".part" added to its name, and the target changes only when everything has
 * succeeded. Failures are brought about with a file-size limit or by replacing the flush and the
 * system's copy call with functions from this file. Those replacements are global, so each test
 * that sets one has to take it out again.
 */
#include "core/file_helpers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "core/task.h"
#include "platform/copy_range.h"
#include "platform/files.h"
#include "support/fake_opener.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

namespace qst {
namespace {

using test::Exists;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// 8 MiB. The sizes below lie just under, on and over multiples of it, and the count of system
// calls further down relies on the copy working in blocks of this size.
constexpr std::size_t kBlock = 8u << 20;

TEST(CopyFileWithProgress, CopiesEverySizeAndReportsProgress) {
  struct Case {
    std::size_t size;
  };
  const Case cases[] = {{0}, {1}, {kBlock - 1}, {kBlock}, {kBlock + 1}, {2 * kBlock + 17}};
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    // The seed depends on the size, so each round has its own content, and a copy left from the
    // round before does not pass for the new one.
    std::string bytes = test::RandomBytes(c.size, static_cast<std::uint32_t>(c.size) + 1);
    WriteFile(dir / "source.bin", bytes);
    Task task;
    EXPECT_EQ(CopyFileWithProgress(task, dir / "source.bin", dir / "copy.bin"), "");
    // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of random bytes.
    EXPECT_TRUE(ReadFile(dir / "copy.bin") == bytes);
    EXPECT_FALSE(Exists(dir / "copy.bin.part"));
    EXPECT_EQ(task.done.load(), static_cast<std::int64_t>(c.size));
    // What total holds for an empty file is left open here.
    if (c.size > 0) {
      EXPECT_EQ(task.total.load(), static_cast<std::int64_t>(c.size));
    }
  }
}

TEST(CopyFileWithProgress, ReplacesAnExistingDestination) {
  TempDir dir;
  WriteFile(dir / "source.bin", "new content");
  // Longer than the new content, so writing over it in place without cutting it off would leave a
  // visible tail.
  WriteFile(dir / "dest.bin", "old content that is longer");
  Task task;
  EXPECT_EQ(CopyFileWithProgress(task, dir / "source.bin", dir / "dest.bin"), "");
  EXPECT_EQ(ReadFile(dir / "dest.bin"), "new content");
  EXPECT_EQ(test::ListFiles(dir.path()), (std::vector<std::string>{"dest.bin", "source.bin"}));
}

TEST(CopyFileWithProgress, CancelledHalfWayLeavesTheDestinationAndNoPart) {
  TempDir dir;
  // A sparse gigabyte: many blocks to copy, next to nothing on the disk.
  WriteFile(dir / "big.bin", "");
  std::filesystem::resize_file(dir / "big.bin", 1ull << 30);
  WriteFile(dir / "dest.bin", "previous version");

  Task task;
  // Waits for the first reported progress before it cancels, so the copy is stopped in the middle
  // and not before it began.
  std::thread presser([&task] {
    while (task.done.load() == 0) std::this_thread::yield();
    task.cancel.store(true);
  });
  std::string error = CopyFileWithProgress(task, dir / "big.bin", dir / "dest.bin");
  presser.join();
  EXPECT_EQ(error, "");  // a cancelled copy is no error; the caller looks at the flag
  // Shows that the copy really stopped early; had it run to the end, the two numbers would be
  // equal.
  EXPECT_LT(task.done.load(), task.total.load());
  EXPECT_EQ(ReadFile(dir / "dest.bin"), "previous version");
  EXPECT_FALSE(Exists(dir / "dest.bin.part"));
}

TEST(CopyFileWithProgress, CancelledBeforeTheStartWritesNothing) {
  TempDir dir;
  WriteFile(dir / "source.bin", "abc");
  Task task;
  // Set before the call, so the copy has to look at the flag before it writes its first block.
  task.cancel.store(true);
  EXPECT_EQ(CopyFileWithProgress(task, dir / "source.bin", dir / "dest.bin"), "");
  EXPECT_FALSE(Exists(dir / "dest.bin"));
  EXPECT_FALSE(Exists(dir / "dest.bin.part"));
  EXPECT_EQ(task.done.load(), 0);
}

TEST(CopyFileWithProgress, AMissingDestinationFolderCannotBeWritten) {
  TempDir dir;
  WriteFile(dir / "source.bin", "abc");
  Task task;
  // The message names the part file, because that is the file the copy tries to create.
  EXPECT_EQ(CopyFileWithProgress(task, dir / "source.bin", dir / "no/such/copy.bin"),
            "Cannot write to " + (dir / "no/such/copy.bin.part"));
}

TEST(CopyFileWithProgress, RefusesWhatIsNotARegularFile) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "folder");
  // A pipe, a folder, a missing file and an endless device all get the same answer. /dev/zero can
  // be opened and read, so only a check of the file type stops it.
  const std::string sources[] = {dir / "pipe", dir / "folder", dir / "missing", "/dev/zero"};
  for (const std::string& source : sources) {
    SCOPED_TRACE(source);
    Task task;
    // A FIFO without a writer would block a plain open for ever; it must be refused at once.
    EXPECT_EQ(CopyFileWithProgress(task, source, dir / "dest.bin"), "Cannot read " + source);
    EXPECT_FALSE(Exists(dir / "dest.bin"));
    EXPECT_FALSE(Exists(dir / "dest.bin.part"));
  }
}

TEST(CopyFileWithProgress, ALinkUnderThePartNameIsNotFollowed) {
  TempDir dir;
  WriteFile(dir / "source.bin", "fresh");
  WriteFile(dir / "elsewhere.txt", "must stay");
  // Opening the part name for writing through this link would empty elsewhere.txt, so the link
  // itself has to give way to a new file.
  std::filesystem::create_symlink(dir / "elsewhere.txt", dir / "dest.bin.part");
  Task task;
  EXPECT_EQ(CopyFileWithProgress(task, dir / "source.bin", dir / "dest.bin"), "");
  EXPECT_EQ(ReadFile(dir / "dest.bin"), "fresh");
  EXPECT_EQ(ReadFile(dir / "elsewhere.txt"), "must stay");
  EXPECT_FALSE(Exists(dir / "dest.bin.part"));
}

TEST(CopyFileWithProgress, AFullDiskIsReportedAndLeavesNoPart) {
  TempDir dir;
  // 3 MiB against the limit of 1 MiB below, so the write fails after part of the file has been
  // written.
  WriteFile(dir / "source.bin", test::RandomBytes(3u << 20, 5));
  WriteFile(dir / "dest.bin", "kept");
  // A file-size limit makes the system refuse the write the way a full disk does.
  const std::string error = test::RunWithFileSizeLimit(1u << 20, [&] {
    Task task;
    return CopyFileWithProgress(task, dir / "source.bin", dir / "dest.bin");
  });
  EXPECT_EQ(error, "Writing failed: is the disk full?");
  EXPECT_EQ(ReadFile(dir / "dest.bin"), "kept");
  EXPECT_FALSE(Exists(dir / "dest.bin.part"));
}

TEST(CopyFileWithProgress, AFlushTheDiskRefusesKeepsTheDestinationAndLeavesNoPart) {
  TempDir dir;
  WriteFile(dir / "source.bin", "new bytes");
  WriteFile(dir / "dest.bin", "kept");
  // All bytes are written here and only the flush fails. The copy counts that as a failure to put
  // the file in place, which is why the message differs from that of a full disk.
  plat::SetFileSyncForTesting([](int) {
    errno = EIO;
    return -1;
  });
  Task task;
  std::string error = CopyFileWithProgress(task, dir / "source.bin", dir / "dest.bin");
  // Taken out right after the call, because the setting is global and would make the flushes of
  // later tests fail too.
  plat::SetFileSyncForTesting(nullptr);
  EXPECT_EQ(error, "Cannot move the copy into place at " + (dir / "dest.bin"));
  EXPECT_EQ(ReadFile(dir / "dest.bin"), "kept");
  EXPECT_FALSE(Exists(dir / "dest.bin.part"));
}

// Systems a copy may meet: ones that refuse to copy between two files themselves, fail part-way, or copy in
// pieces of their own size. The calls are counted so that a test can tell the system did the copying.
std::atomic<int> g_system_calls{0};

// With null offsets the system uses and advances the position of each descriptor, so the next call
// goes on where this one stopped. It may copy fewer bytes than asked.
std::int64_t RealCopy(int in, int out, std::size_t length) {
  ++g_system_calls;
  return ::copy_file_range(in, nullptr, out, nullptr, length, 0);
}
// Fails the way a system call does, with errno set and -1 returned, and still counts as a call.
std::int64_t Refuse(int error) {
  ++g_system_calls;
  errno = error;
  return -1;
}
// EXDEV is what Linux reports when the two files lie on different file systems and it cannot copy
// between them.
std::int64_t AnotherFileSystem(int, int, std::size_t) { return Refuse(EXDEV); }
std::int64_t AnOldKernel(int, int, std::size_t) { return Refuse(ENOSYS); }
std::int64_t NotForTheseFiles(int, int, std::size_t) { return Refuse(EINVAL); }
std::int64_t ADiskError(int, int, std::size_t) { return Refuse(EIO); }
// Some file systems report an empty file to the system's copy, whatever it holds.
std::int64_t NothingThere(int, int, std::size_t) {
  // 0 normally means the end of the source. For a file that has content, the copy must not take it
  // at its word, or the result would be empty.
  ++g_system_calls;
  return 0;
}
std::int64_t OneBlockThenRefuses(int in, int out, std::size_t length) {
  // Depends on g_system_calls being set to 0 before each copy: the first call finds 0 and copies,
  // which raises the count, and every later one is refused. The copy through memory then has to
  // continue after the first block, not start again.
  if (g_system_calls.load() > 0) return Refuse(EXDEV);
  return RealCopy(in, out, length);
}
// The piece size does not divide a block evenly: 8 MiB needs at least 28 such calls, the last one
// shorter.
std::int64_t SmallPieces(int in, int out, std::size_t length) { return RealCopy(in, out, std::min<std::size_t>(length, 300001)); }

TEST(CopyFileWithProgress, CopiesWhateverTheSystemRefusesThroughMemory) {
  struct Case {
    const char* name;
    plat::CopyRangeFunction system;
  };
  const Case cases[] = {
      {"the system copies", &RealCopy},
      {"another file system", &AnotherFileSystem},
      {"an old kernel", &AnOldKernel},
      {"not for these files", &NotForTheseFiles},
      {"a disk error the read and write do not meet", &ADiskError},
      {"nothing there", &NothingThere},
      {"one block, then refused", &OneBlockThenRefuses},
      {"in small pieces", &SmallPieces},
  };
  const std::size_t sizes[] = {0, 1, kBlock, 2 * kBlock + 17};
  TempDir dir;
  for (const Case& c : cases) {
    plat::SetCopyRangeForTesting(c.system);
    for (std::size_t size : sizes) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(size) + " bytes");
      std::string bytes = test::RandomBytes(size, static_cast<std::uint32_t>(size) + 3);
      WriteFile(dir / "source.bin", bytes);
      WriteFile(dir / "copy.bin", "previous");
      // Reset for each copy, not once per case, since OneBlockThenRefuses decides by this count.
      g_system_calls = 0;
      Task task;
      EXPECT_EQ(CopyFileWithProgress(task, dir / "source.bin", dir / "copy.bin"), "");
      EXPECT_TRUE(ReadFile(dir / "copy.bin") == bytes);
      EXPECT_FALSE(Exists(dir / "copy.bin.part"));
      // Bytes copied by the system and bytes copied through memory add up to the size exactly, so
      // none are counted twice when the copy changes from one way to the other.
      EXPECT_EQ(task.done.load(), static_cast<std::int64_t>(size));
      // Holds for the empty file too: the system is asked at least once before the copy ends.
      EXPECT_GT(g_system_calls.load(), 0);
    }
  }
  plat::SetCopyRangeForTesting(nullptr);

  // Where the system can copy, it is asked for every block, the end included.
  plat::SetCopyRangeForTesting(&RealCopy);
  WriteFile(dir / "source.bin", test::RandomBytes(2 * kBlock + 17, 9));
  g_system_calls = 0;
  Task task;
  EXPECT_EQ(CopyFileWithProgress(task, dir / "source.bin", dir / "copy.bin"), "");
  plat::SetCopyRangeForTesting(nullptr);
  // Two full blocks, the 17 bytes after them and the call that finds the end make four. It may be
  // more, because the system can copy less than it is asked to.
  EXPECT_GE(g_system_calls.load(), 4);
  EXPECT_TRUE(ReadFile(dir / "copy.bin") == ReadFile(dir / "source.bin"));
}

TEST(PartFileWriter, OnlyACommitReplacesTheFile) {
  TempDir dir;
  const std::string big = test::RandomBytes(2 * kBlock + 5, 4);
  struct Case {
    const char* name;
    std::string bytes;
    bool commit;
  };
  const Case cases[] = {
      {"committed", "new content", true},
      {"committed in many pieces, over several blocks", big, true},
      {"empty, committed", "", true},
      {"not committed", "half of it", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir / "target.bin", "old content");
    {
      // The inner braces end the writer's life before the final checks. In the case without a
      // commit it is the destructor that has to remove the part file.
      PartFileWriter file;
      ASSERT_TRUE(file.Open(dir / "target.bin"));
      // The big case arrives in 56 pieces that do not line up with the blocks. For empty content
      // nothing is written at all, yet the commit still replaces the old file with an empty one.
      for (std::size_t at = 0; at < c.bytes.size(); at += 300000) {
        ASSERT_TRUE(file.Write(c.bytes.data() + at, std::min<std::size_t>(300000, c.bytes.size() - at)));
      }
      EXPECT_TRUE(Exists(dir / "target.bin.part"));
      // Until the commit, readers of the target still see the old content in full.
      EXPECT_EQ(ReadFile(dir / "target.bin"), "old content");
      if (c.commit) {
        EXPECT_TRUE(file.Commit());
      }
    }
    EXPECT_TRUE(ReadFile(dir / "target.bin") == (c.commit ? c.bytes : "old content"));
    EXPECT_FALSE(Exists(dir / "target.bin.part"));
  }

  // Discarded on purpose, and then opened again for the same file.
  PartFileWriter file;
  ASSERT_TRUE(file.Open(dir / "target.bin"));
  ASSERT_TRUE(file.Write("abc", 3));
  file.Discard();
  EXPECT_FALSE(Exists(dir / "target.bin.part"));
  // After Discard there is nothing left to commit, so this reports failure and leaves the target
  // alone.
  EXPECT_FALSE(file.Commit());
  ASSERT_TRUE(file.Open(dir / "target.bin"));
  ASSERT_TRUE(file.Write("second", 6));
  EXPECT_TRUE(file.Commit());
  EXPECT_EQ(ReadFile(dir / "target.bin"), "second");

  EXPECT_FALSE(file.Open(dir / "no/such/folder/file.bin"));
  // A failed Open leaves the writer without a file, and Write then says so by returning false.
  EXPECT_FALSE(file.Write("x", 1));
}

TEST(PartFileWriter, AWriteOrAFlushTheDiskRefusesKeepsTheFile) {
  TempDir dir;
  WriteFile(dir / "target.bin", "kept");
  const std::string bytes = test::RandomBytes(3u << 20, 8);

  // A file-size limit makes the system refuse the write the way a full disk does.
  const std::string outcome = test::RunWithFileSizeLimit(1u << 20, [&] {
    PartFileWriter file;
    const bool written = file.Open(dir / "target.bin") && file.Write(bytes.data(), bytes.size());
    // Called although the write failed: the commit has to refuse on its own, or a cut-off file
    // would replace the good one.
    const bool committed = file.Commit();
    return std::string(written ? "written" : "not written") + (committed ? ", committed" : ", not committed");
  });
  EXPECT_EQ(outcome, "not written, not committed");
  EXPECT_EQ(ReadFile(dir / "target.bin"), "kept");
  EXPECT_FALSE(Exists(dir / "target.bin.part"));

  plat::SetFileSyncForTesting([](int) {
    errno = EIO;
    return -1;
  });
  PartFileWriter file;
  const bool written = file.Open(dir / "target.bin") && file.Write("new", 3);
  const bool committed = file.Commit();
  plat::SetFileSyncForTesting(nullptr);
  // The flush belongs to the commit, so the write still succeeds and the failure appears only
  // there.
  EXPECT_TRUE(written);
  EXPECT_FALSE(committed);
  EXPECT_EQ(ReadFile(dir / "target.bin"), "kept");
  EXPECT_FALSE(Exists(dir / "target.bin.part"));
}

// -1 keeps "no such file" and "a folder" apart from an empty file, whose size is a real 0.
TEST(FileHelpers, FileSize) {
  TempDir dir;
  WriteFile(dir / "five", "12345");
  WriteFile(dir / "empty", "");
  EXPECT_EQ(FileSize(dir / "five"), 5);
  EXPECT_EQ(FileSize(dir / "empty"), 0);
  EXPECT_EQ(FileSize(dir / "missing"), -1);
  EXPECT_EQ(FileSize(dir.path()), -1);
}

TEST(FileHelpers, RemoveFileRemovesFilesAndLinksOnly) {
  TempDir dir;
  WriteFile(dir / "file", "x");
  WriteFile(dir / "target", "y");
  std::filesystem::create_symlink(dir / "target", dir / "link");
  std::filesystem::create_directory(dir / "empty_folder");
  EXPECT_TRUE(RemoveFile(dir / "file"));
  EXPECT_FALSE(Exists(dir / "file"));
  EXPECT_FALSE(RemoveFile(dir / "file"));
  // Removes the link itself; the file it points to stays, as the next line checks.
  EXPECT_TRUE(RemoveFile(dir / "link"));
  EXPECT_EQ(ReadFile(dir / "target"), "y");
  // The folder is empty on purpose: a general remove call would delete it, while RemoveFile must
  // refuse.
  EXPECT_FALSE(RemoveFile(dir / "empty_folder"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "empty_folder"));
  EXPECT_FALSE(RemoveFile(""));
}

TEST(FileHelpers, MoveReplaceAndOpen) {
  TempDir dir;
  WriteFile(dir / "new", "new");
  WriteFile(dir / "old", "old");
  EXPECT_TRUE(MoveReplace(dir / "new", dir / "old"));
  EXPECT_EQ(ReadFile(dir / "old"), "new");
  EXPECT_FALSE(Exists(dir / "new"));
  // The source is already gone after the first move. The failed second move must not cost the
  // destination its content.
  EXPECT_FALSE(MoveReplace(dir / "new", dir / "old"));
  EXPECT_EQ(ReadFile(dir / "old"), "new");

  EXPECT_EQ(OpenUtf8File(dir / "missing", "rb"), nullptr);
  std::FILE* f = OpenUtf8File(dir / "written", "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("ok", f);
  std::fclose(f);
  EXPECT_EQ(ReadFile(dir / "written"), "ok");
}

TEST(FileHelpers, Utf8ToWide) {
  struct Case {
    std::string utf8;
    std::u32string code_points;
  };
  // Invalid bytes become U+FFFD and the text after them is kept. A sequence cut short gives one
  // mark for its two bytes, while the overlong, surrogate and too large forms give one mark for
  // each byte.
  const Case cases[] = {
      {"", U""},
      {"Saves/abc", U"Saves/abc"},
      {"caf\xC3\xA9", U"caf\u00E9"},
      {"\xE2\x82\xAC", U"\u20AC"},
      {"\xF0\x9D\x84\x9E", U"\U0001D11E"},
      {"a\xFF" "b", U"a\uFFFDb"},            // not a lead byte
      {"a\xE2\x82" "b", U"a\uFFFDb"},        // cut short
      {"\xC0\xAF", U"\uFFFD\uFFFD"},         // overlong
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // a surrogate
      {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    std::wstring expected;
    for (char32_t cp : c.code_points) {
      // Where wchar_t has 16 bits, larger code points are expected as a surrogate pair: U+1D11E
      // less 0x10000 is 0xD11E, which gives 0xD834 and 0xDD1E.
      if (sizeof(wchar_t) == 2 && cp >= 0x10000) {
        expected.push_back(static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10)));
        expected.push_back(static_cast<wchar_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
      } else {
        expected.push_back(static_cast<wchar_t>(cp));
      }
    }
    EXPECT_TRUE(Utf8ToWide(c.utf8) == expected);
  }
  // The native form also turns each slash into a backslash, on top of the conversion from UTF-8.
  EXPECT_TRUE(ToNativeWidePath("games/tobble/Game \xC3\xA9.exe") == L"games\\tobble\\Game \u00E9.exe");
  EXPECT_TRUE(ToNativeWidePath("") == L"");
}

TEST(FileHelpers, RevealShowsAFileInItsFolderAndOpensAFolderItself) {
  TempDir dir;
  WriteFile(dir / "saves/slot1.sav", "x");
  {
    // Each block has its own opener, so the second check cannot pass on what the first one
    // recorded.
    test::FakeOpener opener;
    EXPECT_TRUE(RevealInExplorer(dir / "saves/slot1.sav"));
    EXPECT_EQ(opener.Opened(), dir / "saves");
  }
  {
    test::FakeOpener opener;
    // The same folder as above is expected, but here it is the path itself and not the parent of a
    // file.
    EXPECT_TRUE(RevealInExplorer(dir / "saves"));
    EXPECT_EQ(opener.Opened(), dir / "saves");
  }
}

TEST(FileHelpers, RevealOfAMissingPathGoesToTheShellWhichRefusesIt) {
  TempDir dir;
  test::FakeOpener opener;
  EXPECT_FALSE(RevealInExplorer(dir / "missing"));
  // A target that starts with a dash looks like an option of a command; it has to be reported as a
  // failure and not as something opened.
  EXPECT_FALSE(ShellOpen("-h"));
}

}  // namespace
}  // namespace qst
