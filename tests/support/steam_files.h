#pragma once
// Steam's files for tests, written byte by byte without the launcher's own readers and writers: binary
// shortcuts.vdf lists shaped like the ones Steam writes, and fake Steam folders with several accounts, their
// sign-in list (loginusers.vdf) and each account's localconfig.vdf.
#include <cstdint>
#include <string>
#include <vector>

#include "support/release_server.h"

namespace qst::test {

// Appends binary VDF nodes in file order: Map ... End brackets a map; Bytes() closes nothing by itself.
class BinaryVdfBuilder {
 public:
  BinaryVdfBuilder& Map(const std::string& key);
  BinaryVdfBuilder& End();  // the byte 0x08 that ends a node list
  BinaryVdfBuilder& String(const std::string& key, const std::string& text);
  BinaryVdfBuilder& Int(const std::string& key, std::int32_t number);
  BinaryVdfBuilder& Raw4(const std::string& key, const std::string& four_bytes);
  BinaryVdfBuilder& Raw8(const std::string& key, const std::string& eight_bytes);
  BinaryVdfBuilder& Append(const std::string& bytes);
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// One shortcut of a list, with what Steam writes for it.
struct ShortcutFixture {
  std::string key;          // "0", "1", ...
  std::int32_t appid = 0;
  std::string app_name;
  std::string exe;          // as the file holds it (quotes included when wanted)
  std::string start_dir;
  std::vector<std::string> tags;
  bool raw_fields = false;  // adds a type 3 and a type 7 field, as other tools' entries may carry
};

// A shortcut's map as Steam's client writes it ("AppName", "Exe", ..., "tags").
void AppendSteamShortcut(BinaryVdfBuilder& out, const ShortcutFixture& shortcut);

// A whole list: the "shortcuts" map holding each shortcut in order.
std::string ShortcutsVdfBytes(const std::vector<ShortcutFixture>& shortcuts);

// The entry the launcher writes for itself, with its 18 children in their order.
void AppendLauncherShortcut(BinaryVdfBuilder& out, const std::string& key, std::uint32_t app_id,
                            const std::string& app_name, const std::string& exe_text, const std::string& start_text,
                            const std::string& icon);

// One account of the sign-in list.
struct LoginUser {
  std::string steam_id;  // the 17-digit 64-bit id
  bool most_recent = false;
  std::string timestamp;  // digits; empty leaves the key out
};
// loginusers.vdf as Steam writes it, with tab indents and LF line ends.
std::string LoginUsersVdf(const std::vector<LoginUser>& users);
// The 64-bit Steam id of an account id.
std::string SteamIdOf(std::uint32_t account_id);

// A localconfig.vdf shaped like Steam's: "UserLocalConfigStore" with a few settings blocks and, when `apps` is not
// empty, an "apps" block holding the given inner text verbatim. `crlf` ends every line with "\r\n".
std::string LocalConfigVdf(const std::string& apps, bool crlf);

// A Steam installation in `root`: userdata/<account>/config for each account (with its localconfig.vdf when
// given) and, when given, config/loginusers.vdf.
void MakeFakeSteam(const std::string& root, const std::vector<std::string>& accounts,
                   const std::string& loginusers, const std::string& localconfig);

// The picture the loopback server hands out for one of the Steam artwork's remote names ("cover.png", ...): the
// PNG signature followed by the name, so that each file can be told apart.
std::string SteamArtPng(const std::string& remote_name);
// Routes that serve those pictures below `folder` ("/steam/"): every remote name, or only the ones given.
std::vector<Route> SteamArtRoutes(const std::string& folder, const std::vector<std::string>& remote_names = {});

}  // namespace qst::test
