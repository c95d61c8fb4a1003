/*
 * Puts the launcher into the shortcuts.vdf of each chosen account as a non Steam game, and tells
 * whether it is there already. For each account AddToSteam parses the list into a tree of VdfNode,
 * finds or builds the entry, writes the pictures, then writes the tree back and switches off the
 * controller configuration. The app id ties these steps together: it is stored in the entry, names
 * the grid files and selects the app's block in the local settings. Pictures come before the list
 * because writing the icon also changes the entry.
 */
#include "integration/steam_shortcut.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

#include "core/file_helpers.h"
#include "core/hub_config.h"
#include "core/install_layout.h"
#include "integration/path_compare.h"
#include "integration/steam_controller_config.h"
#include "integration/steam_file_io.h"
#include "integration/steam_sentences.h"
#include "platform/self.h"
#include "platform/paths.h"

namespace qst {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kShortcutsKey = "shortcuts";
constexpr int kArtRowCount = static_cast<int>(kSteamArtRows.size());

// The lookup table of the reflected CRC-32 (polynomial 0xEDB88320), built at compile time: each
// entry is what eight single-bit steps make of that byte value.
constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

// Works on the raw register, without the inversions at start and end, so calls can be chained:
// feeding "ab" and then "c" gives the same as feeding "abc".
std::uint32_t CrcUpdate(std::uint32_t crc, std::string_view bytes) {
  for (char c : bytes) crc = kCrcTable[(crc ^ static_cast<std::uint8_t>(c)) & 0xFF] ^ (crc >> 8);
  return crc;
}

// False for an empty text, which WithoutLeadingZeros relies on: it needs at least one character.
bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Decimal digits without their leading zeros ("0" stays "0"), so that longer means larger.
std::string_view WithoutLeadingZeros(std::string_view digits) {
  std::size_t first = digits.find_first_not_of('0');
  return first == std::string_view::npos ? digits.substr(digits.size() - 1) : digits.substr(first);
}

// Both numbers must come without leading zeros. The longer one is then larger ("10" over "9"), and
// equal lengths compare as text ("19" over "12"), so keys of any length work without overflow.
bool LargerNumber(std::string_view a, std::string_view b) {
  return a.size() != b.size() ? a.size() > b.size() : a > b;
}

// Adds one with the carry done on the text: "199" becomes "200", and "99" turns to "00" and then
// gets a new front digit, "100".
std::string PlusOne(std::string digits) {
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return digits;
    }
    digits[i] = '0';
  }
  return "1" + digits;
}

// <steam>/userdata/<account>/config: the account's list, its grid folder and its local settings.
std::string AccountConfigFolder(const std::string& steam_folder, const std::string& account) {
  return plat::JoinPath(plat::JoinPath(plat::JoinPath(steam_folder, "userdata"), account), "config");
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Missing and Unreadable are kept apart because AddToSteam may create a missing list but must not
// touch an unreadable one.
enum class ListRead { Missing, Read, Unreadable };

// The account's list as a tree. A missing list starts an empty one; one that is there but cannot be read or
// parsed is left alone.
ListRead ReadShortcutList(const std::string& path, std::string& bytes, std::vector<VdfNode>& tree) {
  std::error_code ec;
  bool exists = fs::exists(PathFromUtf8(path), ec);
  // A file that is simply absent sets no error here; an error means that its presence could not be
  // determined, so it must not count as missing.
  if (ec) return ListRead::Unreadable;
  if (!exists) {
    tree.clear();
    tree.push_back(MakeVdfMap(kShortcutsKey));
    return ListRead::Missing;
  }
  if (!ReadFileBytes(path, bytes) || !ParseBinaryVdf(bytes, tree)) return ListRead::Unreadable;
  return ListRead::Read;
}

// The app id of an entry that is already there: its own integer "appid", else a new one appended after
// whatever "appid" it has, computed from its name.
std::uint32_t RepairAppId(VdfNode& entry, const std::string& exe_text) {
  const VdfNode* id = FindVdfChild(entry.children, "appid");
  // The file holds the id as a signed number, so one with the top bit set reads as negative; the
  // cast gives back the same 32 bits.
  if (id && id->type == kVdfInt) return static_cast<std::uint32_t>(id->number);
  const VdfNode* name = FindVdfChild(entry.children, "appname");
  std::string app_name = name && name->type == kVdfString && !name->text.empty() ? name->text : ShortcutAppName();
  std::uint32_t app_id = ShortcutAppId(exe_text, app_name);
  entry.children.push_back(MakeVdfInt("appid", static_cast<std::int32_t>(app_id)));
  return app_id;
}

// Writes the downloaded pictures into the grid folder; returns how many were written.
int WriteGridArt(const std::string& grid, std::uint32_t app_id, const std::vector<SteamArtFile>& art,
                 VdfNode& entry) {
  int written = 0;
  for (const SteamArtFile& file : art) {
    if (file.png.empty()) continue;
    const std::string path = plat::JoinPath(grid, std::to_string(app_id) + file.suffix);
    if (!WriteFileReplacing(path, file.png)) continue;
    ++written;
    // The icon is set only once its file is written, so after a failed write the entry keeps the
    // icon it had.
    if (file.suffix == kSteamIconSuffix) SetVdfString(entry.children, "icon", path);
  }
  return written;
}

}  // namespace

// The CRC-32 of the two texts joined, with the top bit forced on: 0x1234ABCD becomes 0x9234ABCD.
// The quotes around the path are part of the input, so an unquoted path gives another id.
std::uint32_t ShortcutAppId(std::string_view exe_text, std::string_view app_name) {
  std::uint32_t crc = CrcUpdate(CrcUpdate(0xFFFFFFFFu, exe_text), app_name) ^ 0xFFFFFFFFu;
  return crc | 0x80000000u;
}

std::string ShortcutAppName() { return hub::GetHubConfig().product_title; }

std::string ShortcutsVdfPath(const std::string& steam_folder, const std::string& account) {
  return plat::JoinPath(AccountConfigFolder(steam_folder, account), "shortcuts.vdf");
}

std::string OwnExePath() { return plat::ProgramPath(); }

// Entries are matched by program path, not by name, so one renamed in Steam is still found. The
// pointer is into `entries` and is lost when that vector grows.
const VdfNode* FindShortcutEntry(const std::vector<VdfNode>& entries, const std::string& exe) {
  for (const VdfNode& entry : entries) {
    if (entry.type != kVdfMap) continue;
    const VdfNode* path = FindVdfChild(entry.children, "exe");
    if (path && path->type == kVdfString && SamePath(Unquote(path->text), exe)) return &entry;
  }
  return nullptr;
}

VdfNode* FindShortcutEntry(std::vector<VdfNode>& entries, const std::string& exe) {
  return const_cast<VdfNode*>(FindShortcutEntry(static_cast<const std::vector<VdfNode>&>(entries), exe));
}

// One above the largest numeric key; other keys are passed over and gaps are not filled, so "0",
// "2" and "007" give "8". With no numeric key it starts at "0".
std::string NextShortcutKey(const std::vector<VdfNode>& entries) {
  std::string_view largest;
  for (const VdfNode& entry : entries) {
    if (!AllDigits(entry.key)) continue;
    std::string_view number = WithoutLeadingZeros(entry.key);
    if (largest.empty() || LargerNumber(number, largest)) largest = number;
  }
  return largest.empty() ? "0" : PlusOne(std::string(largest));
}

VdfNode MakeShortcutEntry(std::string_view key, std::uint32_t app_id, std::string_view exe_text,
                          std::string_view start_text) {
  VdfNode entry = MakeVdfMap(key);
  entry.children = {
      MakeVdfInt("appid", static_cast<std::int32_t>(app_id)),
      MakeVdfString("appname", ShortcutAppName()),
      MakeVdfString("exe", exe_text),
      MakeVdfString("StartDir", start_text),
      MakeVdfString("icon", ""),
      MakeVdfString("ShortcutPath", ""),
      MakeVdfString("LaunchOptions", ""),
      MakeVdfInt("IsHidden", 0),
      MakeVdfInt("AllowDesktopConfig", 1),
      MakeVdfInt("AllowOverlay", 1),
      MakeVdfInt("OpenVR", 0),
      MakeVdfInt("Devkit", 0),
      MakeVdfString("DevkitGameID", ""),
      MakeVdfInt("DevkitOverrideAppID", 0),
      MakeVdfInt("LastPlayTime", 0),
      MakeVdfString("FlatpakAppID", ""),
      MakeVdfString("sortas", ""),
      MakeVdfMap("tags"),
  };
  return entry;
}

// True only when every account has the entry; a list that is missing or unreadable counts as not
// added.
bool IsAddedToSteam(const SteamLocation& steam) {
  const std::string exe = OwnExePath();
  if (steam.accounts.empty() || exe.empty()) return false;
  for (const std::string& account : steam.accounts) {
    std::string bytes;
    std::vector<VdfNode> tree;
    if (ReadShortcutList(ShortcutsVdfPath(steam.folder, account), bytes, tree) != ListRead::Read) return false;
    const VdfNode* shortcuts = FindVdfChild(tree, kShortcutsKey);
    if (!shortcuts || shortcuts->type != kVdfMap || !FindShortcutEntry(shortcuts->children, exe)) return false;
  }
  return true;
}

// Accounts are changed one after another and the first failure ends the run, leaving earlier
// accounts changed. Running again is harmless for those: their entry is found and reused, not
// added twice.
SteamAddResult AddToSteam(const SteamLocation& steam, const std::vector<SteamArtFile>& art) {
  SteamAddResult result;
  try {
    const std::string exe = OwnExePath();
    if (exe.empty()) {
      result.message = steam_sentences::kOwnFileMissing;
      return result;
    }
    // Steam starts the launcher the user runs, from the launcher's own folder.
    const std::string exe_text = Quoted(exe);
    const std::string start_text = Quoted(hub::BaseDir());
    // Starts at the full count and drops to the lowest of the accounts: with five pictures,
    // accounts that got 5 and 3 give 3.
    result.art_count = kArtRowCount;

    for (const std::string& account : steam.accounts) {
      const std::string config = AccountConfigFolder(steam.folder, account);
      const std::string list_path = ShortcutsVdfPath(steam.folder, account);
      const std::string grid = plat::JoinPath(config, "grid");
      std::error_code ignored;
      // This also makes the config folder that a new list needs. A failure isn't fatal here: it
      // shows as pictures or a list that cannot be written.
      fs::create_directories(PathFromUtf8(grid), ignored);

      // The list as it is; one that cannot be read is never replaced by one holding only our entry.
      std::string old_bytes;
      std::vector<VdfNode> tree;
      ListRead read = ReadShortcutList(list_path, old_bytes, tree);
      if (read == ListRead::Unreadable) {
        result.message = steam_sentences::kListUnreadable;
        return result;
      }
      VdfNode* shortcuts = FindVdfChild(tree, kShortcutsKey);
      if (!shortcuts) {
        tree.push_back(MakeVdfMap(kShortcutsKey));
        shortcuts = &tree.back();
      }
      // A "shortcuts" that is not a map holds no entries this launcher could add to without losing it.
      if (shortcuts->type != kVdfMap) {
        result.message = steam_sentences::kListUnreadable;
        return result;
      }

      // Our entry: repaired when it is there, else added under a new key.
      std::uint32_t app_id = 0;
      VdfNode* entry = FindShortcutEntry(shortcuts->children, exe);
      if (entry) {
        app_id = RepairAppId(*entry, exe_text);
        const VdfNode* start = FindVdfChild(entry->children, "StartDir");
        // Only an absent or empty start folder is filled in; one that is already set stays.
        if (!start || Unquote(start->text).empty()) SetVdfString(entry->children, "StartDir", start_text);
      } else {
        app_id = ShortcutAppId(exe_text, ShortcutAppName());
        shortcuts->children.push_back(
            MakeShortcutEntry(NextShortcutKey(shortcuts->children), app_id, exe_text, start_text));
        // Taken after the insertion, since growing the vector may move its entries.
        entry = &shortcuts->children.back();
      }

      int written = WriteGridArt(grid, app_id, art, *entry);
      result.art_count = std::min(result.art_count, written);

      // The list as it was stays beside it, then the new one replaces it in one move.
      if (read == ListRead::Read) WriteSteamBackup(list_path, old_bytes);
      std::string bytes;
      WriteBinaryVdf(tree, bytes);
      if (!WriteFileReplacing(list_path, bytes)) {
        result.message = steam_sentences::kListNotSaved;
        return result;
      }
      // Done last, with the id the saved entry carries; its outcome doesn't change the result, as
      // the shortcut is already in the list.
      DisableSteamControllerConfig(config, app_id);
    }
    result.ok = true;
  } catch (...) {
    result.ok = false;
    result.message = steam_sentences::kListNotSaved;
  }
  return result;
}

}  // namespace qst
