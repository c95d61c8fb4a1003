#pragma once
// The small blurred copy of a game's hero picture that the settings pages lay behind their rows.
#include <vector>

namespace qst {

inline constexpr int kArtThumbnailWidth = 96;
// A tall picture's thumbnail stops at this many rows: its height follows the picture's aspect, and a picture of
// one column and millions of rows would otherwise ask for billions of them.
inline constexpr int kArtThumbnailMaxHeight = 10 * kArtThumbnailWidth;

// A 96-pixel-wide, fully opaque, blurred copy of `src` (width x height RGBA8 pixels): each source pixel adds to the
// thumbnail pixel it falls in, each sum becomes a mean, then three passes of a 5 x 5 box filter soften it. Its
// height keeps the picture's aspect (at least 1, at most kArtThumbnailMaxHeight). Sizes below 0 or pixels fewer
// than the sizes say give an empty thumbnail of size 0 x 0.
void MakeArtThumbnail(const std::vector<unsigned char>& src, int width, int height, std::vector<unsigned char>& out,
                      int& out_width, int& out_height);

}  // namespace qst
