/*
 * Produces Steam's files as byte strings and text, and lays them out as a folder tree. The builder
 * appends each binary node to one string without checking nesting, so the shortcut functions have
 * to pair every Map with an End themselves. The text functions return whole files, which a test
 * can hand to MakeFakeSteam to be written under a root. The artwork functions give each picture
 * content made from its own name and wrap it in routes for the loopback server.
 */
#include "support/steam_files.h"

#include <filesystem>

#include "integration/steam_art.h"
#include "support/temp_dir.h"

namespace qst::test {
namespace {

// Starts a node: the type byte, the key and its closing zero. The caller appends the value right
// after it, so Int("appid", 1) becomes 02, "appid", 00, 01 00 00 00.
void Key(std::string& bytes, char type, const std::string& key) {
  bytes += type;
  bytes += key;
  bytes += '\0';
}

// Shifts the bytes out lowest first, so the result doesn't depend on the host's byte order:
// 0x01020304 becomes 04 03 02 01.
std::string LittleEndian(std::uint32_t value) {
  std::string out;
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

// The fields between "LaunchOptions" and "LastPlayTime", the same in every shortcut Steam or the launcher writes.
void AppendShortcutSwitches(BinaryVdfBuilder& out) {
  out.Int("IsHidden", 0)
      .Int("AllowDesktopConfig", 1)
      .Int("AllowOverlay", 1)
      .Int("OpenVR", 0)
      .Int("Devkit", 0)
      .String("DevkitGameID", "")
      .Int("DevkitOverrideAppID", 0);
}

}  // namespace

// Only opens the map. Nodes appended from here on belong to it until the matching End.
BinaryVdfBuilder& BinaryVdfBuilder::Map(const std::string& key) {
  Key(bytes_, '\x00', key);
  return *this;
}

BinaryVdfBuilder& BinaryVdfBuilder::End() {
  bytes_ += '\x08';
  return *this;
}

BinaryVdfBuilder& BinaryVdfBuilder::String(const std::string& key, const std::string& text) {
  Key(bytes_, '\x01', key);
  bytes_ += text;
  bytes_ += '\0';
  return *this;
}

// The cast to unsigned keeps the bit pattern, so -1 is stored as FF FF FF FF.
BinaryVdfBuilder& BinaryVdfBuilder::Int(const std::string& key, std::int32_t number) {
  Key(bytes_, '\x02', key);
  bytes_ += LittleEndian(static_cast<std::uint32_t>(number));
  return *this;
}

// Longer input is cut to four bytes. The caller must give at least four, because the value has no
// length of its own and a shorter one would shift every node after it.
BinaryVdfBuilder& BinaryVdfBuilder::Raw4(const std::string& key, const std::string& four_bytes) {
  Key(bytes_, '\x03', key);
  bytes_ += four_bytes.substr(0, 4);
  return *this;
}

BinaryVdfBuilder& BinaryVdfBuilder::Raw8(const std::string& key, const std::string& eight_bytes) {
  Key(bytes_, '\x07', key);
  bytes_ += eight_bytes.substr(0, 8);
  return *this;
}

BinaryVdfBuilder& BinaryVdfBuilder::Append(const std::string& bytes) {
  bytes_ += bytes;
  return *this;
}

void AppendSteamShortcut(BinaryVdfBuilder& out, const ShortcutFixture& s) {
  out.Map(s.key)
      .Int("appid", s.appid)
      .String("AppName", s.app_name)
      .String("Exe", s.exe)
      .String("StartDir", s.start_dir)
      .String("icon", "")
      .String("ShortcutPath", "")
      .String("LaunchOptions", "-windowed");
  AppendShortcutSwitches(out);
  out.Int("LastPlayTime", 1700000000);
  if (s.raw_fields) {
    // The explicit lengths keep the zero bytes, at which a plain literal would end. The values
    // also hold 08, the byte that ends a map, so a reader that searches for 08 instead of skipping
    // by field size stops too early.
    out.Raw4("Checksum", std::string("\x00\x08\xFF\x01", 4));
    out.Raw8("PlayTime64", std::string("\x08\x00\x00\x01\x02\xFE\x00\x07", 8));
  }
  out.String("FlatpakAppID", "").Map("tags");
  // A tag's key is its position: two tags are stored under "0" and "1".
  for (std::size_t i = 0; i < s.tags.size(); ++i) out.String(std::to_string(i), s.tags[i]);
  // The first End closes "tags", the second the shortcut's own map.
  out.End().End();
}

std::string ShortcutsVdfBytes(const std::vector<ShortcutFixture>& shortcuts) {
  BinaryVdfBuilder out;
  out.Map("shortcuts");
  for (const ShortcutFixture& s : shortcuts) AppendSteamShortcut(out, s);
  // The first End closes "shortcuts", the second the unnamed outermost list.
  out.End().End();
  return out.Bytes();
}

// Differs from Steam's form in its keys: "appname" and "exe" are lower case and "sortas" is added.
// An app id with its top bit set turns negative in the cast, but the same four bytes are stored.
void AppendLauncherShortcut(BinaryVdfBuilder& out, const std::string& key, std::uint32_t app_id,
                            const std::string& app_name, const std::string& exe_text, const std::string& start_text,
                            const std::string& icon) {
  out.Map(key)
      .Int("appid", static_cast<std::int32_t>(app_id))
      .String("appname", app_name)
      .String("exe", exe_text)
      .String("StartDir", start_text)
      .String("icon", icon)
      .String("ShortcutPath", "")
      .String("LaunchOptions", "");
  AppendShortcutSwitches(out);
  out.Int("LastPlayTime", 0)
      .String("FlatpakAppID", "")
      .String("sortas", "")
      .Map("tags")
      .End()
      .End();
}

std::string LoginUsersVdf(const std::vector<LoginUser>& users) {
  std::string text = "\"users\"\n{\n";
  for (const LoginUser& user : users) {
    text += "\t\"" + user.steam_id + "\"\n\t{\n";
    // With a 17-digit id this leaves the last five digits, which tells the account names apart. An
    // id shorter than 12 characters makes substr throw.
    text += "\t\t\"AccountName\"\t\t\"player" + user.steam_id.substr(12) + "\"\n";
    text += "\t\t\"PersonaName\"\t\t\"Player\"\n";
    text += "\t\t\"RememberPassword\"\t\t\"1\"\n";
    text += "\t\t\"WantsOfflineMode\"\t\t\"0\"\n";
    text += std::string("\t\t\"MostRecent\"\t\t\"") + (user.most_recent ? "1" : "0") + "\"\n";
    if (!user.timestamp.empty()) text += "\t\t\"Timestamp\"\t\t\"" + user.timestamp + "\"\n";
    text += "\t}\n";
  }
  text += "}\n";
  return text;
}

// The 64-bit literal makes the sum 64 bits wide; account 1 becomes 76561197960265729.
std::string SteamIdOf(std::uint32_t account_id) { return std::to_string(76561197960265728ull + account_id); }

std::string LocalConfigVdf(const std::string& apps, bool crlf) {
  // The "friends" block holds an "apps" key of its own ahead of the real one, so a reader that
  // looks for the name without minding the depth finds the wrong block.
  std::string text = "\"UserLocalConfigStore\"\n{\n"
                     "\t\"Broadcast\"\n\t{\n\t\t\"Permissions\"\t\t\"1\"\n\t}\n"
                     "\t\"friends\"\n\t{\n\t\t\"PersonaName\"\t\t\"Player\"\n"
                     "\t\t\"apps\"\n\t\t{\n\t\t\t\"1\"\t\t\"nested, not the store's apps\"\n\t\t}\n\t}\n";
  if (!apps.empty()) text += "\t\"apps\"\n\t{\n" + apps + "\t}\n";
  text += "\t\"streaming_v2\"\n\t{\n\t\t\"EnableStreaming\"\t\t\"1\"\n\t}\n}\n";
  if (!crlf) return text;
  std::string out;
  for (char c : text) {
    // This also converts the line ends inside `apps`, so that text must come with bare LF; a CRLF
    // in it would become CR CR LF.
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

void MakeFakeSteam(const std::string& root, const std::vector<std::string>& accounts,
                   const std::string& loginusers, const std::string& localconfig) {
  std::error_code ec;
  std::filesystem::create_directories(root + "/userdata", ec);
  for (const std::string& account : accounts) {
    const std::string config = root + "/userdata/" + account + "/config";
    std::filesystem::create_directories(config, ec);
    // Without a localconfig text the account still gets its empty config folder.
    if (!localconfig.empty()) WriteFile(config + "/localconfig.vdf", localconfig);
  }
  if (!loginusers.empty()) WriteFile(root + "/config/loginusers.vdf", loginusers);
}

// The signature holds no zero byte, so the literal can be joined to the name without losing
// anything.
std::string SteamArtPng(const std::string& remote_name) { return "\x89PNG\r\n\x1A\n" + remote_name; }

std::vector<Route> SteamArtRoutes(const std::string& folder, const std::vector<std::string>& remote_names) {
  std::vector<std::string> names = remote_names;
  if (names.empty()) {
    for (const SteamArtRow& row : kSteamArtRows) names.push_back(row.remote_name);
  }
  std::vector<Route> routes;
  // The names are joined without a separator, so `folder` has to end with a slash.
  for (const std::string& name : names) routes.push_back(Route::Body(folder + name, SteamArtPng(name)));
  return routes;
}

}  // namespace qst::test
