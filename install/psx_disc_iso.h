#pragma once
// The one file a PlayStation disc is recognised by: SYSTEM.CNF in the root directory of the data track's
// ISO 9660 file system, read from raw 2352-byte sectors (mode 1 or mode 2) or plain 2048-byte ones.
#include <cstdint>
#include <string>

namespace qst::hub {

// The search looks at no more of the root directory than this, and reads no more of the file than this.
inline constexpr std::uint64_t kMaxRootDirectorySectors = 16;
inline constexpr std::uint64_t kMaxSystemCnfBytes = 2048;

// True when the image holds raw 2352-byte CD sectors: the sector the volume descriptor is in begins with the CD
// sync pattern. False for plain 2048-byte sectors and for a file that cannot be read.
bool HasRawSectors(const std::string& image_path);

// The text of the disc's system.cnf (at most kMaxSystemCnfBytes bytes); "" when the image is not a regular
// file, holds no ISO 9660 volume, or the file is not in the first kMaxRootDirectorySectors root sectors.
std::string ReadSystemCnf(const std::string& image_path);

}  // namespace qst::hub
