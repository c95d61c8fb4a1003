// Steam's text key-value files on any text, read as localconfig.vdf and as loginusers.vdf:
// - tokens lie inside the text in order, a string's text is the bytes between its quotes, braces are single bytes
//   whose matches nest, and everything between tokens is blanks and comments;
// - the controller edit either changes nothing (and gives no text) or gives a text that tokenizes, that a second
//   edit leaves as it is, and that keeps every byte of the file in order: one run inserted, with the pair and the
//   file's own line ends, or one value replaced by "0";
// - the account chosen from the sign-in list is none or one of the folders given, named in the text by its Steam id.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "integration/steam_controller_config.h"
#include "integration/steam_folders.h"
#include "integration/text_vdf.h"
#include "support/steam_files.h"

namespace qst::fuzz {
namespace {

constexpr std::uint32_t kAppId = 3141592653u;
constexpr std::string_view kEntryLine = "\"UseSteamControllerConfig\"\t\t\"0\"";
const std::vector<std::string> kFolders = {"1", "22", "333", "4294967295", "1234567"};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Blanks and // comments only.
bool IsFiller(std::string_view gap) {
  for (std::size_t i = 0; i < gap.size();) {
    if (IsBlank(gap[i])) {
      ++i;
    } else if (gap.substr(i, 2) == "//") {
      const std::size_t end = gap.find('\n', i);
      i = end == std::string_view::npos ? gap.size() : end + 1;
    } else {
      return false;
    }
  }
  return true;
}

void CheckTokens(std::string_view text, const std::vector<TextVdfToken>& tokens) {
  QST_FUZZ_CHECK(tokens.size() <= kMaxTextVdfTokens);
  std::vector<std::uint64_t> open;
  std::uint64_t after = 0;  // where the token before ended
  for (std::uint64_t i = 0; i < tokens.size(); ++i) {
    const TextVdfToken& token = tokens[i];
    QST_FUZZ_CHECK(after <= token.start && token.start < token.end && token.end <= text.size());
    QST_FUZZ_CHECK(IsFiller(text.substr(after, token.start - after)));
    after = token.end;
    const std::string_view bytes = text.substr(token.start, token.end - token.start);
    if (token.kind == kVdfTokenString) {
      QST_FUZZ_CHECK(bytes.size() >= 2 && bytes.front() == '"' && bytes.back() == '"');
      QST_FUZZ_CHECK(token.text == bytes.substr(1, bytes.size() - 2));
      QST_FUZZ_CHECK(token.match == 0);
    } else if (token.kind == kVdfTokenOpen) {
      QST_FUZZ_CHECK(bytes == "{" && token.text.empty());
      open.push_back(i);
      QST_FUZZ_CHECK(open.size() <= kMaxTextVdfDepth);
    } else {
      QST_FUZZ_CHECK(token.kind == kVdfTokenClose && bytes == "}" && token.match == 0);
      QST_FUZZ_CHECK(!open.empty() && tokens[open.back()].match == i);
      open.pop_back();
    }
  }
  QST_FUZZ_CHECK(open.empty());
  QST_FUZZ_CHECK(IsFiller(text.substr(after)));
}

void CheckLineEnds(std::string_view text, std::string_view run) {
  const bool crlf = text.find("\r\n") != std::string_view::npos;
  for (std::size_t i = 0; i < run.size(); ++i) {
    if (run[i] == '\n') QST_FUZZ_CHECK(crlf == (i > 0 && run[i - 1] == '\r'));
    if (run[i] == '\r') QST_FUZZ_CHECK(crlf && i + 1 < run.size() && run[i + 1] == '\n');
  }
}

// The edited text is the file with one run inserted, or with one of its string tokens replaced by "0".
void CheckEdit(std::string_view text, const std::vector<TextVdfToken>& tokens, std::string_view out) {
  std::size_t same = 0;  // bytes the two texts begin with alike
  while (same < text.size() && same < out.size() && text[same] == out[same]) ++same;
  if (out.size() > text.size() && out.substr(same + out.size() - text.size()) == text.substr(same)) {
    // A value "" replaced by "0" looks like an insertion too, but not one of the pair.
    const std::string_view run = out.substr(same, out.size() - text.size());
    if (run.find(kEntryLine) != std::string_view::npos) {
      CheckLineEnds(text, run);
      return;
    }
  }
  // The replaced token is the one the first difference lies in.
  auto after = std::upper_bound(tokens.begin(), tokens.end(), same,
                                [](std::uint64_t at, const TextVdfToken& token) { return at < token.start; });
  QST_FUZZ_CHECK(after != tokens.begin());
  const TextVdfToken& value = *(after - 1);
  QST_FUZZ_CHECK(value.kind == kVdfTokenString && value.text != "0");
  const std::size_t start = static_cast<std::size_t>(value.start);
  const std::size_t end = static_cast<std::size_t>(value.end);
  QST_FUZZ_CHECK(out.size() == start + 3 + (text.size() - end));
  QST_FUZZ_CHECK(out.substr(0, start) == text.substr(0, start) && out.substr(start, 3) == "\"0\"" &&
                 out.substr(start + 3) == text.substr(end));
}

}  // namespace

std::vector<std::string> Seeds() {
  const std::string app = "\t\t\"" + std::to_string(kAppId) + "\"\n\t\t{\n";
  std::vector<std::string> seeds;
  for (bool crlf : {false, true}) {
    seeds.push_back(test::LocalConfigVdf("", crlf));
    seeds.push_back(test::LocalConfigVdf("\t\t\"7\"\n\t\t{\n\t\t\t\"LastPlayed\"\t\t\"1\"\n\t\t}\n", crlf));
    seeds.push_back(test::LocalConfigVdf(app + "\t\t\t\"UseSteamControllerConfig\"\t\t\"1\"\n\t\t}\n", crlf));
  }
  seeds.push_back(test::LocalConfigVdf(app + "\t\t\t\"usesteamcontrollerconfig\"\t\t\"0\"\n\t\t}\n", false));
  seeds.push_back(test::LocalConfigVdf(app + "\t\t\t\"sub\" { \"UseSteamControllerConfig\" \"2\" }\n\t\t}\n", false));
  seeds.push_back("// a comment\n\"UserLocalConfigStore\" { \"apps\" { \"" + std::to_string(kAppId) + "\" { } } }");
  seeds.push_back(test::LoginUsersVdf({{test::SteamIdOf(22), false, "1700000000"},
                                       {test::SteamIdOf(333), true, "1600000000"},
                                       {test::SteamIdOf(5), true, "1800000000"}}));
  seeds.push_back(test::LoginUsersVdf({{test::SteamIdOf(4294967295u), false, "99999999999999999999999"},
                                       {test::SteamIdOf(1), false, ""}}));
  return seeds;
}

void CheckInput(std::string_view text) {
  std::vector<TextVdfToken> tokens;
  const bool tokenized = TokenizeTextVdf(text, tokens);
  if (tokenized) CheckTokens(text, tokens);

  std::string out = "left over";
  bool changed = true;
  const bool edited = DisableControllerConfigInText(text, kAppId, out, changed);
  if (edited) QST_FUZZ_CHECK(tokenized);
  if (!edited || !changed) {
    QST_FUZZ_CHECK(out.empty() && !changed);
  } else {
    std::vector<TextVdfToken> again;
    QST_FUZZ_CHECK(TokenizeTextVdf(out, again));
    CheckTokens(out, again);
    std::string twice = "left over";
    QST_FUZZ_CHECK(DisableControllerConfigInText(out, kAppId, twice, changed) && !changed && twice.empty());
    CheckEdit(text, tokens, out);
  }

  const std::string account = ChooseSteamAccount(text, kFolders);
  if (!account.empty()) {
    QST_FUZZ_CHECK(std::find(kFolders.begin(), kFolders.end(), account) != kFolders.end());
    QST_FUZZ_CHECK(text.find("\"" + test::SteamIdOf(static_cast<std::uint32_t>(std::stoul(account))) + "\"") !=
                   std::string_view::npos);
  }
  std::vector<std::string> reversed(kFolders.rbegin(), kFolders.rend());
  QST_FUZZ_CHECK(ChooseSteamAccount(text, reversed) == account);
  QST_FUZZ_CHECK(ChooseSteamAccount(text, {}).empty());
}

}  // namespace qst::fuzz
