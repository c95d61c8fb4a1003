#include "integration/steam_controller_config.h"

#include <vector>

#include "integration/steam_file_io.h"
#include "integration/text_vdf.h"
#include "platform/paths.h"

namespace qst {
namespace {

constexpr std::string_view kStoreKey = "UserLocalConfigStore";
constexpr std::string_view kAppsKey = "apps";
constexpr std::string_view kPairKey = "UseSteamControllerConfig";
constexpr std::string_view kEntryLine = "\"UseSteamControllerConfig\"\t\t\"0\"";

// Where the pair stands in a tokenized file; each index 0 when that level is missing.
struct ConfigPlaces {
  std::uint64_t store = 0;  // open brace of "UserLocalConfigStore"
  std::uint64_t apps = 0;   // open brace of its "apps"
  std::uint64_t app = 0;    // open brace of the app's block inside "apps"
  std::uint64_t value = 0;  // value token of the app's "UseSteamControllerConfig"
};

ConfigPlaces FindPlaces(const std::vector<TextVdfToken>& tokens, const std::string& app_key) {
  ConfigPlaces at;
  at.store = FindTextVdfBlock(tokens, 0, tokens.size(), kStoreKey);
  if (at.store == 0) return at;
  at.apps = FindTextVdfBlock(tokens, at.store + 1, tokens[at.store].match, kAppsKey);
  if (at.apps == 0) return at;
  at.app = FindTextVdfBlock(tokens, at.apps + 1, tokens[at.apps].match, app_key);
  if (at.app == 0) return at;
  at.value = FindTextVdfPair(tokens, at.app + 1, tokens[at.app].match, kPairKey);
  return at;
}

// Puts `lines` inside the block whose closing brace is token `close`: at the start of the brace's own line, or,
// when something of the block shares that line (a block written on one line), right before the brace on a line
// of its own. Inserting at the line's start then would land before the block's own content, outside the block.
std::string InsertBeforeClose(std::string_view text, const std::vector<TextVdfToken>& tokens, std::uint64_t close,
                              const std::string& lines, std::string_view line_end) {
  std::uint64_t brace = tokens[close].start;
  std::uint64_t line_start = LineStartBefore(text, brace);
  bool shares_line = line_start < tokens[close - 1].end;
  auto at = static_cast<std::size_t>(shares_line ? brace : line_start);
  std::string out(text.substr(0, at));
  if (shares_line) out += line_end;
  out += lines;
  out += text.substr(at);
  return out;
}

}  // namespace

bool DisableControllerConfigInText(std::string_view text, std::uint32_t app_id, std::string& out, bool& changed) {
  out.clear();
  changed = false;
  try {
    std::vector<TextVdfToken> tokens;
    if (!TokenizeTextVdf(text, tokens)) return false;
    const std::string le = text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
    const std::string app_key = std::to_string(app_id);
    const std::string entry(kEntryLine);

    ConfigPlaces at = FindPlaces(tokens, app_key);
    if (at.store == 0) return false;
    if (at.apps == 0) {
      std::string lines = "\t\"apps\"" + le + "\t{" + le + "\t\t\"" + app_key + "\"" + le + "\t\t{" + le +
                          "\t\t\t" + entry + le + "\t\t}" + le + "\t}" + le;
      out = InsertBeforeClose(text, tokens, tokens[at.store].match, lines, le);
    } else if (at.app == 0) {
      std::string lines = "\t\t\"" + app_key + "\"" + le + "\t\t{" + le + "\t\t\t" + entry + le + "\t\t}" + le;
      out = InsertBeforeClose(text, tokens, tokens[at.apps].match, lines, le);
    } else if (at.value == 0) {
      out = InsertBeforeClose(text, tokens, tokens[at.app].match, "\t\t\t" + entry + le, le);
    } else if (tokens[at.value].text == "0") {
      return true;
    } else {
      const TextVdfToken& value = tokens[at.value];
      out.assign(text.substr(0, static_cast<std::size_t>(value.start)));
      out += "\"0\"";
      out += text.substr(static_cast<std::size_t>(value.end));
    }

    // The new text must read back with the pair where Steam looks for it, or it is not written at all.
    std::vector<TextVdfToken> check;
    bool reads_back = TokenizeTextVdf(out, check);
    if (reads_back) {
      ConfigPlaces again = FindPlaces(check, app_key);
      reads_back = again.value != 0 && check[again.value].text == "0";
    }
    if (!reads_back) {
      out.clear();
      return false;
    }
    changed = true;
    return true;
  } catch (...) {
    out.clear();
    return false;
  }
}

bool DisableSteamControllerConfig(const std::string& config_folder, std::uint32_t app_id) {
  const std::string path = plat::JoinPath(config_folder, "localconfig.vdf");
  std::string text;
  if (!ReadFileBytes(path, text)) return false;
  std::string edited;
  bool changed = false;
  if (!DisableControllerConfigInText(text, app_id, edited, changed)) return false;
  if (!changed) return true;
  // The state before the edit stays beside the file; a backup that cannot be written does not stop the edit.
  WriteSteamBackup(path, text);
  return WriteFileReplacing(path, edited);
}

}  // namespace qst
