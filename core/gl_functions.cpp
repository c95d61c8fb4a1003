/*
 * Keeps one shared table of OpenGL entry points, which loading fills through SDL, Gl() exposes
 * read-only and resetting nulls again.
 */
#include "core/gl_functions.h"

#include <SDL.h>

namespace qst::hub {
namespace {

GlFunctions g_gl;

template <typename Fn>
void Look(Fn& fn, const char* name) {
  // The signature comes from the field alone, so field and name must match.
  fn = reinterpret_cast<Fn>(SDL_GL_GetProcAddress(name));
}

}  // namespace

const GlFunctions& Gl() { return g_gl; }

bool LoadGlFunctions() {
  Look(g_gl.Viewport, "glViewport");
  Look(g_gl.ClearColor, "glClearColor");
  Look(g_gl.Clear, "glClear");
  Look(g_gl.GenTextures, "glGenTextures");
  Look(g_gl.DeleteTextures, "glDeleteTextures");
  Look(g_gl.BindTexture, "glBindTexture");
  Look(g_gl.TexParameteri, "glTexParameteri");
  Look(g_gl.PixelStorei, "glPixelStorei");
  Look(g_gl.TexImage2D, "glTexImage2D");
  Look(g_gl.TexSubImage2D, "glTexSubImage2D");
  Look(g_gl.ReadPixels, "glReadPixels");
  Look(g_gl.ReadBuffer, "glReadBuffer");
  // The other seven may still be null after true.
  return g_gl.Viewport && g_gl.ClearColor && g_gl.Clear && g_gl.GenTextures && g_gl.TexImage2D;
}

// References already obtained from Gl() see the nulls too.
void ResetGlFunctions() { g_gl = GlFunctions{}; }

}  // namespace qst::hub
