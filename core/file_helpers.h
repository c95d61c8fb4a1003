#pragma once
// Small file and shell operations on UTF-8 paths. None of them throws for a file-system error.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace qst {

class Task;

// Copies `source` to `destination` through `destination` + ".part", reporting progress to `task` and
// stopping when its cancel flag is set. Returns the error sentence, empty on success. A cancelled copy
// leaves nothing behind and returns "" as well: the caller tests the cancel flag itself.
std::string CopyFileWithProgress(Task& task, const std::string& source, const std::string& destination);

// Size in bytes, or -1 when it cannot be read.
std::int64_t FileSize(const std::string& path);

// Replaces `to` by `from` in one move that reaches the disk before it returns.
bool MoveReplace(const std::string& from, const std::string& to);

// Writes `bytes` to path + ".part" and moves that over `path`, so that a failed or interrupted write never leaves
// a damaged file under the name a later reader looks at. False when the write, its close or the move fails; the
// path then keeps what it held and the ".part" file is gone. The parent folder must exist.
bool WriteFileAtomically(const std::string& path, std::string_view bytes);

// The same for bytes that arrive in pieces (a download written as it comes): path + ".part" is made afresh,
// filled, and moved over `path` by Commit only, so nothing half-written ever takes its place. A file that is not
// committed is removed again, at the latest when the writer goes. A long file is started on its way to the disk
// as it grows, so that the flush before the move has little left to do.
class PartFileWriter {
 public:
  PartFileWriter() = default;
  ~PartFileWriter();
  PartFileWriter(const PartFileWriter&) = delete;
  PartFileWriter& operator=(const PartFileWriter&) = delete;

  // Makes path + ".part" (whatever held that name goes first). False when it cannot be made; the parent folder
  // must exist.
  bool Open(const std::string& path);
  // Appends `size` bytes. False when they did not all reach the file; every later call fails too.
  bool Write(const void* data, std::size_t size);
  // Hands what the stream still holds to the system, so that a reader of the ".part" file sees every byte
  // written. False when that write fails; every later call fails too.
  bool Flush();
  // The file being written: path + ".part".
  std::string PartPath() const { return path_ + ".part"; }
  // Closes the file, flushes it to the disk and moves it over the path. False, with the ".part" file removed
  // and the path keeping what it held, when a write, the close, the flush or the move failed.
  bool Commit();
  // Removes the ".part" file; the path keeps what it held.
  void Discard();

 private:
  std::string path_;
  std::FILE* file_ = nullptr;
  std::int64_t written_ = 0;
  std::int64_t handed_to_disk_ = 0;  // the bytes already started on their way to the disk
  bool failed_ = false;
};

// Opens a file with a stdio mode ("rb", "wb"); null on failure.
std::FILE* OpenUtf8File(const std::string& path, const char* mode);

// True when a file (or a link) was removed. Folders are left alone.
bool RemoveFile(const std::string& path);

// Shows a file selected in its folder; a folder or anything else is opened as it is.
bool RevealInExplorer(const std::string& path);

// Opens a folder, a web page or a steam:// address with the desktop's handler.
bool ShellOpen(const std::string& path_or_address);

// Reads the UTF-8 sequence at `text[i]` into `code` and moves `i` past it. False for a broken sequence (an
// overlong form, a surrogate, a value past U+10FFFF, a stray or missing continuation byte), with `i` moved past
// its longest valid beginning, at least one byte: what the system's converter replaces by one U+FFFD.
bool ReadUtf8(std::string_view text, std::size_t& i, char32_t& code);

// Appends `code` as UTF-8. A lone surrogate's value is written as the three bytes any value below 0x10000 has.
void AppendUtf8(std::string& out, char32_t code);

// UTF-8 to the platform's wide text (UTF-16 where wchar_t has 16 bits). Broken sequences become U+FFFD.
std::wstring Utf8ToWide(std::string_view text);

// A UTF-8 path as a file-system path (the reverse of PathToUtf8).
std::filesystem::path PathFromUtf8(std::string_view path);

// Utf8ToWide with every '/' turned into '\', the form a command line of the system expects.
std::wstring ToNativeWidePath(std::string_view path);

}  // namespace qst
