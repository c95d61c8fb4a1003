#pragma once
// Writing out the files of a package or a disc image: which names from outside may become a name in the
// destination, and one file being extracted. Its bytes go to a private temporary beside the target, made afresh
// (never an existing file, never through a link at that name), every write and the close are checked, and only
// a complete copy that reached the disk replaces the target, in one move. A copy that is not committed is
// removed again, so a failed or cancelled extraction leaves no temporary behind.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace qst {

// True for a name from outside that can be one file or folder name inside its folder: 1 to 1024 bytes, no '/',
// '\', ':' or control byte, and neither "." nor "..".
bool IsSafeEntryName(std::string_view name);

class ExtractedFile {
 public:
  ExtractedFile() = default;
  ~ExtractedFile();
  ExtractedFile(const ExtractedFile&) = delete;
  ExtractedFile& operator=(const ExtractedFile&) = delete;

  // Makes the temporary for `target` in the target's folder. False when none can be made.
  bool Create(const std::string& target);
  // Appends `count` bytes. False when they did not all reach the file; every later call fails too.
  bool Write(const void* data, std::size_t count);
  // Closes the temporary and moves it over the target. False, with the temporary removed, when a write or the
  // close failed or the move was refused.
  bool Commit();

 private:
  void Discard();

  std::string target_;
  std::string temporary_;
  std::FILE* file_ = nullptr;
  std::int64_t written_ = 0;
  bool failed_ = false;
};

}  // namespace qst
