#pragma once
// Cue sheets of PlayStation disc images: the track files their FILE lines name, the data track, the size of
// the whole image, and the one-track sheet written for an image that came without one.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qst::hub {

// A cue sheet is a few lines per track; anything larger is not one and is not read.
inline constexpr std::uint64_t kMaxCueSheetBytes = 1u << 20;
// A CD holds at most 99 tracks, so a sheet naming more files is not a disc's.
inline constexpr std::size_t kMaxCueFiles = 99;

// The names of the sheet's FILE entries, in file order; empty when the sheet cannot be read (missing, not a
// regular file, larger than kMaxCueSheetBytes, or naming more than kMaxCueFiles files).
std::vector<std::string> ParseCueFiles(const std::string& cue_path);

// True when `name` (read from a cue sheet or a record in `folder`) is a relative name that stays inside that
// folder, passes through no link, and names a regular file there.
bool IsRegularFileInFolder(const std::string& folder, const std::string& name);

// The name a sheet's FILE entry has in `folder`: the name itself when a regular file has it; else the one regular
// file whose path differs from it in letter case alone (each folder on the way matched the same way), as sheets
// made where case does not count may spell it; else, when no file fits or several do, the name itself. Every
// lookup of a track goes through this one, so a track found once is found everywhere.
std::string ResolveTrackName(const std::string& folder, const std::string& name);

// For a ".cue" path (any case): the sheet's folder joined with its first FILE name (resolved by ResolveTrackName),
// or "" when the sheet names no file or its first name leads outside the sheet's folder. Any other path is
// returned as it is.
std::string ResolveDataTrack(const std::string& path);

// For a ".cue" path the sum of the sizes of the files it names, each resolved by ResolveTrackName (a file that cannot be read, or a name outside
// the sheet's folder, counts 0; the sheet itself is not counted); for any other path the file's own size, 0
// when it cannot be read.
std::uint64_t DiscImageSize(const std::string& path);

// The name of the sheet written for a lone image: its file name without the extension, plus ".cue".
std::string LoneImageCueName(const std::string& image_name);

// The sheet written for a lone image: one FILE, TRACK 01 and INDEX 01 line, each ended by CR LF. The track is
// MODE2/2352 for an image of raw sectors (HasRawSectors), else MODE1/2048: what the image holds decides, since
// 147 plain sectors are exactly as long as 128 raw ones.
std::string LoneImageCueSheet(const std::string& image_name, bool raw_sectors);

// Writes LoneImageCueSheet to `cue_path`, replacing any file there. False when it could not be fully written.
bool WriteLoneImageCue(const std::string& cue_path, const std::string& image_name, bool raw_sectors);

}  // namespace qst::hub
