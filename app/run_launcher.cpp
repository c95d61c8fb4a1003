#include "app/run_launcher.h"

#include <SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/click_suppression.h"
#include "app/fullscreen.h"
#include "core/gl_functions.h"
#include "core/hub_config.h"
#include "core/install_layout.h"
#include "app/command_line.h"
#include "app/screenshot.h"
#include "core/sounds.h"
#include "core/text_file_settings.h"
#include "core/textures.h"
#include "core/ui_fonts.h"
#include "ui/input_snapshot.h"
#include "ui/nav.h"
#include "update/http_client.h"

namespace qst::hub {
namespace {

constexpr int kScreenshotWidth = 1440;
constexpr int kScreenshotHeight = 860;
constexpr Uint32 kMinimisedSleepMs = 30;

constexpr const char* kNoOpenGl = "OpenGL 3.3 is needed to show the launcher.";
constexpr const char* kNoDisplay = "No display was found to show the launcher on.";

// Without a display SDL falls back to a window nobody can see, and the launcher would run unseen until killed.
// Such a driver counts only when it was asked for by name.
bool HasDisplay() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr) return false;
  if (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0) return true;
  const char* requested = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  return requested != nullptr && std::strstr(requested, driver) != nullptr;
}

int StartupFailure(const std::string& title, const std::string& text) {
  // Also on stderr: without a display the box cannot appear.
  std::fprintf(stderr, "%s\n", text.c_str());
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr);
  return 1;
}

// The launcher's settings file is read once here, before the App opens it for good.
bool ReadFullscreenSetting(const HubConfig& hub) {
  const TextFileSettings settings(BaseDir() + "/" + hub.id + ".txt");
  return settings.GetBool("fullscreen", true);
}

// Reads the whole drawable back from the back buffer, bottom row first.
std::vector<unsigned char> ReadBackBuffer(int width, int height) {
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4, 0);
  const GlFunctions& gl = Gl();
  if (gl.ReadBuffer) gl.ReadBuffer(GL_BACK);
  if (gl.ReadPixels && width > 0 && height > 0) {
    gl.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  }
  return pixels;
}

}  // namespace

void TakeDropEvent(SDL_Event& event, const std::function<void(const std::string& path)>& on_file) {
  if (event.type != SDL_DROPFILE && event.type != SDL_DROPTEXT) return;
  if (event.drop.file == nullptr) return;
  if (event.type == SDL_DROPFILE) on_file(event.drop.file);
  SDL_free(event.drop.file);
  event.drop.file = nullptr;
}

int RunLauncher(const HubConfig& config, int argc, char** argv) {
  // The network library is set up once, before any thread exists.
  InitHttp();

  // 1. The one global record, read everywhere afterwards.
  GetHubConfig() = config;
  const HubConfig& hub = GetHubConfig();

  // 2 and 3. The command line, and the release service's address from the environment, then from the switch.
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i] ? argv[i] : "");
  const CommandLine line = ParseCommandLine(arguments);
  ReleaseServerOverride = ReleaseServerFrom(hub.release_server_env, line);
  const bool screenshot_mode = !line.screenshot_path.empty();

  // 4. The windowing library.
  SDL_SetHint("SDL_WINDOWS_DPI_SCALING", "1");
  SDL_SetHint("SDL_GAMECONTROLLER_USE_BUTTON_LABELS", "0");
  SDL_SetMainReady();
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
    const std::string error = SDL_GetError();
    SDL_Quit();
    return StartupFailure(hub.product_title, error);
  }
  if (!HasDisplay()) {
    SDL_Quit();
    return StartupFailure(hub.product_title, kNoDisplay);
  }

  // 5. An OpenGL 3.3 core, double-buffered context.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

  // 6. 90 % of the usable area, at most 1440 x 860.
  int width = 0;
  int height = 0;
  WindowedSize(UsableDisplayBounds(0), &width, &height);

  // 7. The one launcher setting needed before the App exists.
  const bool fullscreen = ReadFullscreenSetting(hub);

  // 8. The window; hidden and of a fixed size for a screenshot.
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (screenshot_mode) {
    width = kScreenshotWidth;
    height = kScreenshotHeight;
    flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
  }
  SDL_Window* window = SDL_CreateWindow(hub.product_title.c_str(), SDL_WINDOWPOS_CENTERED_DISPLAY(0),
                                        SDL_WINDOWPOS_CENTERED_DISPLAY(0), width, height, flags);

  // 9. The GL context and the functions drawn with.
  SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
  if (window == nullptr || context == nullptr || !LoadGlFunctions()) {
    ResetGlFunctions();
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
    return StartupFailure(hub.product_title, kNoOpenGl);
  }

  // 10. Window limits, full screen, vsync.
  int min_width = 0;
  int min_height = 0;
  MinimumWindowSize(width, height, &min_width, &min_height);
  SDL_SetWindowMinimumSize(window, min_width, min_height);
  if (!screenshot_mode && fullscreen) SetFullscreen(window, true);
  SDL_GL_MakeCurrent(window, context);
  SDL_GL_SetSwapInterval(1);

  // 11. The toolkit, writing no files of its own; the sound device.
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;
  ImGui::GetIO().LogFilename = nullptr;
  ImGui_ImplSDL2_InitForOpenGL(window, context);
  ImGui_ImplOpenGL3_Init("#version 330 core");
  TextureDeleteHook = DeleteTexture;
  if (!screenshot_mode) InitUiSound();

  // 12. The App.
  auto app = std::make_unique<App>(line.options, CreateTexture, window);
  app->Init();

  // The frame loop.
  bool quit = false;
  int exit_code = 0;
  int frames_drawn = 0;  // counted in screenshot mode only, and not while a search of the PC runs
  const int screenshot_frame = std::max(line.options.frames, 1);
  ClickSuppression clicks;
  const Uint32 window_id = SDL_GetWindowID(window);
  while (true) {
    // 1. Every queued event.
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      if (clicks.Filter(event, ImGui::GetTime())) continue;
      ImGui_ImplSDL2_ProcessEvent(&event);
      dash::ProcessInputEvent(event);
      switch (event.type) {
        case SDL_DROPFILE:
        case SDL_DROPTEXT:
          TakeDropEvent(event, [&](const std::string& path) { app->OnFileDropped(path); });
          break;
        case SDL_QUIT:
          quit = true;
          break;
        case SDL_KEYDOWN:
          if (IsFullscreenToggle(event)) SetFullscreen(window, !IsFullscreen(window));
          break;
        case SDL_WINDOWEVENT:
          if (event.window.event == SDL_WINDOWEVENT_CLOSE && event.window.windowID == window_id) quit = true;
          if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) clicks.FocusGained(ImGui::GetTime());
          break;
        default:
          break;
      }
    }
    if (quit) break;

    // 2. Minimised: only watch the started game.
    if (!screenshot_mode && (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) != 0) {
      app->WatchGameProcess();
      if (app->quit) break;
      SDL_Delay(kMinimisedSleepMs);
      continue;
    }

    // 3. Replayed navigation actions. While a search of the PC runs, frames are drawn but not counted, so that the
    // presses and the picture come after what it finds, however slow the machine.
    const bool counted = screenshot_mode && !app->SearchesRunning();
    if (counted) {
      const int index = ReplayIndex(frames_drawn);
      if (index >= 0 && index < static_cast<int>(line.presses.size())) dash::PressNav(line.presses[index]);
    }

    // 4. One toolkit frame. Fonts can only be rebuilt between frames.
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    // A fixed frame time for a screenshot: hidden windows are not paced by vsync, so glides and fades would
    // otherwise stop wherever the drawing speed left them.
    if (screenshot_mode) ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
    RefreshUiFonts();  // rebakes when the window's scale changed
    clicks.HoldButtonsUp(SDL_GetMouseState(nullptr, nullptr), ImGui::GetIO().MouseDown);
    dash::BeginInputFrame(ImGui::GetIO().DeltaTime);
    ImGui::NewFrame();
    const bool keep_running = app->Frame();
    ImGui::Render();

    // 5. Draw.
    int drawable_w = 0;
    int drawable_h = 0;
    SDL_GL_GetDrawableSize(window, &drawable_w, &drawable_h);
    const GlFunctions& gl = Gl();
    const Rgba clear = app->ClearColor();
    gl.Viewport(0, 0, drawable_w, drawable_h);
    gl.ClearColor(clear.r, clear.g, clear.b, 1.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());

    // 6. The App's own end.
    if (!keep_running) quit = true;

    // 7. The screenshot, once enough frames were drawn and the workers' pictures and texts are shown.
    if (screenshot_mode) {
      if (counted) ++frames_drawn;
      if (frames_drawn >= screenshot_frame && app->ScreenshotReady()) {
        // A run that was asked for a picture and left none has failed, and says why.
        std::string error;
        if (!WriteBmpScreenshot(line.screenshot_path, drawable_w, drawable_h, ReadBackBuffer(drawable_w, drawable_h),
                                &error)) {
          std::fprintf(stderr, "%s\n", error.c_str());
          exit_code = 1;
        }
        quit = true;
      }
    }

    // 8. Present, paced by vsync.
    SDL_GL_SwapWindow(window);
    if (quit) break;
  }

  // Shutdown, in this order; the App goes last, after the window.
  app->Shutdown();
  TextureDeleteHook = ForgetTexture;  // the textures are gone with the App's shutdown; the context follows
  CloseUiSound();
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ForgetUiFonts();  // the faces go with the toolkit's context
  ImGui::DestroyContext();
  dash::ShutdownInput();  // closes the controllers before SDL goes
  SDL_GL_DeleteContext(context);
  ResetGlFunctions();
  SDL_DestroyWindow(window);
  SDL_Quit();
  app.reset();
  return exit_code;
}

}  // namespace qst::hub
