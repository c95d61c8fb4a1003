#include "app/app.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/hub_config.h"
#include "app/command_line.h"
#include "app/fullscreen.h"
#include "app/icon_masks.h"
#include "core/install_layout.h"
#include "install/install_state.h"
#include "core/settings_store.h"
#include "core/sounds.h"
#include "core/text_file_settings.h"
#include "core/text_lines.h"
#include "core/toml_settings.h"
#include "install/game_jobs.h"
#include "ui/dash.h"
#include "ui/file_picker.h"
#include "ui/game_page.h"
#include "ui/game_settings.h"
#include "ui/home_screen.h"
#include "ui/install_screen.h"
#include "ui/launcher_settings.h"
#include "update/art_files.h"
#include "update/picture_decoder.h"
#include "ui/projects_page.h"
#include "update/projects.h"
#include "update/updater_config.h"

namespace qst::hub {
namespace {

constexpr const char* kInstallTestFile = "install-test.txt";
constexpr const char* kDownloadTestFile = "download-test.txt";
constexpr double kStaleBackups = -10.0;

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

App::App(LauncherOptions options_in, CreateTextureFn create_texture_in, SDL_Window* window_in)
    : AppState(std::move(options_in), create_texture_in, window_in) {}

App::~App() {
  // The same steps again: harmless after Shutdown, and enough when Shutdown never ran.
  Shutdown();
  // A Steam run that was started goes to its end, Steam opened again included; then the shared state goes.
  steam_threads.Join();
  steam.reset();
  // The launcher's own update task waits for a job in flight when it is destroyed; a download stops early.
  updates.task.cancel.store(true);
  // Both searches stop at their next entry, together; then each is joined.
  disc_search.cancel.store(true);
  xbox_search.cancel.store(true);
  disc_search.Stop();
  xbox_search.Stop();
}

void App::Init() {
  const HubConfig& hub = GetHubConfig();

  // 1. The games folder, so that every game folder below it can be made.
  std::error_code ignored;
  std::filesystem::create_directories(BaseDir() + "/games", ignored);

  // 2. The launcher's own settings, for the App's whole life.
  settings = std::make_unique<TextFileSettings>(BaseDir() + "/" + hub.id + ".txt");

  // 3. Fonts.
  fonts = LoadUiFonts(18.0f);

  // 4. Interface sounds on or off.
  SetUiSoundsEnabled(settings->GetBool("ui_sounds", true));

  // 5, 6. The launcher's own updater configuration, and the clean-up of an earlier self-update's leftovers.
  InitSelfUpdate();

  // 7. The art cache of every game; its worker starts with the other background work.
  std::vector<int> art_ids;
  for (const GameInfo& info : Games()) art_ids.push_back(info.art_id);
  art = std::make_unique<ArtCache>(std::move(art_ids), create_texture);

  // 8. The record's picture; one that does not decode leaves `picture` zero and the screens draw without it.
  LoadPicture();

  // 9. The icons of the home screen's buttons.
  community_icon = MakeIconTexture(CommunityIconMask(), kIconMaskSize);
  steam_icon = MakeIconTexture(SteamIconMask(), kIconMaskSize);

  // 10. Whether Steam has the collection already, on a thread of its own.
  StartSteamProbe();
  // 11. The projects' information and pictures; offline it reads only its cache.
  projects = std::make_unique<Projects>(create_texture, !options.offline, ReleaseServerOverride);
  projects->Start();

  // 12. One state per game, each with its own settings file.
  const int count = GameCount();
  install_states.assign(count, kNotInstalled);
  games.clear();
  for (int i = 0; i < count; ++i) {
    auto state = std::make_unique<GameState>();
    state->index = i;
    state->settings = std::make_unique<TomlSettings>(GameSettingsPath(Games()[i]));
    games.push_back(std::move(state));
  }

  // 13. What is installed.
  RefreshInstallStates();

  // 14. Background work. The art cache's worker runs in any case: offline it shows only the pictures it has.
  SetArtDownloadsEnabled(!options.offline);
  art->Start();
  // The rest needs the network.
  if (!options.offline) {
    // With `auto_update` on, every installed game looks for a newer version of its port.
    StartAutomaticUpdates();
    // With `update_check` on, the launcher looks for a newer version of itself.
    StartSelfUpdateCheck();
  }

  // 15. The test and start switches.
  ApplyTestSwitches();

  // 16. The first view.
  ChooseFirstView();
}

void App::ApplyTestSwitches() {
  if (ValidGame(options.hover)) {
    FocusHomeGame(options.hover);
  }
  if (ValidGame(options.test_play)) {
    StartGame(options.test_play);
  }
  if (ValidGame(options.test_download)) {
    StartDownload(Games()[options.test_download], games[options.test_download]->jobs, /*automatic=*/false);
  }
  if (ValidGame(options.test_install)) {
    game = options.test_install;
    view = View::Install;
    StartInstallFromSource(Games()[game], options.test_install_path, games[game]->jobs);
  }
}

void App::ChooseFirstView() {
  const std::string_view word = options.view;
  if (StartsWith(word, "hub:")) {
    OpenGamePage(LeadingInt(word.substr(4)));
  } else if (StartsWith(word, "game:")) {
    const std::string_view rest = word.substr(5);
    const std::size_t colon = rest.find(':');
    const int index = LeadingInt(rest);
    if (!ValidGame(index)) return;
    if (colon == std::string_view::npos) {
      OpenGameSettings(index, nullptr);
    } else {
      const std::string section(rest.substr(colon + 1));
      OpenGameSettings(index, section.c_str());
      games[index]->settings_page.rows_focused = true;  // whether the section was found or not
    }
  } else if (StartsWith(word, "install:")) {
    OpenInstallScreen(LeadingInt(word.substr(8)));
  } else if (word == "projects") {
    OpenProjects();
  } else if (word == "settings") {
    OpenLauncherSettings();
  }
}

bool App::Frame() {
  // 1. The end of --test-play: the started game has ended, or it never started.
  if (options.test_play >= 0 && !game_process) return false;

  // 2. The ends of --test-install and --test-download, with their result files.
  if (ValidGame(options.test_install) && !IsJobRunning(games[options.test_install]->jobs)) {
    return FinishTestRun(options.test_install, kInstallTestFile);
  }
  if (ValidGame(options.test_download) && !IsJobRunning(games[options.test_download]->jobs)) {
    return FinishTestRun(options.test_download, kDownloadTestFile);
  }

  // 3. Per-frame polling.
  if (art) art->UploadPending();  // pictures decoded by the art worker become textures
  PollSteamResult();
  PollSelfUpdate();
  if (projects) projects->Poll();
  for (int i = 0; i < static_cast<int>(games.size()); ++i) PollSavesTask(i);
  TellSettingsRefusals();

  // 4. A changed view slides in.
  if (previous_view != view) {
    dash::StartPageTransition();
    previous_view = view;
  }

  // 5. The dash frame around the current view.
  dash::BeginDash(fonts);
  switch (view) {
    case View::Home:
      DrawHome(*this);
      break;
    case View::GamePage:
      DrawGamePage(*this, game);
      break;
    case View::Install:
      DrawInstallScreen(*this, game);
      break;
    case View::GameSettings:
      DrawGameSettings(*this, game);
      break;
    case View::LauncherSettings:
      DrawCollection(*this);
      break;
    case View::Projects:
      DrawProjectsPage(*this);
      break;
  }
  dash::DrawOverlays();

  // 6. The started game.
  WatchGameProcess();

  // 7.
  return !quit;
}

// Writes the three lines a test run leaves behind and ends the run, once the game's job is no longer running.
bool App::FinishTestRun(int index, const char* file_name) {
  const GameInfo& info = Games()[index];
  GameJobs& jobs = games[index]->jobs;
  PollJobs(info, jobs);  // the job's end becomes the game's message, the first line
  const std::string& message = jobs.message;
  TextLines result;
  result.path = BaseDir() + "/" + file_name;
  result.lines = {message, "state " + std::to_string(InstallState(info)), "version " + InstalledVersion(info)};
  SaveTextLines(result);  // written through a sibling file; a file that cannot be written is skipped
  return false;
}

void App::Shutdown() {
  // An open file window is ended and its thread joined: nothing of it outlives the App.
  StopFilePicker();
  // Every game's job is asked to stop first, so that they all stop together.
  for (auto& state : games) state->jobs.task.cancel.store(true);
  if (projects) projects->install_task.cancel.store(true);
  // Each GameState's tasks wait for their workers as they go.
  games.clear();
  // The projects' worker and install job and the art worker are joined and their textures freed while the GL
  // context still lives.
  projects.reset();
  art.reset();
  FreeTextures();
  // The game keeps running; only the handle goes.
  game_process.reset();
}

void App::FreeTextures() {
  TextureDeleteHook(picture);
  TextureDeleteHook(community_icon);
  TextureDeleteHook(steam_icon);
}

void App::LoadPicture() {
  const HubConfig& hub = GetHubConfig();
  if (hub.picture == nullptr || hub.picture_size == 0 || create_texture == nullptr) return;
  const std::string_view bytes(reinterpret_cast<const char*>(hub.picture), hub.picture_size);
  int width = 0, height = 0;
  std::vector<unsigned char> pixels;
  if (DecodeImageRgba(bytes, width, height, pixels)) picture = create_texture(width, height, pixels.data());
}

bool App::ScreenshotReady() const {
  return (art == nullptr || art->Finished()) && (projects == nullptr || projects->Settled()) && !SearchesRunning();
}

bool App::SearchesRunning() const { return disc_search.scanning.load() || xbox_search.scanning.load(); }

Rgba App::ClearColor() const { return Rgba{0.0f, 0.0f, 0.0f, 1.0f}; }

bool App::IsGameRunning() const { return game_process != nullptr; }

void App::ApplyFullscreen(bool on) {
  // A window already in that form (F11 was pressed before) stays as it is.
  if (window != nullptr && IsFullscreen(window) != on) SetFullscreen(window, on);
}

Texture App::MakeIconTexture(const unsigned char* mask, int n) {
  if (mask == nullptr || n <= 0 || create_texture == nullptr) return {};
  std::vector<unsigned char> rgba(static_cast<std::size_t>(n) * n * 4, 255);
  for (int i = 0; i < n * n; ++i) rgba[static_cast<std::size_t>(i) * 4 + 3] = mask[i];
  return create_texture(n, n, rgba.data());
}

void App::OnFileDropped(const std::string& path) {
  if (view != View::Install || !ValidGame(game)) return;
  games[game]->picked_path = path;
  StartInstallFromSource(Games()[game], path, games[game]->jobs);
}

void App::TellSettingsRefusals() {
  // Refusals of the same frame share one toast, so that none replaces another unseen.
  std::string text;
  auto add = [&text](SettingsStore* store) {
    const std::string refusal = store ? store->TakeSaveRefusal() : std::string();
    if (!refusal.empty()) text += (text.empty() ? "" : " ") + refusal;
  };
  add(settings.get());
  for (const auto& state : games) add(state->settings.get());
  if (!text.empty()) Toast(text, true);
}

void App::PollSavesTask(int index) {
  if (!ValidGame(index)) return;
  GameState& state = *games[index];
  std::string result;
  switch (state.saves_task.Finish(&result)) {
    case Task::kDone:
      state.saves_message = "Done.";
      state.saves_error = false;
      state.backups_time = kStaleBackups;
      RefreshInstallStates();
      Toast("Done.", false);
      break;
    case Task::kFailed:
      state.saves_message = result;
      state.saves_error = true;
      Toast(result, true);
      break;
    default:  // cancelled, or nothing ended
      break;
  }
}

}  // namespace qst::hub
