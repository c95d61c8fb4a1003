#pragma once
// The few OpenGL functions the launcher calls itself, looked up from the current context's driver.
#include <SDL_opengl.h>

namespace qst::hub {

struct GlFunctions {
  void(APIENTRY* Viewport)(GLint, GLint, GLsizei, GLsizei) = nullptr;
  void(APIENTRY* ClearColor)(GLfloat, GLfloat, GLfloat, GLfloat) = nullptr;
  void(APIENTRY* Clear)(GLbitfield) = nullptr;
  void(APIENTRY* GenTextures)(GLsizei, GLuint*) = nullptr;
  void(APIENTRY* DeleteTextures)(GLsizei, const GLuint*) = nullptr;
  void(APIENTRY* BindTexture)(GLenum, GLuint) = nullptr;
  void(APIENTRY* TexParameteri)(GLenum, GLenum, GLint) = nullptr;
  void(APIENTRY* PixelStorei)(GLenum, GLint) = nullptr;
  void(APIENTRY* TexImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*) = nullptr;
  void(APIENTRY* TexSubImage2D)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*) = nullptr;
  void(APIENTRY* ReadPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*) = nullptr;
  void(APIENTRY* ReadBuffer)(GLenum) = nullptr;
};

// The looked-up functions; all null until LoadGlFunctions ran.
const GlFunctions& Gl();

// Looks every function up through SDL (a GL context must exist). Returns false when one the launcher cannot
// draw without is missing: Viewport, ClearColor, Clear, GenTextures or TexImage2D.
bool LoadGlFunctions();

// Forgets the functions, once the context is gone.
void ResetGlFunctions();

}  // namespace qst::hub
