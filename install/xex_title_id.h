#pragma once
// The title id in the header of an Xbox 360 executable (XEX2), the one rule that a game folder's default.xex
// and a disc image's are read by, so the same game's folder and disc never disagree. Numbers are big-endian:
// the magic "XEX2" at 0, the count of optional headers at 20, then 8 bytes per header (key, value) from 24; the
// header keyed 0x00040006 (execution information) holds the offset of a block whose u32 at +12 is the title id.
#include <cstddef>
#include <cstdint>

namespace qst {

// How much of the file the title id is looked for in.
inline constexpr std::size_t kXexTitleIdBytes = 0x4000;

// The title id from the first `count` bytes of an executable (at most kXexTitleIdBytes are looked at), or 0. An
// execution-information header whose block lies beyond those bytes is passed over.
std::uint32_t XexHeaderTitleId(const unsigned char* bytes, std::size_t count);

}  // namespace qst
