#pragma once
// Xbox 360 disc images (an ".iso" made from the user's own disc): copying every file of the disc into a folder,
// and the title id of the disc's default.xex, by which a disc is accepted for its game.
#include <cstddef>
#include <cstdint>
#include <string>

namespace qst {

class Task;

// Directories more than this many levels below the top are neither read nor created.
inline constexpr int kMaxDiscDepth = 32;
// A disc whose directories list more entries than this in all is refused before anything is copied.
inline constexpr std::size_t kMaxDiscEntries = 1u << 17;

// Copies every file of the image at `image` into `destination` (both UTF-8), with the task's done and total
// counters and its cancel flag. Returns the error sentence, "" on success. Names that could leave their folder
// are skipped; a directory table met a second time anywhere on the disc is not read again. Files copied before a
// failure stay; the file in progress leaves nothing behind.
std::string ExtractXbox360Disc(Task& task, const std::string& image, const std::string& destination);

// The title id of the first default.xex (any letter case) in the disc's top directory, or 0.
std::uint32_t Xbox360DiscTitleId(const std::string& image);

}  // namespace qst
