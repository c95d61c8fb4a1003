/*
 * Writes a picture as a BMP file in one go: check the input, build the header, write the rows to a
 * temporary, then move that over the target. The target is touched only by that last move, so a
 * failure before it leaves an older picture in place. Failures after the temporary is opened share
 * one exit, which removes it and words the reason from the saved errno.
 */
#include "app/screenshot.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/file_helpers.h"

namespace qst::hub {
namespace {

constexpr std::uint32_t kHeaderSize = 54;
constexpr std::uint32_t kInfoHeaderSize = 40;

// Writes the low byte first, as BMP needs, whatever the machine's own byte order.
void Put16(unsigned char* at, std::uint16_t v) {
  at[0] = static_cast<unsigned char>(v);
  at[1] = static_cast<unsigned char>(v >> 8);
}

void Put32(unsigned char* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Why a write failed, from the errno of the step that failed.
std::string Reason(int error_number) {
  if (error_number == ENOENT || error_number == ENOTDIR) return "its folder does not exist";
  if (error_number == EISDIR) return "it is a folder";
  if (error_number == 0) return "the disk did not take it";
  return std::strerror(error_number);
}

// Returns false in every case, so that a caller can fail and report in one return statement.
bool Fail(const std::string& path, const std::string& reason, std::string* error) {
  if (error) *error = "Could not write the screenshot to " + path + ": " + reason + ".";
  return false;
}

bool IsFolder(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(PathFromUtf8(path), ec);
}

}  // namespace

bool WriteBmpScreenshot(const std::string& path, int width, int height, const std::vector<unsigned char>& rgba,
                        std::string* error) {
  constexpr const char* kNoPicture = "the window's picture could not be read";
  if (width <= 0 || height <= 0) return Fail(path, kNoPicture, error);
  // BMP rows are padded to a multiple of 4 bytes: a width of 5 needs 15 and takes 16. The 64-bit
  // arithmetic lets the size check below see values too large for the header.
  const std::uint64_t stride = (static_cast<std::uint64_t>(width) * 3 + 3) / 4 * 4;
  const std::uint64_t image_size = stride * static_cast<std::uint64_t>(height);
  const std::uint64_t source_size = static_cast<std::uint64_t>(width) * height * 4;
  // The header's sizes are 32-bit, and every pixel must come from the buffer.
  if (kHeaderSize + image_size > UINT32_MAX || rgba.size() < source_size) return Fail(path, kNoPicture, error);
  // The temporary beside a folder would be made and then refused at the rename; say so at once.
  if (IsFolder(path)) return Fail(path, Reason(EISDIR), error);

  // Fields not set below stay 0, among them the compression field, where 0 means uncompressed.
  unsigned char header[kHeaderSize] = {};
  header[0] = 'B';
  header[1] = 'M';
  Put32(header + 2, static_cast<std::uint32_t>(kHeaderSize + image_size));
  Put32(header + 10, kHeaderSize);
  Put32(header + 14, kInfoHeaderSize);
  Put32(header + 18, static_cast<std::uint32_t>(width));
  Put32(header + 22, static_cast<std::uint32_t>(height));  // positive: bottom row first
  Put16(header + 26, 1);
  Put16(header + 28, 24);
  Put32(header + 34, static_cast<std::uint32_t>(image_size));

  const std::string temporary = path + ".tmp";
  std::FILE* file = OpenUtf8File(temporary, "wb");
  if (file == nullptr) return Fail(path, Reason(errno), error);
  bool ok = std::fwrite(header, 1, kHeaderSize, file) == kHeaderSize;
  // The pixel loop never writes the padding at the row's end, so it keeps the zeros set here.
  std::vector<unsigned char> row(stride, 0);
  for (int y = 0; ok && y < height; ++y) {
    const unsigned char* source = rgba.data() + static_cast<std::size_t>(y) * width * 4;
    for (int x = 0; x < width; ++x) {
      // BMP stores blue, green, red, so the first and third channels swap places.
      row[x * 3 + 0] = source[x * 4 + 2];
      row[x * 3 + 1] = source[x * 4 + 1];
      row[x * 3 + 2] = source[x * 4 + 0];
    }
    ok = std::fwrite(row.data(), 1, row.size(), file) == row.size();
  }
  // Saved now, because fclose may change errno.
  int failure = ok ? 0 : errno;
  // The file is closed even after a failed write. Closing flushes buffered bytes, so a full disk
  // may show up only here; an earlier failure keeps its own reason.
  if (std::fclose(file) != 0 && ok) {
    ok = false;
    failure = errno;
  }
  if (ok && !MoveReplace(temporary, path)) {
    ok = false;
    failure = errno;
  }
  if (ok) return true;
  RemoveFile(temporary);
  return Fail(path, Reason(failure), error);
}

}  // namespace qst::hub
