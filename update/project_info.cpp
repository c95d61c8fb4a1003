#include "update/project_info.h"

#include <climits>
#include <cstdint>

#include "core/decimal_number.h"
#include "core/file_helpers.h"

namespace qst::hub {
namespace {

constexpr std::string_view kAnswerMark = "\"full_name\"";
constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::size_t kHexDigits = 4;

bool IsJsonSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int ClampToInt(std::int64_t value) {
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// The string that starts after its opening quote at `i`, up to the next unescaped quote or the body's end.
std::string ReadStringValue(std::string_view body, std::size_t i) {
  std::string out;
  while (i < body.size() && body[i] != '"') {
    if (body[i] != '\\') {
      out += body[i++];
      continue;
    }
    if (++i >= body.size()) break;
    const char escaped = body[i];
    if (escaped == 'n' || escaped == 't') {
      out += ' ';
      ++i;
    } else if (escaped == 'u' && body.size() - i - 1 >= kHexDigits) {
      // The four characters are consumed even when the value stops at an earlier one that is no hex digit.
      char32_t code = 0;
      for (std::size_t k = 1; k <= kHexDigits; ++k) {
        const int digit = HexValue(body[i + k]);
        if (digit < 0) break;
        code = code * 16 + static_cast<char32_t>(digit);
      }
      AppendUtf8(out, code);
      i += 1 + kHexDigits;
    } else {
      out += escaped;
      ++i;
    }
  }
  return out;
}

// One number of a date at `i`, moved past; false when there are no digits.
bool ReadDatePart(std::string_view text, std::size_t& i, std::int64_t& value) {
  std::size_t end = 0;
  value = ReadDecimalNumber(text.substr(i), &end);
  if (end == 0) return false;
  i += end;
  return true;
}

}  // namespace

std::string JsonFieldText(std::string_view body, std::string_view key) {
  const std::string quoted = "\"" + std::string(key) + "\"";
  const std::size_t at = body.find(quoted);
  if (at == std::string_view::npos) return "";
  const std::size_t colon = body.find(':', at + quoted.size());
  if (colon == std::string_view::npos) return "";
  std::size_t i = colon + 1;
  while (i < body.size() && IsJsonSpace(body[i])) ++i;
  if (i >= body.size()) return "";
  if (body[i] == '"') return ReadStringValue(body, i + 1);

  std::size_t end = body.find_first_of(",}\n", i);
  if (end == std::string_view::npos) end = body.size();
  // A pretty-printed answer ends its lines in CR LF; what trails the value is not part of it.
  while (end > i && IsJsonSpace(body[end - 1])) --end;
  const std::string_view raw = body.substr(i, end - i);
  return raw == "null" ? std::string() : std::string(raw);
}

bool IsRepositoryAnswer(std::string_view body) {
  return body.size() >= kAnswerMark.size() && body.find(kAnswerMark) != std::string_view::npos;
}

std::string PushDateText(std::string_view pushed_at) {
  std::size_t i = 0;
  std::int64_t year = 0, month = 0, day = 0;
  if (!ReadDatePart(pushed_at, i, year) || i >= pushed_at.size() || pushed_at[i++] != '-') return "";
  if (!ReadDatePart(pushed_at, i, month) || i >= pushed_at.size() || pushed_at[i++] != '-') return "";
  if (!ReadDatePart(pushed_at, i, day)) return "";
  if (month < 1 || month > 12) return "";
  return std::to_string(ClampToInt(day)) + " " + kMonths[month - 1] + " " + std::to_string(ClampToInt(year));
}

ProjectInfo ProjectInfoFromAnswer(std::string_view answer) {
  ProjectInfo info;
  if (answer.empty()) {
    info.failed = true;
    return info;
  }
  info.description = JsonFieldText(answer, "description");
  info.updated = PushDateText(JsonFieldText(answer, "pushed_at"));
  const std::string stars = JsonFieldText(answer, "stargazers_count");
  info.stars = stars.empty() ? -1 : ClampToInt(ReadDecimalNumber(stars));
  return info;
}

}  // namespace qst::hub
