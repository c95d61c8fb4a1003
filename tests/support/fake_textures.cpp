/*
 * Hands out increasing texture names and records creations and deletions in one process-wide log;
 * a refused creation uses up no name, and a deleted texture is zeroed, so deleting it again logs
 * nothing.
 */
#include "support/fake_textures.h"

namespace qst::test {

TextureLog& FakeTextureLog() {
  static TextureLog log;
  return log;
}

hub::Texture FakeCreateTexture(int width, int height, const unsigned char* rgba) {
  if (rgba == nullptr || width <= 0 || height <= 0) return {};
  TextureLog& log = FakeTextureLog();
  log.created.push_back(log.next);
  return hub::Texture{log.next++, width, height};
}

void FakeDeleteTexture(hub::Texture& texture) {
  if (texture.id != 0) FakeTextureLog().deleted.push_back(texture.id);
  texture = hub::Texture{};
}

}  // namespace qst::test
