#include "integration/steam_folders.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <system_error>

#include "core/file_helpers.h"
#include "core/install_layout.h"
#include "integration/binary_vdf.h"
#include "integration/steam_file_io.h"
#include "platform/steam_install.h"
#include "platform/paths.h"

namespace qst {
namespace {

namespace fs = std::filesystem;

// Individual accounts' 64-bit Steam ids count up from this one; the account id is the difference.
constexpr std::uint64_t kFirstSteamId = 76561197960265728ull;
constexpr std::size_t kSteamIdDigits = 17;
// Accounts in one userdata folder beyond this many are not looked at.
constexpr std::size_t kMaxSteamAccounts = 4096;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// White space as the sign-in list's readers have always taken it: space, tab, line feed, vertical tab, form feed
// and carriage return.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit);
}

std::size_t SkipSpaces(std::string_view text, std::size_t i) {
  while (i < text.size() && IsSpace(text[i])) ++i;
  return i;
}

// Digits read into a number that stops growing at the largest value instead of wrapping round.
std::uint64_t SaturatingNumber(std::string_view digits) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t value = 0;
  for (char c : digits) {
    auto digit = static_cast<std::uint64_t>(c - '0');
    value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
  }
  return value;
}

// One account block of the sign-in list: "<17 digits>" and white space, then a brace block that runs to the first
// closing brace.
struct AccountBlock {
  std::string_view steam_id;
  std::string_view body;  // between the braces
};

// The account blocks in text order, each searched for after the end of the one before.
std::vector<AccountBlock> FindAccountBlocks(std::string_view text) {
  std::vector<AccountBlock> blocks;
  std::size_t p = 0;
  while ((p = text.find('"', p)) != std::string_view::npos) {
    std::size_t digits_end = p + 1;
    while (digits_end < text.size() && digits_end - (p + 1) < kSteamIdDigits && IsDigit(text[digits_end])) {
      ++digits_end;
    }
    if (digits_end - (p + 1) != kSteamIdDigits || digits_end >= text.size() || text[digits_end] != '"') {
      ++p;
      continue;
    }
    std::size_t brace = SkipSpaces(text, digits_end + 1);
    if (brace >= text.size() || text[brace] != '{') {
      ++p;
      continue;
    }
    std::size_t close = text.find('}', brace + 1);
    // No closing brace after this block's opening one means none after any later one either.
    if (close == std::string_view::npos) break;
    blocks.push_back({text.substr(p + 1, kSteamIdDigits), text.substr(brace + 1, close - brace - 1)});
    p = close + 1;
  }
  return blocks;
}

bool StartsWithIgnoringCase(std::string_view text, std::size_t at, std::string_view word) {
  return at <= text.size() && text.size() - at >= word.size() && VdfKeyEquals(text.substr(at, word.size()), word);
}

// The value of the first "<key>" <white space> "<value>" in `body` whose value `accept` takes (the key's letter
// case ignored); null when there is none.
template <typename Accept>
std::optional<std::string_view> FindQuotedPair(std::string_view body, std::string_view key, Accept accept) {
  for (std::size_t p = 0; (p = body.find('"', p)) != std::string_view::npos; ++p) {
    if (!StartsWithIgnoringCase(body, p + 1, key) || p + 1 + key.size() >= body.size() ||
        body[p + 1 + key.size()] != '"') {
      continue;
    }
    std::size_t open = SkipSpaces(body, p + key.size() + 2);
    if (open >= body.size() || body[open] != '"') continue;
    std::size_t close = body.find('"', open + 1);
    if (close == std::string_view::npos) break;  // nor for any later key
    std::string_view value = body.substr(open + 1, close - open - 1);
    if (accept(value)) return value;
  }
  return std::nullopt;
}

// The numbered account folders in userdata, sorted. A listing that fails part-way keeps what it found.
std::vector<std::string> NumberedFolders(const std::string& userdata) {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(PathFromUtf8(userdata), ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string name = hub::PathToUtf8(it->path().filename());
    if (!AllDigits(name) || name == "0") continue;
    std::error_code kind_error;
    if (!it->is_directory(kind_error) || kind_error) continue;
    names.push_back(std::move(name));
    if (names.size() >= kMaxSteamAccounts) break;
  }
  // The order Windows lists a folder in, whatever order this file system keeps.
  std::sort(names.begin(), names.end());
  return names;
}

bool IsFolder(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(PathFromUtf8(path), ec) && !ec;
}

}  // namespace

std::vector<std::string> SteamFolderCandidates() {
  std::vector<std::string> candidates;
  for (const std::string& folder : plat::SteamInstallFolders()) {
    if (folder.empty()) continue;
    std::string normal = hub::PathToUtf8(PathFromUtf8(folder).lexically_normal());
    while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    candidates.push_back(std::move(normal));
  }
  return candidates;
}

std::string ChooseSteamAccount(std::string_view loginusers, const std::vector<std::string>& folders) {
  std::string chosen;
  bool chosen_recent = false;
  std::uint64_t chosen_stamp = 0;
  for (const AccountBlock& block : FindAccountBlocks(loginusers)) {
    std::uint64_t steam_id = SaturatingNumber(block.steam_id);  // 17 digits always fit
    // An id below the first individual account's is no account of a person, and has no folder.
    if (steam_id < kFirstSteamId) continue;
    std::string account = std::to_string(steam_id - kFirstSteamId);
    if (std::find(folders.begin(), folders.end(), account) == folders.end()) continue;
    bool recent = FindQuotedPair(block.body, "MostRecent", [](std::string_view v) { return v == "1"; }).has_value();
    std::optional<std::string_view> stamp_text = FindQuotedPair(block.body, "Timestamp", AllDigits);
    std::uint64_t stamp = stamp_text ? SaturatingNumber(*stamp_text) : 0;
    bool better = chosen.empty() || (recent && !chosen_recent) || (recent == chosen_recent && stamp > chosen_stamp);
    if (better) {
      chosen = std::move(account);
      chosen_recent = recent;
      chosen_stamp = stamp;
    }
  }
  return chosen;
}

std::optional<SteamLocation> FindSteam() {
  try {
    for (const std::string& folder : SteamFolderCandidates()) {
      const std::string userdata = plat::JoinPath(folder, "userdata");
      if (!IsFolder(userdata)) continue;
      std::vector<std::string> folders = NumberedFolders(userdata);
      std::string loginusers;
      if (!ReadFileBytes(plat::JoinPath(folder, "config/loginusers.vdf"), loginusers)) loginusers.clear();
      std::string chosen = ChooseSteamAccount(loginusers, folders);
      SteamLocation location{folder, chosen.empty() ? std::move(folders) : std::vector<std::string>{chosen}};
      if (location.accounts.empty()) return std::nullopt;
      return location;
    }
  } catch (...) {
    // Out of memory while listing: as if Steam were not there.
  }
  return std::nullopt;
}

}  // namespace qst
