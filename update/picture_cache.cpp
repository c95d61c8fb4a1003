#include "update/picture_cache.h"

#include <filesystem>
#include <system_error>

#include "core/file_helpers.h"
#include "update/download.h"
#include "update/http_client.h"
#include "update/picture_decoder.h"

namespace qst {
namespace {

constexpr std::string_view kHttps = "https://";
constexpr std::string_view kSchemeEnd = "://";
constexpr std::string_view kOverridePicturePrefix = "/art/";
constexpr const char* kNoExtension = ".img";
constexpr std::size_t kMaxExtensionLength = 8;

bool IsAsciiAlphanumeric(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool Decode(std::string_view bytes, DecodedPicture& out) {
  return !bytes.empty() && DecodeImageRgba(bytes, out.width, out.height, out.pixels);
}

}  // namespace

std::string ArtExtension(std::string_view address) {
  // The path alone: no query or fragment, and no scheme or host, whose dots name no file kind.
  address = address.substr(0, address.find_first_of("?#"));
  const std::size_t scheme = address.find(kSchemeEnd);
  if (scheme != std::string_view::npos) {
    address.remove_prefix(scheme + kSchemeEnd.size());
    const std::size_t path = address.find('/');
    address = path == std::string_view::npos ? std::string_view() : address.substr(path);
  }
  const std::size_t slash = address.rfind('/');
  if (slash != std::string_view::npos) address.remove_prefix(slash + 1);
  const std::size_t dot = address.rfind('.');
  if (dot == std::string_view::npos) return kNoExtension;
  const std::string_view extension = address.substr(dot + 1);
  if (extension.empty() || extension.size() > kMaxExtensionLength) return kNoExtension;
  for (char c : extension) {
    if (!IsAsciiAlphanumeric(c)) return kNoExtension;
  }
  return "." + std::string(extension);
}

std::string PictureAddressVia(std::string_view server, std::string_view address) {
  if (server.empty()) return std::string(address);
  while (!server.empty() && server.back() == '/') server.remove_suffix(1);
  if (address.substr(0, kHttps.size()) == kHttps) address.remove_prefix(kHttps.size());
  return std::string(server) + std::string(kOverridePicturePrefix) + std::string(address);
}

bool LoadCachedPicture(const std::string& cache_path, const std::string& address, bool online, Task* request,
                       DecodedPicture& out) {
  out = DecodedPicture{};
  // 1. The cached copy, whatever its age, when it still decodes.
  if (Decode(ReadWholeFile(cache_path, kDefaultMaxBodyBytes), out)) return true;
  if (!online || address.empty()) return false;

  // 2. A fresh copy, kept only when it is a picture: an error page answered as 200 must not stay in the cache.
  std::string bytes;
  if (!HttpGet(address, bytes, request).empty() || !Decode(bytes, out)) return false;
  std::error_code ignored;
  std::filesystem::create_directories(PathFromUtf8(cache_path).parent_path(), ignored);
  WriteFileAtomically(cache_path, bytes);  // a failed write keeps the old file; the picture is shown all the same
  return true;
}

}  // namespace qst
