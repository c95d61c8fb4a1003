// The sections every game's page ends with, on an App of the test's own: which rows stand there by the game's
// install state and backups, the confirmations in front of every destructive action, the refusals while the game
// or its job runs, and the saves jobs run to their end with the real bsdtar.
#include "ui/game_shared_sections.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/install_layout.h"
#include "install/game_jobs.h"
#include "install/install_state.h"
#include "integration/save_backups.h"
#include "platform/process.h"
#include "support/fake_opener.h"
#include "support/game_folder.h"
#include "support/recording_port.h"
#include "support/tomllib_reader.h"
#include "support/zip_builder.h"
#include "ui/dash_toast.h"
#include "ui/game_page.h"
#include "ui/home_screen_sources.h"
#include "ui/modal.h"
#include "ui/screen_job.h"
#include "ui/section_test_app.h"

namespace qst::hub {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

constexpr const char* kSaves = "Saves and install";

class SharedSectionsTest : public test::SectionTest {
 protected:
  void SetUp() override {
    SectionTest::SetUp();
    MakeApp();
    saved_server_ = ReleaseServerOverride;
  }
  void TearDown() override {
    ReleaseServerOverride = saved_server_;
    for (const GameInfo& game : Games()) {
      if (!SavesDir(game).empty()) fs::remove_all(SavesDir(game));
      fs::remove_all(SaveBackupsDir(game));
    }
    SectionTest::TearDown();
  }

  static const GameInfo& Game() { return Games()[0]; }

  // A backup zip of `files` under a stamp of the past, as an earlier backup left it.
  static std::string OldBackup(const char* stamp, const test::FileTable& files, const std::string& scratch) {
    test::WriteTree(scratch, files);
    const std::string zip = SaveBackupsDir(Game()) + "/" + Game().id + "_" + stamp + ".zip";
    fs::create_directories(SaveBackupsDir(Game()));
    EXPECT_TRUE(test::ZipFolderWithTar(scratch, zip));
    return zip;
  }

  // Lets the saves job end and the App collect it.
  void FinishSavesJob() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (app_->games[0]->saves_task.state.load() == Task::kRunning && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    Draw();
  }

  // The open confirmation's first button, from its second frame.
  void Confirm() {
    ASSERT_TRUE(dash::IsModalOpen());
    Draw();
    Press(dash::NavLeft);
    ASSERT_EQ(dash::GetModal().selected, 0);
    Press(dash::NavA);
    ASSERT_FALSE(dash::IsModalOpen());
  }

  std::vector<std::string> BackupPaths() {
    std::vector<std::string> paths;
    for (const BackupEntry& backup : ListBackups(Game())) paths.push_back(backup.path);
    return paths;
  }

 private:
  std::string saved_server_;
};

TEST_F(SharedSectionsTest, TheSharedSectionsFollowThePortsOwn) {
  std::vector<std::string> names;
  for (const Section& section : SectionsForGame(*app_, 0)) names.push_back(section.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Display", "Graphics", "Controller", "Audio", kSaves, "Updates",
                                             "About"}));
  // An Xbox 360 port's page ends with the same three (the shipped record's flags leave out its Controller).
  GetHubConfig().games[0].source_kind = kXboxPackageSource;
  names.clear();
  for (const Section& section : SectionsForGame(*app_, 0)) names.push_back(section.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Display", "Graphics", "Keyboard and mouse", "Audio", "Achievements",
                                             kSaves, "Updates", "About"}));
}

TEST_F(SharedSectionsTest, SavesAndInstallRowsByInstallStateBackupsAndJob) {
  const std::string links_before = "Back up saves";
  const std::vector<std::string> saves_links = {"Open the save folder", "Open the backups folder", "Delete saves",
                                                "Open the game folder"};
  struct Case {
    int source_kind;
    int install_state;
    std::vector<std::string> after;  // the rows after the saves' and the game folder's links
  };
  const Case cases[] = {
      {kPlayStationSource, kNotInstalled, {}},
      {kPlayStationSource, kNeedsGameData, {"Remove game"}},
      {kPlayStationSource, kReadyToPlay, {"Reinstall from disc", "Remove game"}},
      {kXboxDiscSource, kReadyToPlay, {"Reinstall from disc", "Remove game"}},
      {kXboxPackageSource, kReadyToPlay, {"Reinstall from your copy", "Remove game"}},
      {kXboxPackageSource, kNeedsGameData, {"Remove game"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.source_kind << " state " << c.install_state);
    GetHubConfig().games[0].source_kind = c.source_kind;
    app_->install_states[0] = c.install_state;
    std::vector<std::string> expected = {links_before};
    expected.insert(expected.end(), saves_links.begin(), saves_links.end());
    expected.insert(expected.end(), c.after.begin(), c.after.end());
    const Shown shown = ShowSection(0, kSaves);
    EXPECT_EQ(shown.Labels(), expected);
    // Where the saves are depends on the kind of port.
    EXPECT_EQ(shown.rows.at(1).help, c.source_kind == kPlayStationSource
                                         ? "Where the game keeps your memory cards."
                                         : "Where the game keeps your profile, saves and achievements.");
  }

  // Backups stand under "Back up saves", newest first.
  GetHubConfig().games[0].source_kind = kPlayStationSource;
  app_->install_states[0] = kNotInstalled;
  WriteFile(SaveBackupsDir(Game()) + "/" + Game().id + "_2024-05-01_12-30-45.zip", "zip");
  WriteFile(SaveBackupsDir(Game()) + "/" + Game().id + "_2025-11-30_08-05-00.zip", "zip");
  app_->games[0]->backups_time = -10.0;
  const Shown with_backups = ShowSection(0, kSaves);
  std::vector<std::string> expected = {links_before, "Backup from 30 Nov 2025  08:05",
                                       "Backup from 1 May 2024  12:30"};
  expected.insert(expected.end(), saves_links.begin(), saves_links.end());
  EXPECT_EQ(with_backups.Labels(), expected);
  EXPECT_EQ(with_backups.rows.at(1).help,
            "Puts this backup in place of your saves. Your current saves are backed up first.");

  // A running saves job stands at the top as a progress row; the links stay where they are.
  test::HeldJob job(app_->games[0]->saves_task, "Backing up");
  const Shown busy = ShowSection(0, kSaves);
  EXPECT_EQ(busy.Labels(), expected);
  EXPECT_FLOAT_EQ(busy.height, with_backups.height + 58.0f);
}

TEST_F(SharedSectionsTest, ChangesToTheSavesAndTheFolderAreRefusedWhileTheGameOrItsJobRuns) {
  ASSERT_TRUE(test::InstallRecordingPsxGame(Game(), folder_ / "port-run"));
  app_->RefreshInstallStates();
  ASSERT_EQ(app_->install_states[0], kReadyToPlay);
  WriteFile(SavesDir(Game()) + "/memcard1.mcd", "card one");
  WriteFile(SaveBackupsDir(Game()) + "/" + Game().id + "_2024-05-01_12-30-45.zip", "zip");
  const Shown shown = ShowSection(0, kSaves);
  const std::string restore = "Backup from 1 May 2024  12:30";
  const char* guarded[] = {restore.c_str(), "Delete saves", "Remove game"};

  struct Case {
    const char* what;
    bool job;
    int running_game;  // -1 none
    std::vector<std::string> refusals;  // per guarded row: the notice, "" when its dialog opens
  };
  const Case cases[] = {
      {"the game's download", true, -1, {kWaitForGameJob, kWaitForGameJob, kWaitForGameJob}},
      {"the game itself", false, 0, {kCloseGameFirst, kCloseGameFirst, kCloseGameFirst}},
      // Another port may be the one the folder holds: only the removal waits for it.
      {"the catalogue's other port", false, 100, {"", "", kCloseGameFirst}},
      {"nothing", false, -1, {"", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<test::HeldJob> job;
    if (c.job) job = std::make_unique<test::HeldJob>(app_->games[0]->jobs, kJobDownload, "Downloading");
    if (c.running_game >= 0) {
      app_->game_process = std::make_unique<plat::Process>();  // held: a game counts as running
      app_->running_game = c.running_game;
    }
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE(guarded[k]);
      dash::GetToast() = dash::Toast{};
      FocusRow(0, kSaves, shown.IndexOf(guarded[k]));
      Press(dash::NavA);
      EXPECT_EQ(dash::IsModalOpen(), c.refusals[k].empty());
      EXPECT_EQ(dash::GetToast().text, c.refusals[k]);
      EXPECT_FALSE(dash::GetToast().error);
      dash::CloseModal();
    }
    app_->game_process.reset();
    app_->running_game = -1;
  }
  // Nothing was changed.
  EXPECT_EQ(ReadFile(SavesDir(Game()) + "/memcard1.mcd"), "card one");
  EXPECT_EQ(BackupPaths().size(), 1u);
  EXPECT_EQ(app_->games[0]->saves_task.state.load(), Task::kIdle);
  EXPECT_EQ(InstallState(Game()), kReadyToPlay);
}

TEST_F(SharedSectionsTest, WhileASavesJobRunsThePressesDoNothing) {
  ASSERT_TRUE(test::InstallRecordingPsxGame(Game(), folder_ / "port-run"));
  app_->RefreshInstallStates();
  WriteFile(SavesDir(Game()) + "/memcard1.mcd", "card one");
  test::HeldJob job(app_->games[0]->saves_task, "Working");
  const Shown shown = ShowSection(0, kSaves);
  for (const char* label : {"Back up saves", "Delete saves", "Remove game"}) {
    SCOPED_TRACE(label);
    dash::GetToast() = dash::Toast{};
    FocusRow(0, kSaves, shown.IndexOf(label));
    Press(dash::NavA);
    EXPECT_FALSE(dash::IsModalOpen());
    EXPECT_EQ(dash::GetToast().text, "");
  }
  job.Release();
  EXPECT_TRUE(ListBackups(Game()).empty());
  EXPECT_EQ(InstallState(Game()), kReadyToPlay);
}

TEST_F(SharedSectionsTest, BackUpRestoreAndDeleteWithTheirConfirmations) {
  const GameInfo& game = Game();
  const std::string earlier = OldBackup("2020-01-02_03-04-05", {{"memcard1.mcd", "card one"}}, folder_ / "old");
  WriteFile(SavesDir(game) + "/memcard1.mcd", "card two");
  WriteFile(SavesDir(game) + "/cache/shader.bin", "cache");
  app_->games[0]->backups_time = -10.0;

  // Back up: at once, no question; the new backup is listed first.
  FocusRow(0, kSaves, 0);
  Press(dash::NavA);
  EXPECT_FALSE(dash::IsModalOpen());
  FinishSavesJob();
  EXPECT_EQ(dash::GetToast().text, "Done.");
  std::vector<std::string> backups = BackupPaths();
  ASSERT_EQ(backups.size(), 2u);
  EXPECT_EQ(backups[1], earlier);
  EXPECT_EQ(ShowSection(0, kSaves).rows.at(1).label, "Backup from " + app_->Backups(0).at(0).label);

  // Restore the earlier one: Cancel is selected first, and A on it changes nothing.
  FocusRow(0, kSaves, 2);
  Press(dash::NavA);
  ASSERT_TRUE(dash::IsModalOpen());
  const dash::Modal& modal = dash::GetModal();
  EXPECT_EQ(modal.title, "Restore this backup?");
  EXPECT_EQ(modal.body, "Your current saves are backed up first, so you can go back.");
  EXPECT_EQ(modal.confirm_label, "Restore");
  EXPECT_EQ(modal.cancel_label, "Cancel");
  EXPECT_EQ(modal.selected, 1);
  Draw();
  Press(dash::NavA);
  EXPECT_FALSE(dash::IsModalOpen());
  EXPECT_EQ(app_->games[0]->saves_task.state.load(), Task::kIdle);
  EXPECT_EQ(ReadFile(SavesDir(game) + "/memcard1.mcd"), "card two");
  // Confirmed, the earlier saves come back.
  Press(dash::NavA);
  Confirm();
  EXPECT_EQ(app_->games[0]->saves_task.Status(), "Restoring");
  FinishSavesJob();
  EXPECT_EQ(dash::GetToast().text, "Done.");
  EXPECT_EQ(ReadFile(SavesDir(game) + "/memcard1.mcd"), "card one");

  // Delete: asked first, then the saves go and the cache stays.
  const Shown shown = ShowSection(0, kSaves);
  FocusRow(0, kSaves, shown.IndexOf("Delete saves"));
  Press(dash::NavA);
  EXPECT_EQ(dash::GetModal().title, "Delete your saves?");
  EXPECT_EQ(dash::GetModal().body, "A backup is made first, so you can restore them later.");
  EXPECT_EQ(dash::GetModal().confirm_label, "Delete");
  EXPECT_EQ(dash::GetModal().selected, 1);
  Confirm();
  FinishSavesJob();
  EXPECT_EQ(dash::GetToast().text, "Done.");
  EXPECT_FALSE(test::Exists(SavesDir(game) + "/memcard1.mcd"));
  EXPECT_TRUE(test::Exists(SavesDir(game) + "/cache/shader.bin"));
  // Every step left a backup behind; the earliest is still there.
  backups = BackupPaths();
  EXPECT_GE(backups.size(), 2u);
  EXPECT_EQ(backups.back(), earlier);
}

TEST_F(SharedSectionsTest, RemoveGameAsksThenRemovesTheFolderAndTheRowsFollow) {
  const GameInfo& game = Game();
  ASSERT_TRUE(test::InstallRecordingPsxGame(game, folder_ / "port-run"));
  WriteFile(GameDir(game) + "/update-files.txt", "version 1.2.3\n");
  WriteFile(SavesDir(game) + "/memcard1.mcd", "card");
  app_->RefreshInstallStates();
  ASSERT_EQ(InstalledVersionOf(*app_, 0), "1.2.3");
  const Shown shown = ShowSection(0, kSaves);
  const int remove = shown.IndexOf("Remove game");
  ASSERT_GE(remove, 0);

  FocusRow(0, kSaves, remove);
  Press(dash::NavA);
  ASSERT_TRUE(dash::IsModalOpen());
  EXPECT_EQ(dash::GetModal().title, std::string("Remove ") + game.title + "?");
  EXPECT_EQ(dash::GetModal().body, "The game is deleted from this PC. Your saves and backups are kept.");
  EXPECT_EQ(dash::GetModal().confirm_label, "Remove");
  EXPECT_EQ(dash::GetModal().selected, 1);
  // B closes it without doing anything.
  Draw();
  Press(dash::NavB);
  EXPECT_FALSE(dash::IsModalOpen());
  EXPECT_TRUE(fs::exists(GameDir(game)));

  Press(dash::NavA);
  Confirm();
  EXPECT_EQ(app_->games[0]->saves_task.Status().rfind("Remov", 0), 0u);
  FinishSavesJob();
  EXPECT_EQ(dash::GetToast().text, "Done.");
  EXPECT_FALSE(fs::exists(GameDir(game)));
  EXPECT_EQ(ReadFile(SavesDir(game) + "/memcard1.mcd"), "card");
  // The rows of an installed game go, and Updates has nothing installed to show.
  EXPECT_EQ(app_->install_states[0], kNotInstalled);
  EXPECT_EQ(ShowSection(0, kSaves).IndexOf("Remove game"), -1);
  EXPECT_EQ(ShowSection(0, kSaves).IndexOf("Reinstall from disc"), -1);
  EXPECT_EQ(InstalledVersionOf(*app_, 0), "");
}

TEST_F(SharedSectionsTest, ReinstallOpensTheInstallScreen) {
  ASSERT_TRUE(test::InstallRecordingPsxGame(Game(), folder_ / "port-run"));
  app_->RefreshInstallStates();
  FocusRow(0, kSaves, ShowSection(0, kSaves).IndexOf("Reinstall from disc"));
  Press(dash::NavA);
  EXPECT_EQ(app_->view, View::Install);
  EXPECT_EQ(app_->game, 0);
}

TEST_F(SharedSectionsTest, TheFolderLinksOpenTheirFolders) {
  const Shown shown = ShowSection(0, kSaves);
  struct Case {
    const char* label;
    std::string folder;
  };
  const Case cases[] = {{"Open the save folder", SavesDir(Game())},
                        {"Open the backups folder", SaveBackupsDir(Game())},
                        {"Open the game folder", GameDir(Game())}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::create_directories(c.folder);  // the opener shows a folder that exists
    test::FakeOpener opener;
    FocusRow(0, kSaves, shown.IndexOf(c.label));
    Press(dash::NavA);
    EXPECT_EQ(opener.Opened(), c.folder);
  }
}

TEST_F(SharedSectionsTest, UpdatesShowsTheVersionTheJobAndItsOutcome) {
  EXPECT_EQ(ShowSection(0, "Updates").Labels(), (std::vector<std::string>{"Check for updates", "Release notes"}));
  const float idle = ShowSection(0, "Updates").height;
  {
    test::HeldJob job(app_->games[0]->jobs, kJobDownload, "Downloading Tobble Skidorama");
    const Shown busy = ShowSection(0, "Updates");
    EXPECT_EQ(busy.Labels(), std::vector<std::string>{"Release notes"});
    EXPECT_FLOAT_EQ(busy.height, idle - 60.0f + 58.0f);
  }

  // The check is the download job, asked for by hand; here it finds no server and says so under the link.
  ReleaseServerOverride = "http://127.0.0.1:1";
  FocusRow(0, "Updates", 0);
  Press(dash::NavA);
  GameJobs& jobs = app_->games[0]->jobs;
  EXPECT_EQ(jobs.kind, kJobDownload);
  EXPECT_FALSE(jobs.automatic);
  while (IsJobRunning(jobs)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_TRUE(PollJobs(Game(), jobs));
  ASSERT_FALSE(jobs.message.empty());
  EXPECT_GT(ShowSection(0, "Updates").height, idle + 18.0f);

  test::FakeOpener opener;
  Tap(SDLK_DOWN);
  Draw();
  Press(dash::NavA);
  EXPECT_EQ(opener.Opened(), ReleasesPageAddress());
}

TEST_F(SharedSectionsTest, AboutListsEveryDiscWhetherInstalledOrNot) {
  EXPECT_EQ(InstalledDiscText(Game()), "None yet");
  const Shown two = ShowSection(0, "About");
  EXPECT_EQ(two.Labels(), std::vector<std::string>{"Reset all settings"});
  EXPECT_EQ(two.rows.at(0).help, "Puts every setting of this game back to how it started.");
  // One block per disc: a heading and five facts.
  const std::vector<DiscInfo> discs = Game().discs;
  GetHubConfig().games[0].discs.pop_back();
  EXPECT_FLOAT_EQ(two.height - ShowSection(0, "About").height, 46.0f + 5 * 44.0f);
  GetHubConfig().games[0].discs = discs;
  ASSERT_TRUE(test::InstallRecordingPsxGame(Game(), folder_ / "port-run"));
  EXPECT_EQ(InstalledDiscText(Game()), "USA (QRSU-00417)");

  // An Xbox 360 port's About ends with the same reset.
  GetHubConfig().games[0].source_kind = kXboxPackageSource;
  const Shown xbox = ShowSection(0, "About");
  EXPECT_EQ(xbox.Labels(), std::vector<std::string>{"Reset all settings"});
}

TEST_F(SharedSectionsTest, ResetWritesTheDefaultsAndTheNextPlayTakesThem) {
  const GameInfo& game = Game();
  ASSERT_TRUE(test::InstallRecordingPsxGame(game, folder_ / "port-run"));
  TomlSettings& store = *app_->games[0]->settings;
  WriteFile(store.path, "# my notes\nupscaler = \"fsr\"\nvolume = 40\nmod.widescreen = false\nspu_hq = true\n");
  app_->OpenGameSettings(0, "About");
  ASSERT_EQ(ShowSection(0, "Graphics").IndexOf("Upscaler mode"), 1);

  FocusRow(0, "About", 0);
  Press(dash::NavA);
  ASSERT_TRUE(dash::IsModalOpen());
  EXPECT_EQ(dash::GetModal().title, "Reset all settings?");
  EXPECT_EQ(dash::GetModal().body, std::string("Every setting of ") + game.title + " goes back to how it started.");
  EXPECT_EQ(dash::GetModal().confirm_label, "Reset");
  EXPECT_EQ(dash::GetModal().selected, 1);
  Confirm();

  // Every key is gone from the file, the notes stay, and the rows show their defaults.
  const std::string text = ReadFile(store.path);
  EXPECT_EQ(text.rfind("# my notes\n", 0), 0u) << text;
  const test::TomlDocument file = test::ReadTomlFile(store.path);
  ASSERT_TRUE(file.valid) << file.error;
  EXPECT_TRUE(file.leaves.empty()) << text;
  EXPECT_EQ(ShowSection(0, "Graphics").IndexOf("Upscaler mode"), -1);
  EXPECT_NE(ShowSection(0, "Display").IndexOf("Widescreen movies"), -1);

  // The next Play writes the port's files from the defaults.
  ASSERT_TRUE(app_->StartGame(0));
  WaitForPortEnd(*app_);
  const std::vector<test::TomlDocument> found = test::ReadTomlFiles(
      {folder_ / "port-run/found/settings.toml", folder_ / "port-run/found/mods/state.toml"});
  ASSERT_TRUE(found[0].valid) << found[0].error;
  ASSERT_TRUE(found[1].valid) << found[1].error;
  EXPECT_EQ(found[0].leaves.at("video.upscaler"), (test::TomlLeaf{"str", "off"}));
  EXPECT_EQ(found[0].leaves.at("audio.volume"), (test::TomlLeaf{"int", "100"}));
  EXPECT_EQ(found[0].leaves.at("audio.spu_hq"), (test::TomlLeaf{"bool", "false"}));
  EXPECT_EQ(found[1].leaves.at("feature[0].enabled"), (test::TomlLeaf{"bool", "true"}));
}

TEST_F(SharedSectionsTest, TheGamePagesEntriesLandOnTheirSections) {
  struct Case {
    int item;
    int source_kind;
    int selected;
    bool rows_focused;
  };
  const Case cases[] = {
      {1, kPlayStationSource, 0, false},  // Settings: the first section, the section list focused
      {2, kPlayStationSource, 4, true},   // Saves and install
      {3, kPlayStationSource, 4, true},   // the disc card
      {5, kPlayStationSource, 4, true},   // the saves card
      // The shipped record's flags are off: no Controller section.
      {2, kXboxDiscSource, 5, true},
      {3, kXboxDiscSource, 4, true},  // the achievements card
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "item " << c.item << " kind " << c.source_kind);
    GetHubConfig().games[0].source_kind = c.source_kind;
    app_->games[0]->settings_page = SectionsPageState{};
    app_->OpenGamePage(0);
    ActivateGamePageItem(*app_, 0, c.item);
    EXPECT_EQ(app_->view, View::GameSettings);
    EXPECT_EQ(app_->games[0]->settings_page.selected, c.selected);
    EXPECT_EQ(app_->games[0]->settings_page.rows_focused, c.rows_focused);
    Draw();
  }
  // Names are matched exactly.
  GetHubConfig().games[0].source_kind = kPlayStationSource;
  EXPECT_EQ(FindSection(*app_, 0, "About"), 6);
  EXPECT_EQ(FindSection(*app_, 0, "about"), -1);
}

}  // namespace
}  // namespace qst::hub
