/*
 * Checks the edit that sets UseSteamControllerConfig to "0" for one app in Steam's
 * localconfig.vdf, first on plain strings and then on files. The string tests compare whole texts,
 * so a byte changed outside the pair fails them. The file tests cover the steps around the edit:
 * the old file goes to a backup, the new text goes through a temporary file, and nothing is
 * written when there is nothing to change or the text is refused.
 */
#include "integration/steam_controller_config.h"

#include <gtest/gtest.h>

#include "core/hub_config.h"
#include "integration/steam_file_io.h"
#include "integration/text_vdf.h"
#include "support/steam_files.h"
#include "support/temp_dir.h"

namespace qst {
namespace {

using test::Exists;
using test::LocalConfigVdf;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

constexpr std::uint32_t kAppId = 3000000001u;
// Key and value are parted by two tabs, the form in which a newly added pair is expected.
const std::string kEntry = "\"UseSteamControllerConfig\"\t\t\"0\"";

// `text` with every "\n" made "\r\n".
std::string Crlf(const std::string& text) {
  // The input must have bare "\n" ends: a "\r\n" already in it would become "\r\r\n".
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

TEST(ControllerConfig, ThePairGoesIntoTheRightBlockWithTheFilesLineEnds) {
  const std::string app_block = "\t\t\"3000000001\"\n\t\t{\n\t\t\t" + kEntry + "\n\t\t}\n";
  const std::string other_app = "\t\t\"220\"\n\t\t{\n\t\t\t\"LastPlayed\"\t\t\"1700000000\"\n\t\t}\n";
  struct Case {
    const char* what;
    std::string before;
    std::string after;
  };
  const Case cases[] = {
      {"no apps block", LocalConfigVdf("", false),
       [] {
         std::string t = LocalConfigVdf("", false);
         // Two characters from the end is just ahead of the store's closing brace and its newline,
         // so the new block becomes the last one in the store.
         return t.insert(t.size() - 2, "\t\"apps\"\n\t{\n\t\t\"3000000001\"\n\t\t{\n\t\t\t" + kEntry +
                                           "\n\t\t}\n\t}\n");
       }()},
      {"apps without the app", LocalConfigVdf(other_app, false), LocalConfigVdf(other_app + app_block, false)},
      {"the app without the pair",
       LocalConfigVdf("\t\t\"3000000001\"\n\t\t{\n\t\t\t\"LastPlayed\"\t\t\"1\"\n\t\t}\n", false),
       LocalConfigVdf("\t\t\"3000000001\"\n\t\t{\n\t\t\t\"LastPlayed\"\t\t\"1\"\n\t\t\t" + kEntry + "\n\t\t}\n",
                      false)},
      {"an empty app block", LocalConfigVdf("\t\t\"3000000001\"\n\t\t{\n\t\t}\n", false),
       LocalConfigVdf(app_block, false)},
      {"the pair with \"1\", key in another case",
       LocalConfigVdf("\t\t\"3000000001\"\n\t\t{\n\t\t\t\"usesteamcontrollerconfig\"   \"1\" // mine\n\t\t}\n", false),
       LocalConfigVdf("\t\t\"3000000001\"\n\t\t{\n\t\t\t\"usesteamcontrollerconfig\"   \"0\" // mine\n\t\t}\n",
                      false)},
      {"the pair only in a sub-block",
       LocalConfigVdf("\t\t\"3000000001\"\n\t\t{\n\t\t\t\"x\" { \"UseSteamControllerConfig\" \"0\" }\n\t\t}\n", false),
       LocalConfigVdf("\t\t\"3000000001\"\n\t\t{\n\t\t\t\"x\" { \"UseSteamControllerConfig\" \"0\" }\n\t\t\t" + kEntry +
                          "\n\t\t}\n",
                      false)},
      {"CRLF line ends", LocalConfigVdf(other_app, true), LocalConfigVdf(other_app + app_block, true)},
      {"one CRLF anywhere makes every new line CRLF", "\"UserLocalConfigStore\"\n{\n\t\"a\"\t\"b\"\r\n}\n",
       "\"UserLocalConfigStore\"\n{\n\t\"a\"\t\"b\"\r\n" +
           Crlf("\t\"apps\"\n\t{\n\t\t\"3000000001\"\n\t\t{\n\t\t\t" + kEntry + "\n\t\t}\n\t}\n") + "}\n"},
      // Blocks written on one line: the new lines go inside the block, before its closing brace.
      {"a one-line store", "\"UserLocalConfigStore\" { \"a\" \"b\" }",
       "\"UserLocalConfigStore\" { \"a\" \"b\" \n\t\"apps\"\n\t{\n\t\t\"3000000001\"\n\t\t{\n\t\t\t" + kEntry +
           "\n\t\t}\n\t}\n}"},
      {"a one-line apps block", "\"UserLocalConfigStore\"\n{\n\t\"apps\" { }\n}\n",
       "\"UserLocalConfigStore\"\n{\n\t\"apps\" { \n" + app_block + "}\n}\n"},
      {"an empty store on one line", "\"UserLocalConfigStore\"{}",
       "\"UserLocalConfigStore\"{\n\t\"apps\"\n\t{\n\t\t\"3000000001\"\n\t\t{\n\t\t\t" + kEntry + "\n\t\t}\n\t}\n}"},
  };
  for (const Case& c : cases) {
    std::string out;
    bool changed = false;
    ASSERT_TRUE(DisableControllerConfigInText(c.before, kAppId, out, changed)) << c.what;
    EXPECT_TRUE(changed) << c.what;
    EXPECT_EQ(out, c.after) << c.what;
    // What was written reads back, and a second edit has nothing left to do.
    std::string again;
    // `changed` is still true from the first call, so this also shows that a call with nothing to
    // do sets it to false.
    ASSERT_TRUE(DisableControllerConfigInText(out, kAppId, again, changed)) << c.what;
    EXPECT_FALSE(changed) << c.what;
  }
}

TEST(ControllerConfig, TextsThatCannotTakeThePairAreRefused) {
  // In order: no text, another root block, a store that is a string, a store that is not at the
  // top level, a stray slash, one closing brace too many, and a quote that never ends.
  const std::string refused[] = {
      "",
      "\"users\" { }",
      "\"UserLocalConfigStore\" \"not a block\"",
      "\"Outer\" { \"UserLocalConfigStore\" { } }",
      "\"UserLocalConfigStore\" { / }",
      "\"UserLocalConfigStore\" { \"apps\" { } } }",
      "\"UserLocalConfigStore\" { \"unterminated }",
  };
  for (const std::string& text : refused) {
    // Both outputs start with the opposite of what is expected, so a refusal has to clear them
    // itself and cannot pass by leaving them alone.
    std::string out = "stale";
    bool changed = true;
    EXPECT_FALSE(DisableControllerConfigInText(text, kAppId, out, changed)) << text;
    EXPECT_FALSE(changed) << text;
    EXPECT_TRUE(out.empty()) << text;
  }
}

// Gives each test a temporary folder of its own to act as the account's config folder, and a
// freshly made hub config that is reset afterwards.
class ControllerConfigFileTest : public ::testing::Test {
 protected:
  void SetUp() override { hub::GetHubConfig() = hub::MakeHubConfig(); }
  void TearDown() override { hub::GetHubConfig() = hub::HubConfig(); }

  std::string File() const { return dir_ / "localconfig.vdf"; }
  std::string Backup() const { return SteamBackupPath(File()); }

  TempDir dir_;
};

TEST_F(ControllerConfigFileTest, TheOldFileIsBackedUpBeforeTheNewOneReplacesIt) {
  // The first 28 characters of the entry are the quoted key (26) and the two tabs. With "7" added,
  // the pair exists but holds neither "0" nor "1".
  const std::string before = LocalConfigVdf("\t\t\"3000000001\"\n\t\t{\n\t\t\t" + kEntry.substr(0, 28) + "\"7\"\n\t\t}\n",
                                            true);
  WriteFile(File(), before);
  // A backup from an earlier run must be overwritten, not kept.
  WriteFile(Backup(), "an older backup");
  ASSERT_TRUE(DisableSteamControllerConfig(dir_.path(), kAppId));
  EXPECT_EQ(ReadFile(Backup()), before);
  std::string expected = before;
  // Only the three characters of the value differ, so the CRLF line ends and all other text must
  // come through the rewrite untouched.
  expected.replace(expected.find("\"7\""), 3, "\"0\"");
  EXPECT_EQ(ReadFile(File()), expected);
  EXPECT_FALSE(Exists(SteamTempPath(File())));
}

TEST_F(ControllerConfigFileTest, NothingIsWrittenWhenThePairIsAlreadyOffOrTheFileCannotTakeIt) {
  const std::string off = LocalConfigVdf("\t\t\"3000000001\"\n\t\t{\n\t\t\t" + kEntry + "\n\t\t}\n", false);
  WriteFile(File(), off);
  // A pair that is already off counts as success, but without a write, so no backup appears
  // either.
  EXPECT_TRUE(DisableSteamControllerConfig(dir_.path(), kAppId));
  EXPECT_EQ(ReadFile(File()), off);
  EXPECT_FALSE(Exists(Backup()));

  // The first text has a closing brace too many, the second has no store block. Both are refused
  // before a backup is made.
  for (const std::string& text : {std::string("\"UserLocalConfigStore\" { } }"), std::string("\"Other\" { }")}) {
    WriteFile(File(), text);
    EXPECT_FALSE(DisableSteamControllerConfig(dir_.path(), kAppId)) << text;
    EXPECT_EQ(ReadFile(File()), text);
    EXPECT_FALSE(Exists(Backup()));
  }
  // A folder without localconfig.vdf is a failure, and the file is not created in it.
  TempDir empty;
  EXPECT_FALSE(DisableSteamControllerConfig(empty.path(), kAppId));
  EXPECT_TRUE(test::ListFiles(empty.path()).empty());
}

TEST_F(ControllerConfigFileTest, AFailedWriteLeavesTheFileBesideItsFreshBackup) {
  const std::string before = LocalConfigVdf("", false);
  WriteFile(File(), before);
  // Putting a file below the temporary path turns that path into a folder that is not empty, so
  // the new text cannot be written there.
  WriteFile(SteamTempPath(File()) + "/keep", "x");
  EXPECT_FALSE(DisableSteamControllerConfig(dir_.path(), kAppId));
  EXPECT_EQ(ReadFile(File()), before);
  // The backup is made before the temporary file is tried, so it is there even though the write
  // failed.
  EXPECT_EQ(ReadFile(Backup()), before);
}

}  // namespace
}  // namespace qst
