// The install screen inside a real App: the file window (a stand-in tool of the test's own), the install it
// starts on a fixture disc, the ends of that install, and files dropped on the window.
#include "ui/install_screen.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "core/hub_config.h"
#include "core/install_layout.h"
#include "app/command_line.h"
#include "install/game_jobs.h"
#include "platform/file_dialog.h"
#include "support/psx_disc_builder.h"
#include "support/scoped_home.h"
#include "support/temp_dir.h"
#include "ui/dash.h"
#include "ui/dash_toast.h"
#include "ui/file_picker.h"
#include "ui/input_snapshot.h"

namespace qst::hub {
namespace {

using namespace std::chrono_literals;

constexpr const char* kSupportedSerial = "QRSU-00417";  // the record's USA disc
constexpr std::uint64_t kRawSector = 2352;
// Large enough that its copy is still running a frame after it started; sparse, so it costs no disk to make.
constexpr std::uint64_t kLongDiscBytes = kRawSector * 85000;

Texture NoTexture(int, int, const unsigned char*) { return Texture{}; }
void Silent(int, float) {}

std::mutex g_raised_mutex;
std::vector<plat::NativeWindow> g_raised;
void RecordRaise(plat::NativeWindow window) {
  std::lock_guard<std::mutex> lock(g_raised_mutex);
  g_raised.push_back(window);
}

TEST(InstallScreenTextTest, RegionsAndSizes) {
  GameInfo game;
  game.discs = {DiscInfo{}, DiscInfo{}, DiscInfo{}};
  game.discs[0].region = "USA";
  game.discs[1].region = "Europe";
  game.discs[2].region = "Japan";
  struct RegionCase {
    std::size_t discs;
    const char* text;
  };
  for (const RegionCase& c : {RegionCase{0, ""}, RegionCase{1, "USA"}, RegionCase{2, "USA or Europe"},
                              RegionCase{3, "USA, Europe or Japan"}}) {
    GameInfo some = game;
    some.discs.resize(c.discs);
    EXPECT_EQ(DiscRegionsText(some), c.text);
  }

  struct SizeCase {
    std::uint64_t bytes;
    const char* disc;
    const char* package;
  };
  const SizeCase sizes[] = {
      {700ull << 20, "700 MB", "0.68 GB"},
      {(1ull << 30) - 1, "1024 MB", "1.00 GB"},
      {1ull << 30, "1.0 GB", "1.00 GB"},
      {512ull << 20, "512 MB", "0.50 GB"},
      {0, "0 MB", "0.00 GB"},
      {~0ull, "17179869184.0 GB", "17179869184.00 GB"},  // a size that could not be read
  };
  for (const SizeCase& c : sizes) {
    EXPECT_EQ(DiscSizeText(c.bytes), c.disc) << c.bytes;
    EXPECT_EQ(PackageSizeText(c.bytes), c.package) << c.bytes;
  }
}

// An App on a record whose ids are this test's own, so that its game folder is too; frames without a renderer.
class InstallScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    id_ = "install_screen_" + std::to_string(::getpid()) + "_" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    GetHubConfig() = MakeHubConfig();
    GetHubConfig().id = id_;
    GetHubConfig().games.front().id = id_.c_str();
    std::error_code ec;
    std::filesystem::remove_all(GameDir(Games().front()), ec);

    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.Fonts->AddFontDefault();
    io.Fonts->Build();
    dash::ShutdownInput();
    dash::ResetDashState();
    dash::SetDashSoundPlayer(Silent);
    {
      std::lock_guard<std::mutex> lock(g_raised_mutex);
      g_raised.clear();
    }
    SetRaiseWindowHook(RecordRaise);

    LauncherOptions options;
    options.offline = true;
    options.view = "install:0";
    app_ = std::make_unique<App>(options, NoTexture, nullptr);
    app_->Init();
  }

  void TearDown() override {
    app_.reset();  // ends the file window too
    plat::SetFileDialogPrograms("", "");
    SetRaiseWindowHook(nullptr);
    dash::SetDashSoundPlayer(nullptr);
    dash::ResetDashState();
    dash::ShutdownInput();
    ImGui::DestroyContext();
    std::error_code ec;
    std::filesystem::remove_all(GameDir(Games().front()), ec);
    GetHubConfig() = MakeHubConfig();
  }

  // One toolkit frame around App::Frame, fed the way the run loop feeds it.
  void Frame() {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1280.0f, 720.0f);
    io.DeltaTime = 1.0f / 60.0f;
    dash::BeginInputFrame(io.DeltaTime);
    ImGui::NewFrame();
    app_->Frame();
    ImGui::Render();
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }

  static void Tap(SDL_Keycode code) {
    for (bool down : {true, false}) {
      SDL_Event e{};
      e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
      e.key.keysym.sym = code;
      e.key.keysym.scancode = SDL_GetScancodeFromKey(code);
      e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
      dash::ProcessInputEvent(e);
    }
  }

  // Frames until the condition holds; false when it did not within the limit.
  bool FramesUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 30000ms) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(2ms);
      Frame();
    }
    return true;
  }

  // The stand-in for zenity: it prints `answer`, or first runs `before`.
  void AnswerDialogWith(const std::string& answer, const std::string& before = "") {
    const std::string path = dir_ / "zenity";
    test::WriteFile(path, "#!/bin/sh\necho started >> '" + (dir_ / "starts.txt") + "'\n" + before +
                              "printf '%s\\n' '" + answer + "'\n");
    ::chmod(path.c_str(), 0755);
    plat::SetFileDialogPrograms(path, dir_ / "missing/kdialog");
  }

  // A cue sheet and raw image of the disc with `serial`, made `size` bytes long without writing them.
  std::string Disc(const std::string& serial, std::uint64_t size = 0) {
    test::PsxDiscSpec spec;
    spec.serial = serial;
    spec.image_name = "Tobble Skidorama (USA).bin";
    spec.cue_name = "Tobble Skidorama (USA).cue";
    const test::PsxDisc disc = test::WritePsxDisc(dir_ / ("discs/" + serial), spec);
    if (size > 0) {
      EXPECT_EQ(::truncate(disc.image_path.c_str(), static_cast<off_t>(size)), 0);
    }
    return disc.cue_path;
  }

  GameState& state() { return *app_->games.front(); }
  GameJobs& jobs() { return state().jobs; }
  bool JobRunning() { return jobs().task.state.load() == Task::kRunning; }

  // Opens the file window from the screen's first row, as Enter on it does.
  void PressChooser() {
    Tap(SDLK_RETURN);
    Frame();
  }

  // Frames until the App's disc search has ended, then one more, so that the rows a key acts on next are the ones
  // the ended search shows (the last frame drawn may still be one of the running search); false when it had not
  // ended within the limit.
  bool SearchEnds() {
    if (!FramesUntil([&] { return app_->disc_search.done.load() && !app_->disc_search.scanning.load(); })) {
      return false;
    }
    Frame();
    return true;
  }

  std::string id_;
  test::TempDir dir_;
  test::ScopedHome home_;  // the known folders the searches look in
  std::unique_ptr<App> app_;
};

TEST_F(InstallScreenTest, ChosenDiscInstallsAndOpensTheGamePage) {
  const std::string cue = Disc(kSupportedSerial);
  AnswerDialogWith(cue);
  Frame();
  ASSERT_EQ(app_->view, View::Install);
  EXPECT_FALSE(IsPickerOpen());

  PressChooser();
  ASSERT_TRUE(FramesUntil([&] { return jobs().kind == kJobInstall || app_->view != View::Install; }));
  EXPECT_EQ(state().picked_path, cue);

  ASSERT_TRUE(FramesUntil([&] { return app_->view == View::GamePage; }));
  EXPECT_EQ(dash::GetToast().text, "Installed. Your copy of Tobble Skidorama is ready to play.");
  EXPECT_FALSE(dash::GetToast().error);
  EXPECT_EQ(jobs().kind, kJobNone);
  EXPECT_TRUE(std::filesystem::is_regular_file(GameDataDir(Games().front()) + "/Tobble Skidorama (USA).bin"));
  EXPECT_EQ(test::ReadFile(dir_ / "starts.txt"), "started\n");
}

TEST_F(InstallScreenTest, ACopyFoundOnThePcInstallsWithOnePress) {
  // The user's copy on the Desktop, and another game's, which is not offered.
  test::PsxDiscSpec spec;
  spec.serial = kSupportedSerial;
  spec.image_name = "Tobble Skidorama (USA).bin";
  spec.cue_name = "Tobble Skidorama (USA).cue";
  const std::string cue = test::WritePsxDisc(home_.dir() / "Desktop", spec).cue_path;
  spec.serial = "QRSX-90001";
  spec.image_name = "Other.bin";
  spec.cue_name = "Other.cue";
  test::WritePsxDisc(home_.dir() / "Desktop", spec);
  AnswerDialogWith(Disc(kSupportedSerial));

  // The first frame of the screen starts the search; what it found comes first in the list.
  Frame();
  ASSERT_TRUE(SearchEnds());
  ASSERT_EQ(app_->disc_search.Matches(Games().front()).size(), 1u);
  PressChooser();
  ASSERT_TRUE(FramesUntil([&] { return jobs().kind == kJobInstall || app_->view != View::Install; }));
  EXPECT_EQ(state().picked_path, cue);
  ASSERT_TRUE(FramesUntil([&] { return app_->view == View::GamePage; }));
  EXPECT_EQ(dash::GetToast().text, "Installed. Your copy of Tobble Skidorama is ready to play.");
  EXPECT_TRUE(std::filesystem::is_regular_file(GameDataDir(Games().front()) + "/Tobble Skidorama (USA).bin"));
  EXPECT_FALSE(test::Exists(dir_ / "starts.txt"));  // no file window was needed

  // Back on the screen, the search is not run again: the same copy is offered at once.
  app_->OpenInstallScreen(0);
  Frame();
  EXPECT_TRUE(app_->disc_search.done.load());
  EXPECT_EQ(app_->disc_search.Matches(Games().front()).size(), 1u);
}

TEST_F(InstallScreenTest, SearchAgainFindsACopyPutThereSince) {
  Frame();
  ASSERT_TRUE(SearchEnds());
  EXPECT_TRUE(app_->disc_search.Matches(Games().front()).empty());
  test::PsxDiscSpec spec;
  spec.serial = kSupportedSerial;
  const std::string cue = test::WritePsxDisc(home_.dir() / "Downloads", spec).cue_path;

  // The rows below the choosers: "Search again" follows "Choose disc image".
  Tap(SDLK_DOWN);
  Frame();
  PressChooser();
  // The search that row starts publishes as it goes; had the press not started one, the copy would never show.
  ASSERT_TRUE(FramesUntil([&] { return !app_->disc_search.Matches(Games().front()).empty(); }));
  ASSERT_TRUE(SearchEnds());
  const std::vector<DiscSearchResult> found = app_->disc_search.Matches(Games().front());
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].path, cue);
  EXPECT_EQ(jobs().kind, kJobNone);
  EXPECT_FALSE(test::Exists(dir_ / "starts.txt"));
}

TEST_F(InstallScreenTest, AnotherGamesDiscFailsAndTheScreenStays) {
  AnswerDialogWith(Disc("QRSX-90001"));
  Frame();
  PressChooser();
  ASSERT_TRUE(FramesUntil([&] { return jobs().error; }));
  Frames(3);
  EXPECT_EQ(app_->view, View::Install);
  EXPECT_TRUE(dash::GetToast().error);
  EXPECT_EQ(dash::GetToast().text, jobs().message);
  EXPECT_NE(jobs().message, "");
  EXPECT_FALSE(std::filesystem::exists(GameDataDir(Games().front())));
}

TEST_F(InstallScreenTest, CancelRowStopsTheInstallSilently) {
  AnswerDialogWith(Disc(kSupportedSerial, kLongDiscBytes));
  Frame();
  PressChooser();
  ASSERT_TRUE(FramesUntil([&] { return JobRunning(); }));
  // The running face has one focusable row, Cancel, which the focus is on.
  Tap(SDLK_RETURN);
  Frame();
  EXPECT_TRUE(jobs().task.cancel.load());
  ASSERT_TRUE(FramesUntil([&] { return jobs().kind == kJobNone; }));
  Frames(2);
  EXPECT_EQ(app_->view, View::Install);
  EXPECT_EQ(jobs().message, "Cancelled.");
  EXPECT_EQ(dash::GetToast().text, "");  // silent
  EXPECT_FALSE(std::filesystem::exists(GameDataDir(Games().front())));
}

TEST_F(InstallScreenTest, LeavingWhileItRunsLetsTheAppCollectTheEnd) {
  AnswerDialogWith(Disc(kSupportedSerial, kLongDiscBytes));
  Frame();
  PressChooser();
  ASSERT_TRUE(FramesUntil([&] { return JobRunning(); }));
  Tap(SDLK_ESCAPE);
  Frame();
  EXPECT_EQ(app_->view, View::GamePage);
  EXPECT_TRUE(JobRunning() || jobs().kind == kJobInstall);  // the job carries on

  ASSERT_TRUE(FramesUntil([&] { return jobs().kind == kJobNone; }, 120000ms));
  EXPECT_EQ(dash::GetToast().text, "Installed. Your copy of Tobble Skidorama is ready to play.");
  EXPECT_EQ(app_->view, View::GamePage);
}

TEST_F(InstallScreenTest, SecondPressWhileOpenOnlyAsksForTheWindow) {
  const std::string fifo = dir_ / "answer";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  AnswerDialogWith(Disc(kSupportedSerial), "read line < '" + fifo + "'\n");
  Frame();
  PressChooser();
  EXPECT_TRUE(IsPickerOpen());
  // The chooser's place now holds "Show the file window"; its window is not known, so nothing is raised.
  for (int i = 0; i < 3; ++i) PressChooser();
  EXPECT_TRUE(IsPickerOpen());
  {
    std::lock_guard<std::mutex> lock(g_raised_mutex);
    EXPECT_TRUE(g_raised.empty());
  }
  {
    std::ofstream answer(fifo);  // opens once the stand-in reads
    answer << "go\n";
  }
  ASSERT_TRUE(FramesUntil([&] { return app_->view == View::GamePage; }));
  EXPECT_EQ(test::ReadFile(dir_ / "starts.txt"), "started\n");
}

TEST_F(InstallScreenTest, DroppedAnswersAreDropped) {
  struct Case {
    const char* name;
    int game;
    const char* path;
  };
  const std::string cue = Disc(kSupportedSerial);
  for (const Case& c : {Case{"cancelled dialog", 0, ""}, Case{"game that does not exist", 5, cue.c_str()},
                        Case{"negative game", -1, cue.c_str()}}) {
    SCOPED_TRACE(c.name);
    {
      PickerState& picker = GetPickerState();
      std::lock_guard<std::mutex> lock(picker.mutex);
      picker.done = true;
      picker.game = c.game;
      picker.path = c.path;
    }
    Frame();
    PickerResult left;
    EXPECT_FALSE(TakePickerResult(&left));  // taken by the screen
    EXPECT_EQ(jobs().kind, kJobNone);
    EXPECT_EQ(state().picked_path, "");
    EXPECT_EQ(dash::GetToast().text, "");
  }
}

TEST_F(InstallScreenTest, NoDialogToolIsAnErrorToast) {
  plat::SetFileDialogPrograms(dir_ / "missing/zenity", dir_ / "missing/kdialog");
  Frame();
  PressChooser();
  ASSERT_TRUE(FramesUntil([&] { return !dash::GetToast().text.empty(); }));
  EXPECT_TRUE(dash::GetToast().error);
  EXPECT_NE(dash::GetToast().text.find("zenity or kdialog"), std::string::npos);
  EXPECT_EQ(jobs().kind, kJobNone);
  EXPECT_EQ(app_->view, View::Install);
}

TEST_F(InstallScreenTest, ResultIsCollectedByTheNextInstallScreen) {
  AnswerDialogWith(Disc(kSupportedSerial));
  Frame();
  PressChooser();
  app_->OpenGamePage(0);  // left while the file window is open
  ASSERT_TRUE(FramesUntil([] {
    PickerState& picker = GetPickerState();
    std::lock_guard<std::mutex> lock(picker.mutex);
    return picker.done;
  }));
  Frames(3);
  EXPECT_EQ(jobs().kind, kJobNone);  // nothing starts from the game page
  app_->OpenInstallScreen(0);
  ASSERT_TRUE(FramesUntil([&] { return app_->view == View::GamePage; }));
  EXPECT_EQ(dash::GetToast().text, "Installed. Your copy of Tobble Skidorama is ready to play.");
}

// The Xbox 360 kinds of copy: each chooser opens the file window with its own title and file types.
TEST_F(InstallScreenTest, XboxChoosersAskForTheirOwnKindOfCopy) {
  const std::string args = dir_ / "args.txt";
  AnswerDialogWith("", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + args + "'\nexit 1\n");
  auto choose = [&](int downs) {
    for (int i = 0; i < downs; ++i) {
      Tap(SDLK_DOWN);
      Frame();
    }
    PressChooser();
    EXPECT_TRUE(FramesUntil([] { return !IsPickerOpen(); }));
    Frames(2);  // the cancelled answer is taken and dropped
    return test::ReadFile(args);
  };

  GetHubConfig().games.front().source_kind = 1;  // a package
  Frame();
  EXPECT_EQ(choose(0),
            "--file-selection\n--title=Choose your Tobble Skidorama package (in its 000D0000 folder)\n"
            "--file-filter=Xbox 360 game packages (all files) | *\n");
  EXPECT_EQ(choose(1), "--file-selection\n--title=Choose the folder with your Tobble Skidorama\n--directory\n");

  GetHubConfig().games.front().source_kind = 0;  // a disc image
  app_->OpenGamePage(0);
  app_->OpenInstallScreen(0);
  Tap(SDLK_UP);
  Frame();
  EXPECT_EQ(choose(0),
            "--file-selection\n--title=Choose your Tobble Skidorama disc image\n"
            "--file-filter=Xbox 360 disc images (*.iso) | *.[iI][sS][oO]\n--file-filter=All files | *\n");
  EXPECT_EQ(jobs().kind, kJobNone);
}

// Drops as SDL delivers them, handed to the App the way the run loop hands them.
class InstallDropTest : public InstallScreenTest {
 protected:
  void SetUp() override {
    InstallScreenTest::SetUp();
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
  }
  void TearDown() override {
    SDL_Quit();
    InstallScreenTest::TearDown();
  }

  void Drop(const std::string& path) {
    SDL_Event event{};
    event.type = SDL_DROPFILE;
    event.drop.file = SDL_strdup(path.c_str());
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    while (SDL_PollEvent(&event)) {
      if (event.type == SDL_DROPFILE && event.drop.file) {
        app_->OnFileDropped(event.drop.file);
        SDL_free(event.drop.file);
      }
    }
  }
};

TEST_F(InstallDropTest, ADroppedDiscInstallsOnlyFromTheInstallScreen) {
  const std::string cue = Disc(kSupportedSerial);
  for (auto open : std::vector<std::function<void()>>{[&] { app_->OpenHome(0); }, [&] { app_->OpenGamePage(0); },
                                                        [&] { app_->OpenProjects(); }}) {
    open();
    Frame();
    Drop(cue);
    Frame();
    EXPECT_EQ(jobs().kind, kJobNone);
    EXPECT_EQ(state().picked_path, "");
  }

  app_->OpenInstallScreen(0);
  Frame();
  Drop(cue);
  EXPECT_EQ(state().picked_path, cue);
  EXPECT_EQ(jobs().kind, kJobInstall);
  ASSERT_TRUE(FramesUntil([&] { return app_->view == View::GamePage; }));
  EXPECT_EQ(dash::GetToast().text, "Installed. Your copy of Tobble Skidorama is ready to play.");
}

}  // namespace
}  // namespace qst::hub
