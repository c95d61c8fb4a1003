// The whole road of adding the collection to a fake Steam installation found in the user's home: finding it and
// its accounts, downloading the artwork from a loopback server, writing every chosen account's list, pictures and
// controller setting, with backups beside each file changed.
#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

#include "core/hub_config.h"
#include "integration/steam_art.h"
#include "integration/steam_controller_config.h"
#include "integration/steam_file_io.h"
#include "integration/steam_folders.h"
#include "integration/steam_shortcut.h"
#include "support/release_server.h"
#include "support/steam_files.h"
#include "support/temp_dir.h"
#include "update/http_client.h"
#include "update/scoped_env.h"

namespace qst {
namespace {

using test::Exists;
using test::ReadFile;
using test::ReleaseServer;
using test::ScopedEnv;
using test::TempDir;
using test::WriteFile;

class AddToSteamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitHttp();
    server_ = std::make_unique<ReleaseServer>(test::SteamArtRoutes("/steam/"));
    ASSERT_TRUE(server_->Started()) << server_->StartError();
    hub::GetHubConfig() = hub::MakeHubConfig();
    hub::GetHubConfig().steam_art_base_url = server_->Url("/steam/");
    app_id_ = ShortcutAppId("\"" + OwnExePath() + "\"", ShortcutAppName());
  }
  void TearDown() override { hub::GetHubConfig() = hub::HubConfig(); }

  // True when the account's files hold everything one run leaves: the entry, five pictures and the controller
  // setting switched off.
  void ExpectAdded(const std::string& steam, const std::string& account) {
    const std::string config = steam + "/userdata/" + account + "/config";
    std::vector<VdfNode> tree;
    ASSERT_TRUE(ParseBinaryVdf(ReadFile(config + "/shortcuts.vdf"), tree)) << account;
    const VdfNode* shortcuts = FindVdfChild(tree, "shortcuts");
    ASSERT_NE(shortcuts, nullptr) << account;
    const VdfNode* entry = FindShortcutEntry(shortcuts->children, OwnExePath());
    ASSERT_NE(entry, nullptr) << account;
    EXPECT_EQ(static_cast<std::uint32_t>(FindVdfChild(entry->children, "appid")->number), app_id_);
    for (const SteamArtRow& row : kSteamArtRows) {
      const std::string picture = config + "/grid/" + std::to_string(app_id_) + row.suffix;
      EXPECT_EQ(ReadFile(picture), test::SteamArtPng(row.remote_name)) << picture;
    }
    EXPECT_EQ(FindVdfChild(entry->children, "icon")->text,
              config + "/grid/" + std::to_string(app_id_) + kSteamIconSuffix);
    std::string again;
    bool changed = true;
    EXPECT_TRUE(DisableControllerConfigInText(ReadFile(config + "/localconfig.vdf"), app_id_, again, changed));
    EXPECT_FALSE(changed) << account;
  }

  std::unique_ptr<ReleaseServer> server_;
  std::uint32_t app_id_ = 0;
};

TEST_F(AddToSteamTest, EveryAccountOfAFakeSteamInEachPlaceGetsTheShortcut) {
  for (const char* place :
       {".steam/steam", ".local/share/Steam", ".var/app/com.valvesoftware.Steam/.local/share/Steam"}) {
    TempDir home;
    ScopedEnv env("HOME", home.path().c_str());
    const std::string steam = home / place;
    // Three accounts, none marked as signed in: one with a list of its own, one without, one with CRLF settings.
    test::MakeFakeSteam(steam, {"1001", "1002", "1003"}, "", test::LocalConfigVdf("", false));
    const std::string list_1001 = steam + "/userdata/1001/config/shortcuts.vdf";
    const std::string others = test::ShortcutsVdfBytes({
        {"0", -7, "Emulator", "\"/opt/emu/emu\"", "\"/opt/emu/\"", {"favorite"}, true},
        {"1", 8, "Tool", "\"/usr/bin/tool\"", "\"/usr/bin/\"", {}, false},
    });
    WriteFile(list_1001, others);
    const std::string config_1003 = steam + "/userdata/1003/config/localconfig.vdf";
    WriteFile(config_1003, test::LocalConfigVdf("\t\t\"10\"\n\t\t{\n\t\t}\n", true));

    std::optional<SteamLocation> found = FindSteam();
    ASSERT_TRUE(found.has_value()) << place;
    EXPECT_EQ(found->folder, steam);
    ASSERT_EQ(found->accounts, (std::vector<std::string>{"1001", "1002", "1003"}));
    EXPECT_FALSE(IsAddedToSteam(*found));

    SteamAddResult result = AddToSteam(*found, FetchSteamArt());
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(result.art_count, 5);
    EXPECT_TRUE(IsAddedToSteam(*found));
    for (const std::string& account : found->accounts) ExpectAdded(steam, account);

    // Backups beside each file changed hold what it was; a list that was not there has none.
    EXPECT_EQ(ReadFile(SteamBackupPath(list_1001)), others);
    EXPECT_FALSE(Exists(SteamBackupPath(steam + "/userdata/1002/config/shortcuts.vdf")));
    EXPECT_EQ(ReadFile(SteamBackupPath(config_1003)), test::LocalConfigVdf("\t\t\"10\"\n\t\t{\n\t\t}\n", true));
    // The CRLF file's new lines end with CRLF as well.
    const std::string crlf_settings = ReadFile(config_1003);
    EXPECT_NE(crlf_settings.find("\t\t\"" + std::to_string(app_id_) +
                                 "\"\r\n\t\t{\r\n\t\t\t\"UseSteamControllerConfig\"\t\t\"0\"\r\n\t\t}\r\n"),
              std::string::npos);
    EXPECT_EQ(std::count(crlf_settings.begin(), crlf_settings.end(), '\n'),
              std::count(crlf_settings.begin(), crlf_settings.end(), '\r'));
    std::vector<VdfNode> tree;
    ASSERT_TRUE(ParseBinaryVdf(ReadFile(list_1001), tree));
    EXPECT_EQ(FindVdfChild(tree, "shortcuts")->children.back().key, "2");

    // A second run repairs nothing and adds nothing; the list's backup is now the first run's list.
    const std::string first_run = ReadFile(list_1001);
    const std::string settings = ReadFile(config_1003);
    result = AddToSteam(*found, FetchSteamArt());
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(ReadFile(list_1001), first_run);
    EXPECT_EQ(ReadFile(SteamBackupPath(list_1001)), first_run);
    EXPECT_EQ(ReadFile(config_1003), settings);
  }
}

TEST_F(AddToSteamTest, OnlyTheSignedInAccountIsChanged) {
  TempDir home;
  ScopedEnv env("HOME", home.path().c_str());
  const std::string steam = home / ".local/share/Steam";
  test::MakeFakeSteam(steam, {"1001", "1002"},
                      test::LoginUsersVdf({{test::SteamIdOf(1001), false, "1700000999"},
                                           {test::SteamIdOf(1002), true, "1700000001"}}),
                      test::LocalConfigVdf("", false));
  std::optional<SteamLocation> found = FindSteam();
  ASSERT_TRUE(found.has_value());
  ASSERT_EQ(found->accounts, std::vector<std::string>{"1002"});
  SteamAddResult result = AddToSteam(*found, FetchSteamArt());
  ASSERT_TRUE(result.ok) << result.message;
  ExpectAdded(steam, "1002");
  EXPECT_EQ(test::ListFiles(steam + "/userdata/1001"), std::vector<std::string>{"config/localconfig.vdf"});
  EXPECT_EQ(ReadFile(steam + "/userdata/1001/config/localconfig.vdf"), test::LocalConfigVdf("", false));
}

}  // namespace
}  // namespace qst
