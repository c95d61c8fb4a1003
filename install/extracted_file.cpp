#include "install/extracted_file.h"

#include <cerrno>

#include "core/file_helpers.h"
#include "install/psx_disc_text.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/write_back.h"
#include "update/manifest.h"

namespace qst {
namespace {

// A temporary keeps at most this much of its target's name, so that adding its suffix never makes a name the
// file system refuses (255 bytes on most).
constexpr std::size_t kMaxNameBytesKept = 200;
// Names tried before giving up, for an extraction whose own files already hold the first ones.
constexpr int kTemporaryNamesTried = 100;

}  // namespace

bool IsSafeEntryName(std::string_view name) {
  return name.find('/') == std::string_view::npos && IsSafeRelativePath(name);
}

ExtractedFile::~ExtractedFile() { Discard(); }

bool ExtractedFile::Create(const std::string& target) {
  Discard();
  target_ = target;
  const std::string stem =
      plat::JoinPath(hub::FolderOf(target), hub::FileNameOf(target).substr(0, kMaxNameBytesKept));
  for (int i = 0; i < kTemporaryNamesTried; ++i) {
    const std::string candidate = i == 0 ? stem + ".tmp" : stem + "." + std::to_string(i) + ".tmp";
    // Exclusive creation: whatever holds the name already (an extracted file, a link) is never written through.
    file_ = plat::OpenFile(candidate, "wbx");
    if (file_) {
      temporary_ = candidate;
      written_ = 0;
      failed_ = false;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

bool ExtractedFile::Write(const void* data, std::size_t count) {
  if (!file_ || failed_) return false;
  if (std::fwrite(data, 1, count, file_) != count) {
    failed_ = true;
    return false;
  }
  // Each piece starts on its way to the disk now, so the flush before the move has little left to do.
  plat::StartWriteBack(file_, written_, static_cast<std::int64_t>(count));
  written_ += static_cast<std::int64_t>(count);
  return true;
}

bool ExtractedFile::Commit() {
  if (!file_) return false;
  // A buffered piece that the disk refused shows only at the flush of the close.
  bool ok = !failed_ && std::ferror(file_) == 0;
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  if (ok && MoveReplace(temporary_, target_)) {
    temporary_.clear();
    return true;
  }
  Discard();
  return false;
}

void ExtractedFile::Discard() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temporary_.empty()) {
    RemoveFile(temporary_);
    temporary_.clear();
  }
}

}  // namespace qst
