/*
 * Creates and deletes textures through the function table from Gl(), checking each pointer before
 * its call; the plain Texture record frees nothing by itself.
 */
#include "core/textures.h"

#include "core/gl_functions.h"

namespace qst::hub {

DeleteTextureFn TextureDeleteHook = ForgetTexture;

Texture CreateTexture(int width, int height, const unsigned char* rgba) {
  const GlFunctions& gl = Gl();
  if (rgba == nullptr || width <= 0 || height <= 0) return {};
  if (!gl.GenTextures || !gl.BindTexture || !gl.TexParameteri || !gl.PixelStorei || !gl.TexImage2D) return {};
  GLuint name = 0;
  gl.GenTextures(1, &name);
  if (name == 0) return {};
  gl.BindTexture(GL_TEXTURE_2D, name);
  // GL's default minifying filter needs mipmaps; with only level 0 uploaded, the texture would be
  // incomplete without this.
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // With an alignment of 8 left set elsewhere, a 3-pixel row of 12 bytes would be read as 16.
  gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  return Texture{name, width, height};
}

void DeleteTexture(Texture& texture) {
  if (texture.id != 0 && Gl().DeleteTextures) {
    const GLuint name = texture.id;
    Gl().DeleteTextures(1, &name);
  }
  // A second call then skips GL, but other copies of the record keep the old id.
  ForgetTexture(texture);
}

void ForgetTexture(Texture& texture) { texture = Texture{}; }

}  // namespace qst::hub
