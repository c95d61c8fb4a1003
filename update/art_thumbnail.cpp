#include "update/art_thumbnail.h"

#include <algorithm>
#include <cstdint>

namespace qst {
namespace {

constexpr int kChannels = 4;
constexpr int kBlurRadius = 2;  // a 5 x 5 box
constexpr int kBlurPasses = 3;

// One pass of the box filter: every value is the mean of the 25 around it in `from`, edges repeated.
void BoxBlur(const std::vector<float>& from, std::vector<float>& to, int w, int h) {
  constexpr float kTaps = static_cast<float>((2 * kBlurRadius + 1) * (2 * kBlurRadius + 1));
  for (int r = 0; r < h; ++r) {
    for (int c = 0; c < w; ++c) {
      float sum[kChannels] = {0, 0, 0, 0};
      for (int dr = -kBlurRadius; dr <= kBlurRadius; ++dr) {
        const int rr = std::clamp(r + dr, 0, h - 1);
        for (int dc = -kBlurRadius; dc <= kBlurRadius; ++dc) {
          const int cc = std::clamp(c + dc, 0, w - 1);
          const float* p = &from[(static_cast<std::size_t>(rr) * w + cc) * kChannels];
          for (int k = 0; k < kChannels; ++k) sum[k] += p[k];
        }
      }
      float* q = &to[(static_cast<std::size_t>(r) * w + c) * kChannels];
      for (int k = 0; k < kChannels; ++k) q[k] = sum[k] / kTaps;
    }
  }
}

}  // namespace

void MakeArtThumbnail(const std::vector<unsigned char>& src, int width, int height, std::vector<unsigned char>& out,
                      int& out_width, int& out_height) {
  out.clear();
  out_width = 0;
  out_height = 0;
  if (width < 0 || height < 0) return;
  const std::uint64_t w = static_cast<std::uint64_t>(width), h = static_cast<std::uint64_t>(height);
  if (src.size() / kChannels < w * h) return;

  // 1. 96 wide, the height by the picture's aspect; sizes in 64 bits, as a picture may be 64 megapixels.
  const std::uint64_t tw = kArtThumbnailWidth;
  const std::uint64_t th =
      std::clamp<std::uint64_t>(h * tw / std::max<std::uint64_t>(w, 1), 1, kArtThumbnailMaxHeight);
  const std::size_t count = static_cast<std::size_t>(tw * th);

  // 2. Box reduction: every source pixel adds to the thumbnail pixel it falls in; an empty one stays 0.
  std::vector<float> sums(count * kChannels, 0.0f);
  std::vector<float> counts(count, 0.0f);
  for (std::uint64_t y = 0; y < h; ++y) {
    const std::uint64_t row = y * th / h;
    for (std::uint64_t x = 0; x < w; ++x) {
      const std::size_t at = static_cast<std::size_t>(row * tw + x * tw / w);
      const unsigned char* p = &src[static_cast<std::size_t>((y * w + x) * kChannels)];
      for (int k = 0; k < kChannels; ++k) sums[at * kChannels + k] += static_cast<float>(p[k]);
      counts[at] += 1.0f;
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    const float n = std::max(counts[i], 1.0f);
    for (int k = 0; k < kChannels; ++k) sums[i * kChannels + k] /= n;
  }

  // 3. Three blur passes, each reading only the one before.
  std::vector<float> next(sums.size());
  for (int pass = 0; pass < kBlurPasses; ++pass) {
    BoxBlur(sums, next, static_cast<int>(tw), static_cast<int>(th));
    sums.swap(next);
  }

  // 4. Bytes, fully opaque.
  out.resize(count * kChannels);
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = (i % kChannels == 3) ? 255 : static_cast<unsigned char>(std::clamp(sums[i], 0.0f, 255.0f));
  }
  out_width = static_cast<int>(tw);
  out_height = static_cast<int>(th);
}

}  // namespace qst
