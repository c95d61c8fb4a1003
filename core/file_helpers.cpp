#include "core/file_helpers.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

#include "core/task.h"
#include "platform/copy_range.h"
#include "platform/files.h"
#include "platform/page_buffer.h"
#include "platform/regular_file.h"
#include "platform/shell.h"
#include "platform/write_back.h"

namespace qst {
namespace {

namespace fs = std::filesystem;

// One block per read and write; the task's counters and its cancel flag are looked at once per block.
constexpr std::size_t kCopyBlockBytes = 8u << 20;

// A block reaches the file in pieces of this size. One huge write makes the system find equally huge runs
// of fresh memory for the file's cache, which is several times slower on virtual machines than the copy.
constexpr std::size_t kWritePieceBytes = 256u << 10;

// Writes `size` bytes in pieces; returns how many were written before a failure.
std::size_t WriteAll(std::FILE* out, const char* data, std::size_t size) {
  std::size_t written = 0;
  while (written < size) {
    std::size_t piece = std::min(kWritePieceBytes, size - written);
    std::size_t n = std::fwrite(data + written, 1, piece, out);
    written += n;
    if (n != piece) break;
  }
  return written;
}

// Up to one block copied by the system; fewer bytes when it stopped part-way: at the end of the file, or because
// it refused or failed the call.
std::size_t CopyBlockInSystem(std::FILE* in, std::FILE* out) {
  std::size_t copied = 0;
  while (copied < kCopyBlockBytes) {
    const std::int64_t n = plat::CopyFileRange(in, out, kCopyBlockBytes - copied);
    if (n <= 0) break;
    copied += static_cast<std::size_t>(n);
  }
  return copied;
}

constexpr char32_t kReplacement = 0xFFFD;

void AppendWide(std::wstring& out, char32_t cp) {
  if constexpr (sizeof(wchar_t) == 2) {
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
      return;
    }
  }
  out.push_back(static_cast<wchar_t>(cp));
}

}  // namespace

std::string CopyFileWithProgress(Task& task, const std::string& source, const std::string& destination) {
  const std::string partial = destination + ".part";

  // Only a regular file is read: a FIFO or a device would block this worker or never end.
  std::FILE* in = plat::OpenRegularFileForReading(source);
  if (!in) return "Cannot read " + source;
  // Whatever holds the partial name (a leftover, or a link pointing elsewhere) goes first, so the write
  // lands in a new file of our own.
  RemoveFile(partial);
  std::FILE* out = OpenUtf8File(partial, "wb");
  if (!out) {
    std::fclose(in);
    return "Cannot write to " + partial;
  }

  const std::int64_t size = FileSize(source);
  std::int64_t copied = 0;
  std::string error;

  // The system copies the blocks itself while it will. From the first block it leaves short, the copy goes on
  // through memory from where the two files stand: that read finds the end of the file, or copies what the
  // system refused to, or meets the failure and tells whether reading or writing failed.
  bool in_system = true;
  std::optional<plat::PageBuffer> buffer;
  while (!task.cancel.load()) {
    std::size_t n = 0;
    if (in_system) {
      n = CopyBlockInSystem(in, out);
      if (n < kCopyBlockBytes) in_system = false;
    }
    if (n == 0) {
      if (!buffer) buffer.emplace(kCopyBlockBytes);
      n = std::fread(buffer->data(), 1, buffer->size(), in);
      if (n == 0) break;
      if (WriteAll(out, buffer->data(), n) != n) {
        error = "Writing failed: is the disk full?";
        break;
      }
    }
    // Start each block on its way to the disk now, so the final write-through move has little left to do.
    plat::StartWriteBack(out, copied, static_cast<std::int64_t>(n));
    copied += static_cast<std::int64_t>(n);
    task.done.store(copied);
    task.total.store(size);
  }
  if (std::ferror(in)) error = "Reading " + source + " failed";

  std::fclose(in);
  if (std::fclose(out) != 0 && error.empty()) error = "Writing failed: is the disk full?";

  // The destination is only ever touched by the final move, so a failed or cancelled copy leaves it as it was.
  if (!error.empty() || task.cancel.load()) {
    RemoveFile(partial);
    return error;
  }
  if (!MoveReplace(partial, destination)) {
    RemoveFile(partial);
    return "Cannot move the copy into place at " + destination;
  }
  return "";
}

std::int64_t FileSize(const std::string& path) {
  try {
    std::error_code ec;
    std::uintmax_t size = fs::file_size(PathFromUtf8(path), ec);
    if (ec) return -1;
    return static_cast<std::int64_t>(size);
  } catch (...) {
    return -1;
  }
}

bool MoveReplace(const std::string& from, const std::string& to) { return plat::AtomicReplace(from, to); }

bool WriteFileAtomically(const std::string& path, std::string_view bytes) {
  PartFileWriter file;
  return file.Open(path) && file.Write(bytes.data(), bytes.size()) && file.Commit();
}

PartFileWriter::~PartFileWriter() { Discard(); }

bool PartFileWriter::Open(const std::string& path) {
  Discard();
  path_ = path;
  const std::string partial = path + ".part";
  RemoveFile(partial);  // a link in its place is replaced, never written through
  file_ = OpenUtf8File(partial, "wb");
  written_ = 0;
  handed_to_disk_ = 0;
  failed_ = file_ == nullptr;
  return !failed_;
}

bool PartFileWriter::Write(const void* data, std::size_t size) {
  if (!file_ || failed_) return false;
  if (WriteAll(file_, static_cast<const char*>(data), size) != size) {
    failed_ = true;
    return false;
  }
  written_ += static_cast<std::int64_t>(size);
  // Whole blocks start on their way to the disk as they fill; a small file is left to the one flush.
  if (written_ - handed_to_disk_ >= static_cast<std::int64_t>(kCopyBlockBytes)) {
    plat::StartWriteBack(file_, handed_to_disk_, written_ - handed_to_disk_);
    handed_to_disk_ = written_;
  }
  return true;
}

bool PartFileWriter::Flush() {
  if (!file_ || failed_) return false;
  if (std::fflush(file_) != 0) failed_ = true;
  return !failed_;
}

bool PartFileWriter::Commit() {
  if (!file_) return false;
  // A buffered piece that the disk refused shows only at the flush or the close.
  bool ok = !failed_;
  ok = std::fflush(file_) == 0 && ok;
  ok = !std::ferror(file_) && ok;
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  if (ok && MoveReplace(path_ + ".part", path_)) {
    path_.clear();
    return true;
  }
  Discard();
  return false;
}

void PartFileWriter::Discard() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!path_.empty()) {
    RemoveFile(path_ + ".part");
    path_.clear();
  }
}

std::FILE* OpenUtf8File(const std::string& path, const char* mode) { return plat::OpenFile(path, mode); }

bool RemoveFile(const std::string& path) {
  try {
    std::error_code ec;
    fs::path p = PathFromUtf8(path);
    fs::file_status st = fs::symlink_status(p, ec);
    if (ec || !fs::exists(st) || fs::is_directory(st)) return false;
    return fs::remove(p, ec) && !ec;
  } catch (...) {
    return false;
  }
}

bool RevealInExplorer(const std::string& path) {
  bool regular = false;
  try {
    std::error_code ec;
    // The final link itself is looked at, not what it points to: only a real file is shown selected.
    regular = fs::is_regular_file(fs::symlink_status(PathFromUtf8(path), ec)) && !ec;
  } catch (...) {
    regular = false;
  }
  if (regular) return plat::RevealInFileManager(path);
  return ShellOpen(path);
}

bool ShellOpen(const std::string& path_or_address) { return plat::ShellOpen(path_or_address); }

std::filesystem::path PathFromUtf8(std::string_view path) {
  return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(path.data()), path.size()));
}

bool ReadUtf8(std::string_view text, std::size_t& i, char32_t& code) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i++);
  code = lead;
  if (lead < 0x80) return true;
  int length;
  char32_t value;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the first continuation byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return false;
  }
  for (int k = 1; k < length; ++k) {
    if (i >= text.size()) return false;
    unsigned char c = byte(i);
    unsigned char lo = k == 1 ? low : 0x80;
    unsigned char hi = k == 1 ? high : 0xBF;
    if (c < lo || c > hi) return false;
    value = (value << 6) | (c & 0x3F);
    ++i;
  }
  code = value;
  return true;
}

void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

std::wstring Utf8ToWide(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t code = 0;
    AppendWide(out, ReadUtf8(text, i, code) ? code : kReplacement);
  }
  return out;
}

std::wstring ToNativeWidePath(std::string_view path) {
  std::wstring out = Utf8ToWide(path);
  for (wchar_t& c : out) {
    if (c == L'/') c = L'\\';
  }
  return out;
}

}  // namespace qst
