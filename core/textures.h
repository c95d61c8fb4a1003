#pragma once
// GL textures as the interface uses them.

namespace qst::hub {

// A picture uploaded to the GPU. A zero Texture (id 0) means no picture.
struct Texture {
  unsigned int id = 0;  // GL texture name
  int width = 0;
  int height = 0;
};

// The texture-creation callback: tightly packed RGBA8 pixels of width x height.
using CreateTextureFn = Texture (*)(int width, int height, const unsigned char* rgba);
using DeleteTextureFn = void (*)(Texture& texture);

// Uploads the pixels as a linear-filtered, edge-clamped texture. A zero Texture when `rgba` is null, a size is
// not positive or no GL context is current.
Texture CreateTexture(int width, int height, const unsigned char* rgba);

// Deletes the GL texture (when id is not 0) and zeroes the three fields. Safe on a zero Texture.
void DeleteTexture(Texture& texture);

// Zeroes the fields without touching GL: what freeing means once the GL context is gone.
void ForgetTexture(Texture& texture);

// How code that owns textures outside the App frees them: DeleteTexture while the window lives, ForgetTexture
// before and after (never null). Written on the main thread only.
extern DeleteTextureFn TextureDeleteHook;

}  // namespace qst::hub
