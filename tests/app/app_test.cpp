/*
 * Runs the App inside the test process, without a window or GL: textures go to a recorder, and an
 * ImGui context replaces the one a window would bring. Most tests take an offline App from
 * StartApp, call its methods or draw frames through RunFrame, and then look at its public fields,
 * the toast and the recorder. The hub configuration, the toast, the recorder and the texture
 * delete hook are global, so the fixture sets them anew for each test. An App has to be gone
 * before TearDown destroys the ImGui context, which holds because each is a local of its test
 * body.
 */
#include "app/app.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "core/hub_config.h"
#include "app/icon_masks.h"
#include "core/text_file_settings.h"
#include "core/toml_settings.h"
#include "core/ui_fonts.h"
#include "platform/known_folders.h"
#include "support/scoped_home.h"
#include "support/temp_dir.h"
#include "ui/dash.h"
#include "ui/home_screen.h"
#include "ui/nav.h"
#include "update/art_files.h"
#include "update/scoped_env.h"

namespace qst::hub {
namespace {

// Stands in for the GL upload: remembers what it was given and hands out ids.
struct Uploads {
  // The texture with id n has its bytes at index n - 1.
  std::vector<std::vector<unsigned char>> pixels;
  std::vector<int> sizes;
  // Ids in the order they were freed. An id that was freed twice would stand here twice.
  std::vector<unsigned int> deleted;
};
Uploads g_uploads;

// Ids count from 1, because 0 means that there is no texture: the first upload makes the list one
// long and gets id 1. The pixels are copied, four bytes each, so a test can compare them after the
// caller has let go of its buffer.
Texture FakeCreateTexture(int width, int height, const unsigned char* rgba) {
  g_uploads.pixels.emplace_back(rgba, rgba + static_cast<std::size_t>(width) * height * 4);
  g_uploads.sizes.push_back(width);
  return Texture{static_cast<unsigned int>(g_uploads.pixels.size()), width, height};
}

// Clearing the texture makes a second call on the same object do nothing, as its id is 0 by then.
// A copy that was kept elsewhere and freed too would still show up as a duplicate.
void FakeDeleteTexture(Texture& texture) {
  if (texture.id != 0) g_uploads.deleted.push_back(texture.id);
  texture = Texture{};
}

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One test swaps the picture in this global configuration, so every test begins with a fresh
    // one.
    GetHubConfig() = MakeHubConfig();
    g_uploads = Uploads{};
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;  // the frames drawn here leave no file behind
    dash::ResetDashState();
    ResetHomeState();
    // The hook is a global too. It is kept here and put back in TearDown, so that code running
    // after this fixture does not free into the recorder.
    previous_hook_ = TextureDeleteHook;
    TextureDeleteHook = FakeDeleteTexture;
  }
  void TearDown() override {
    TextureDeleteHook = previous_hook_;
    // Done before the context is destroyed, since fonts loaded into ImGui live in the context's
    // atlas and end with it.
    ForgetUiFonts();
    ImGui::DestroyContext();
  }

  // Returns an App that has been through Init, with the view chosen by the word, as the command
  // line would choose it. The caller owns it and must let go of it within the test.
  std::unique_ptr<App> StartApp(const std::string& view_word) {
    LauncherOptions options;
    options.offline = true;
    options.view = view_word;
    auto app = std::make_unique<App>(options, FakeCreateTexture, nullptr);
    app->Init();
    return app;
  }

 private:
  DeleteTextureFn previous_hook_ = nullptr;
};

TEST_F(AppTest, ViewWords) {
  // The cases below count on a single game: index 0 is the only valid one, so 1, 3 and 7 are all
  // out of range and lead to the home view.
  ASSERT_EQ(GameCount(), 1);
  struct Case {
    const char* word;
    View view;
  };
  const Case cases[] = {
      {"home", View::Home},
      {"anything", View::Home},
      {"", View::Home},
      {"hub:0", View::GamePage},
      {"hub:7", View::Home},  // one game only
      {"hub:", View::GamePage},  // no digits read as 0
      {"hub:-1", View::Home},
      {"game:0", View::GameSettings},
      {"game:0:Display", View::GameSettings},
      {"game:0:No such section", View::GameSettings},
      {"game:1:Display", View::Home},
      {"install:0", View::Install},
      {"install:x", View::Install},  // no digits read as 0
      {"install:3", View::Home},
      {"projects", View::Projects},
      {"projects:", View::Home},
      {"settings", View::LauncherSettings},
      {"Settings", View::Home},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    auto app = StartApp(c.word);
    EXPECT_EQ(app->view, c.view);
    // Holds for the refused words as well: "hub:7" must not leave 7 behind as the current game,
    // where it would index past the list.
    EXPECT_EQ(app->game, 0);
    app->Shutdown();
  }
}

TEST_F(AppTest, SettingsViewWordsPlaceTheFocus) {
  struct Case {
    const char* word;
    bool rows_focused;
  };
  // A section part gives the rows the focus whether or not the page has a section of that name.
  const Case cases[] = {{"game:0", false}, {"game:0:Display", true}, {"game:0:No such section", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    auto app = StartApp(c.word);
    EXPECT_EQ(app->games[0]->settings_page.rows_focused, c.rows_focused);
    // Opened again without a section, the section list has the focus.
    app->OpenGameSettings(0, nullptr);
    EXPECT_FALSE(app->games[0]->settings_page.rows_focused);
    app->Shutdown();
  }
  // The launcher's page opens on its section list, at the section chosen last.
  auto app = StartApp("settings");
  EXPECT_FALSE(app->settings_page.rows_focused);
  // Both fields are moved off their starting values, so the checks can tell what survives leaving
  // the page (the section) from what is reset on opening it (the focus).
  app->settings_page.selected = 2;
  app->settings_page.rows_focused = true;
  app->OpenHome(-1);
  app->OpenLauncherSettings();
  EXPECT_EQ(app->settings_page.selected, 2);
  EXPECT_FALSE(app->settings_page.rows_focused);
  app->Shutdown();
}

TEST_F(AppTest, InitMakesOneStatePerGameAndTheIcons) {
  auto app = StartApp("home");
  ASSERT_EQ(app->games.size(), 1u);
  EXPECT_EQ(app->games[0]->index, 0);
  ASSERT_NE(app->games[0]->settings, nullptr);
  EXPECT_EQ(app->install_states.size(), 1u);
  ASSERT_NE(app->settings, nullptr);
  EXPECT_NE(app->fonts.regular, nullptr);
  EXPECT_NE(app->community_icon.id, 0u);
  EXPECT_NE(app->steam_icon.id, 0u);
  EXPECT_EQ(app->community_icon.width, 64);
  EXPECT_EQ(app->steam_icon.height, 64);
  EXPECT_FALSE(app->IsGameRunning());
  const Rgba clear = app->ClearColor();
  // With no negative channel, a sum of 0 means that all three are 0, so the window clears to
  // opaque black.
  EXPECT_EQ(clear.r + clear.g + clear.b, 0.0f);
  EXPECT_EQ(clear.a, 1.0f);
}

TEST_F(AppTest, IconIsWhiteWithTheMaskAsAlpha) {
  App app(LauncherOptions{}, FakeCreateTexture, nullptr);
  const unsigned char mask[4] = {0, 128, 255, 7};
  // A 2 by 2 mask has four bytes and becomes sixteen: each mask byte m turns into 255, 255, 255,
  // m. The second one, 128, gives a half transparent white pixel.
  const Texture texture = app.MakeIconTexture(mask, 2);
  EXPECT_EQ(texture.width, 2);
  EXPECT_EQ(texture.height, 2);
  ASSERT_EQ(g_uploads.pixels.size(), 1u);
  EXPECT_EQ(g_uploads.pixels[0], (std::vector<unsigned char>{255, 255, 255, 0, 255, 255, 255, 128, 255, 255, 255,
                                                             255, 255, 255, 255, 7}));
  // The built-in masks are drawn shapes, neither empty nor full.
  for (const unsigned char* m : {CommunityIconMask(), SteamIconMask()}) {
    int opaque = 0;
    // Only bytes of exactly 255 count, so the soft edges of a shape add nothing to the sum.
    for (int i = 0; i < kIconMaskSize * kIconMaskSize; ++i) opaque += m[i] == 255;
    EXPECT_GT(opaque, 500);
    EXPECT_LT(opaque, 3500);
  }
}

TEST_F(AppTest, ShutdownFreesEveryTextureOnce) {
  auto app = StartApp("home");
  // The ids are read before Shutdown, which sets them to 0.
  const unsigned int picture = app->picture.id;
  const unsigned int community = app->community_icon.id;
  const unsigned int steam = app->steam_icon.id;
  ASSERT_NE(picture, 0u);
  app->Shutdown();
  EXPECT_EQ(app->picture.id, 0u);
  EXPECT_EQ(app->community_icon.id, 0u);
  EXPECT_EQ(app->steam_icon.id, 0u);
  EXPECT_TRUE(app->games.empty());
  EXPECT_EQ(app->art, nullptr);  // its worker joined, its textures freed while the context lives
  app.reset();  // the destructor repeats the shutdown harmlessly
  std::vector<unsigned int> deleted = g_uploads.deleted;
  // The order of freeing is left open, so both lists are sorted. They stay vectors rather than
  // sets, so that a texture freed twice makes them differ.
  std::sort(deleted.begin(), deleted.end());
  std::vector<unsigned int> expected = {picture, community, steam};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(deleted, expected);
}

TEST_F(AppTest, OnlyTheInstallScreenStartsTheSearchesAndTheAppStopsThemOnItsWay) {
  using namespace std::chrono_literals;
  // The home folder and the list of drives both point at temporary folders, so the searches walk
  // these and not the real disks of the machine.
  test::ScopedHome home;
  test::TempDir drive;
  for (int i = 0; i < 100; ++i) test::WriteFile(drive / ("f" + std::to_string(i) + "/copy.iso"), "");
  const test::ScopedEnv drives(plat::kFixedDrivesVariable, drive.path().c_str());

  // Started, shown and shut down, the launcher never searched.
  auto app = StartApp("home");
  app->Shutdown();
  EXPECT_FALSE(app->disc_search.scanning.load() || app->disc_search.done.load());
  EXPECT_FALSE(app->xbox_search.scanning.load() || app->xbox_search.done.load());
  app.reset();

  // Destroyed while both searches run: each stops at its next entry, and the App is gone within a second.
  app = StartApp("home");
  std::atomic<int> waiting{0};
  std::promise<void> both_reached;
  // Makes a hook that stops a search thread at its first entry until that search is cancelled. The
  // flag is per thread, so each of the two threads is held once and passes later entries freely.
  // The second to arrive fulfils the promise, which happens once because the counter is atomic.
  // The loop gives up after 60000 sleeps of a millisecond, so a missing cancel fails the test
  // instead of hanging it.
  auto hold_until_cancelled = [&](std::atomic<bool>& cancel) {
    return [&waiting, &both_reached, &cancel] {
      static thread_local bool held = false;
      if (held) return;
      held = true;
      if (++waiting == 2) both_reached.set_value();
      for (int i = 0; i < 60000 && !cancel.load(); ++i) std::this_thread::sleep_for(1ms);
    };
  };
  // The hooks are set before the searches start, since the worker threads read them. They refer to
  // locals of this test and to the App's own cancel flags.
  app->disc_search.on_entry = hold_until_cancelled(app->disc_search.cancel);
  app->xbox_search.on_entry = hold_until_cancelled(app->xbox_search.cancel);
  app->disc_search.StartOnce();
  app->xbox_search.StartOnce();
  both_reached.get_future().wait();
  app->Shutdown();
  // The destructor runs on another thread so that its time can be measured. Should it take longer
  // than a second, the check fails, and the future's own destructor still waits for it, so nothing
  // outlives the locals it uses.
  std::future<void> destroyed = std::async(std::launch::async, [&] { app.reset(); });
  EXPECT_EQ(destroyed.wait_for(1s), std::future_status::ready);
}

TEST_F(AppTest, TheRecordsPictureIsDecodedOnceAtStart) {
  {
    auto app = StartApp("home");
    EXPECT_EQ(app->picture.width, 1400);
    EXPECT_EQ(app->picture.height, 440);
    ASSERT_NE(app->picture.id, 0u);
    // The id leads back to the recorded bytes: 1400 x 440 pixels of 4 bytes are 2464000.
    EXPECT_EQ(g_uploads.pixels.at(app->picture.id - 1).size(), 1400u * 440u * 4u);
    app->Shutdown();
  }
  // A picture that does not decode leaves none; the screens draw without it.
  static const unsigned char kNotAPicture[] = "\x89PNG\r\n\x1A\n and nothing after it";
  // The configuration keeps only the pointer, which is why the bytes are static: they must outlast
  // this test, until the next SetUp replaces the configuration.
  GetHubConfig().picture = kNotAPicture;
  GetHubConfig().picture_size = sizeof(kNotAPicture);
  auto app = StartApp("home");
  EXPECT_EQ(app->picture.id, 0u);
  app->Shutdown();
}

TEST_F(AppTest, OfflineTheArtCacheShowsOnlyWhatItHas) {
  auto app = StartApp("home");
  ASSERT_NE(app->art, nullptr);
  EXPECT_EQ(app->art->art_ids, std::vector<int>{GetHubConfig().games[0].art_id});
  EXPECT_FALSE(ArtDownloadsEnabled());  // its worker runs, but asks the service for nothing
  app->Shutdown();
  // The switch is global and not part of the App, so it outlives Shutdown and is turned on again
  // by hand.
  SetArtDownloadsEnabled(true);
}

TEST_F(AppTest, DroppedFileCountsOnlyOnTheInstallScreen) {
  test::TempDir dir;
  const std::string dropped = dir / "missing.cue";
  auto app = StartApp("home");
  app->OnFileDropped(dropped);
  EXPECT_EQ(app->games[0]->picked_path, "");
  EXPECT_EQ(app->games[0]->jobs.task.state.load(), Task::kIdle);
  app->OpenInstallScreen(0);
  EXPECT_EQ(app->view, View::Install);
  app->OnFileDropped(dropped);
  EXPECT_EQ(app->games[0]->picked_path, dropped);
  // The install starts at once; a copy that is not there ends it with a sentence.
  EXPECT_NE(app->games[0]->jobs.task.state.load(), Task::kIdle);
  app->Shutdown();
}

TEST_F(AppTest, OpenFunctionsIgnoreInvalidGames) {
  auto app = StartApp("projects");
  // With one game, 5, -1 and 1 are all invalid, 1 being the first index past the end. None of the
  // calls may change the view.
  app->OpenGamePage(5);
  app->OpenGameSettings(-1, nullptr);
  app->OpenInstallScreen(1);
  EXPECT_EQ(app->view, View::Projects);
  app->OpenGamePage(0);
  EXPECT_EQ(app->view, View::GamePage);
  app->OpenHome(-1);
  EXPECT_EQ(app->view, View::Home);
  app->OpenLauncherSettings();
  EXPECT_EQ(app->view, View::LauncherSettings);
}

// Gives up quietly after ten seconds; the checks that follow a call then fail on the unfinished
// job.
void WaitUntilEnded(Task& task) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (task.state.load() == Task::kRunning && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TEST_F(AppTest, SavesTaskEnds) {
  auto app = StartApp("home");
  GameState& state = *app->games[0];

  // Any value other than -10.0 would do here: it lets the check below see that a finished job
  // resets the time.
  state.backups_time = 5.0;
  ASSERT_TRUE(state.saves_task.Start("Backing up", [](Task&) { return std::string(); }));
  WaitUntilEnded(state.saves_task);
  app->PollSavesTask(0);
  EXPECT_EQ(state.saves_message, "Done.");
  EXPECT_FALSE(state.saves_error);
  EXPECT_EQ(state.backups_time, -10.0);
  EXPECT_EQ(dash::GetToast().text, "Done.");
  EXPECT_FALSE(dash::GetToast().error);

  // A job reports by its returned string: empty means success and becomes "Done.", anything else
  // is the error sentence and is shown as it is.
  ASSERT_TRUE(state.saves_task.Start("Restoring", [](Task&) { return std::string("The backup is damaged."); }));
  WaitUntilEnded(state.saves_task);
  app->PollSavesTask(0);
  EXPECT_EQ(state.saves_message, "The backup is damaged.");
  EXPECT_TRUE(state.saves_error);
  EXPECT_EQ(dash::GetToast().text, "The backup is damaged.");
  EXPECT_TRUE(dash::GetToast().error);

  // A cancelled job changes nothing and shows nothing.
  dash::GetToast() = dash::Toast{};
  // The job spins until it is cancelled, so it cannot end before the flag is set. Its "stopped"
  // must then appear neither in the message nor in the toast.
  ASSERT_TRUE(state.saves_task.Start("Deleting", [](Task& t) {
    while (!t.cancel.load()) std::this_thread::yield();
    return std::string("stopped");
  }));
  state.saves_task.cancel = true;
  WaitUntilEnded(state.saves_task);
  app->PollSavesTask(0);
  EXPECT_EQ(state.saves_message, "The backup is damaged.");
  EXPECT_EQ(dash::GetToast().text, "");
  // Nothing ended: nothing happens.
  app->PollSavesTask(0);
  EXPECT_EQ(state.saves_message, "The backup is damaged.");
}

// One toolkit frame around App::Frame, without a renderer.
bool RunFrame(App& app) {
  ImGuiIO& io = ImGui::GetIO();
  // No platform backend fills in the size and the time step, so they are set by hand before
  // NewFrame, which reads them.
  io.DisplaySize = ImVec2(1280.0f, 720.0f);
  io.DeltaTime = 1.0f / 60.0f;
  ImGui::NewFrame();
  const bool keep = app.Frame();
  // Closes the frame even when the App wants to quit, because ImGui needs each NewFrame to be
  // ended before the next one.
  ImGui::Render();
  return keep;
}

TEST_F(AppTest, AViewChangeStartsThePageTransitionOnce) {
  auto app = StartApp("home");
  EXPECT_TRUE(RunFrame(*app));
  // -10.0 is the value at rest; a transition that has started carries a time of 0 or later.
  EXPECT_EQ(dash::PageTime(), -10.0);  // nothing slides at start
  app->OpenProjects();
  EXPECT_TRUE(RunFrame(*app));
  EXPECT_EQ(app->previous_view, View::Projects);
  const double started = dash::PageTime();
  EXPECT_GE(started, 0.0);
  EXPECT_TRUE(RunFrame(*app));
  // The view has not changed since the last frame, so the start time must stay the same; a new one
  // on every frame would keep the page sliding.
  EXPECT_EQ(dash::PageTime(), started);
  app->quit = true;
  EXPECT_FALSE(RunFrame(*app));
  app->Shutdown();
}

// A settings file too large to read whole is never replaced; the first save it refuses is told once, by the
// file's name, and later ones quietly.
TEST_F(AppTest, SettingsFileOverTheReadLimitIsToldOnceByName) {
  auto app = StartApp("home");
  test::TempDir dir;
  // The first line is a real setting, so the file is valid apart from its length. It grows by 46
  // bytes a line from 15, and stops at 1048585, nine bytes over the limit of 1048576.
  std::string big = "ui_sounds = on\n";
  while (big.size() <= (1u << 20)) big += "# notes kept by hand, line after line of them\n";
  test::WriteFile(dir / "launcher.txt", big);
  test::WriteFile(dir / "game.toml", big);
  app->settings = std::make_unique<TextFileSettings>(dir / "launcher.txt");
  app->games[0]->settings = std::make_unique<TomlSettings>(dir / "game.toml");

  struct Step {
    // Borrowed from the App, which owns both stores until Shutdown, so the steps must be done by
    // then.
    SettingsStore* store;
    std::string path;
  };
  const Step steps[] = {{app->settings.get(), dir / "launcher.txt"}, {app->games[0]->settings.get(), dir / "game.toml"}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.path);
    dash::GetToast() = dash::Toast{};
    EXPECT_TRUE(RunFrame(*app));
    EXPECT_EQ(dash::GetToast().text, "");  // nothing was refused yet
    step.store->Set("ui_sounds", "off");
    EXPECT_FALSE(step.store->Save());
    EXPECT_TRUE(RunFrame(*app));
    EXPECT_EQ(dash::GetToast().text, "The settings file " + step.path +
                                         " is larger than 1 MiB, so the launcher does not change it. Your changes to "
                                         "it are not saved.");
    EXPECT_TRUE(dash::GetToast().error);

    // The toast is emptied so that a second telling would be seen. The save is refused again, but
    // the frame after it has to stay silent.
    dash::GetToast() = dash::Toast{};
    EXPECT_FALSE(step.store->Save());
    EXPECT_TRUE(RunFrame(*app));
    EXPECT_EQ(dash::GetToast().text, "");
    EXPECT_EQ(test::ReadFile(step.path), big);
  }
  // A refused save must not leave a temporary file or a renamed copy beside the two.
  EXPECT_EQ(test::ListFiles(dir.path()), (std::vector<std::string>{"game.toml", "launcher.txt"}));
  app->quit = true;
  EXPECT_FALSE(RunFrame(*app));
  app->Shutdown();
}

TEST_F(AppTest, TestPlayWithoutAStartedGameEndsAtOnce) {
  LauncherOptions options;
  options.test_play = 0;
  options.offline = true;
  App app(options, FakeCreateTexture, nullptr);
  app.Init();
  // Game 0 was asked for but no process runs, so the first call already says to stop. No ImGui
  // frame is open here, so the App has to answer before it draws.
  EXPECT_FALSE(app.Frame());
}

}  // namespace
}  // namespace qst::hub
