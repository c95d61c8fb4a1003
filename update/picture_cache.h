#pragma once
// Pictures downloaded once and kept in a cache folder: the file extension an address gives, where a picture comes
// from while the release-server override serves everything, and the read-or-fetch of one cached picture. Worker
// threads call these; nothing here touches the GPU.
#include <string>
#include <string_view>
#include <vector>

namespace qst {

class Task;

// The cache file's extension for a picture's address: '.' and the text after the last '.' of the address's last
// path segment (its query and fragment left out) when that text is 1 to 8 ASCII letters or digits, else ".img".
// Nothing else of an address reaches a file name, so no address can name a folder or another file.
std::string ArtExtension(std::string_view address);

// Where a picture is fetched from: its address as it is, or with a `server` (the release-server override) from
// that server under "/art/" followed by the address without its "https://", so that tests never leave the machine.
std::string PictureAddressVia(std::string_view server, std::string_view address);

// A picture decoded to RGBA8: width x height x 4 bytes, rows top to bottom.
struct DecodedPicture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> pixels;
};

// One cached picture. The file at `cache_path` is used, whatever its age, when it decodes; otherwise, when
// `online`, `address` is fetched and its bytes replace the cached file (its folder is made first) when they
// decode. A damaged cached file is thus fetched again rather than kept for good, and an answer that is no picture
// is never cached. `request` (may be null) lends its cancel flag to the fetch. False when no picture could be had.
bool LoadCachedPicture(const std::string& cache_path, const std::string& address, bool online, Task* request,
                       DecodedPicture& out);

}  // namespace qst
