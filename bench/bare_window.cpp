// The smallest SDL2 + Dear ImGui + OpenGL 3.3 program that does what the launcher's screenshot mode does: a hidden
// 1440 x 860 window, a few toolkit frames, the back buffer written as a BMP. The start-up benchmark compares the
// launcher against it.
//   bench_bare_window --screenshot out.bmp [--frames N]
#include <SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/gl_functions.h"
#include "app/screenshot.h"

// Draws a small toolkit window into a hidden GL window on each pass, and on the last pass copies
// the back buffer to a file and leaves the loop. Set-up follows the dependencies: SDL, window,
// context, GL functions, then the toolkit and its two backends; teardown goes the other way.
int main(int argc, char** argv) {
  std::string path = "bare.bmp";
  int frames = 1;
  // Stopping one short of argc guarantees that a matched option has a value after it; a trailing
  // option is ignored.
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--screenshot") == 0) path = argv[++i];
    else if (std::strcmp(argv[i], "--frames") == 0) frames = std::atoi(argv[++i]);
  }
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "%s\n", SDL_GetError());
    return 1;
  }
  // SDL applies these attributes when it creates the window and context, so they must be set
  // first.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1440, 860,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
  if (!context || !qst::hub::LoadGlFunctions()) {
    std::fprintf(stderr, "no GL 3.3 context\n");
    return 1;
  }
  SDL_GL_SetSwapInterval(1);
  ImGui::CreateContext();
  // A null name keeps the toolkit from reading or writing its settings file.
  ImGui::GetIO().IniFilename = nullptr;
  ImGui_ImplSDL2_InitForOpenGL(window, context);
  ImGui_ImplOpenGL3_Init("#version 330 core");
  const qst::hub::GlFunctions& gl = qst::hub::Gl();

  for (int frame = 1;; ++frame) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) ImGui_ImplSDL2_ProcessEvent(&event);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    ImGui::Begin("bare");
    ImGui::Text("frame %d", frame);
    ImGui::End();
    ImGui::Render();
    int w = 0;
    int h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    gl.Viewport(0, 0, w, h);
    gl.ClearColor(0, 0, 0, 1);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    // The read comes before the swap, which leaves the back buffer undefined. With --frames 3,
    // passes 1 and 2 are swapped and pass 3 is captured; a count of 0 still captures pass 1.
    if (frame >= frames) {
      // The cast makes the product size_t arithmetic; 1440 x 860 at 4 bytes a pixel is 4,953,600
      // bytes.
      std::vector<unsigned char> pixels(static_cast<std::size_t>(w) * h * 4, 0);
      gl.ReadBuffer(GL_BACK);
      gl.ReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
      qst::hub::WriteBmpScreenshot(path, w, h, pixels);
      break;
    }
    SDL_GL_SwapWindow(window);
  }
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
