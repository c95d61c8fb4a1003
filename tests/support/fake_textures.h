#pragma once
// Textures as the interface would make and free them, without a GL context: each new one gets the next name, and
// the log remembers which were made and which were freed.
#include <vector>

#include "core/textures.h"

namespace qst::test {

struct TextureLog {
  unsigned next = 1;
  std::vector<unsigned> created;
  std::vector<unsigned> deleted;  // names of the textures freed, zero textures left out
};
// The one log; a test resets it with `FakeTextureLog() = TextureLog{}`.
TextureLog& FakeTextureLog();

// A texture-creation callback: a zero texture for no pixels or a size that is not positive.
hub::Texture FakeCreateTexture(int width, int height, const unsigned char* rgba);
// A TextureDeleteHook.
void FakeDeleteTexture(hub::Texture& texture);

}  // namespace qst::test
