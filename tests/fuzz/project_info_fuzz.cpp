// The repository-information answer of the code-hosting service, searched as plain text. On any bytes: a key the
// body does not hold in quotes reads as nothing, a value that is no string reads without blanks around it and
// without the ',', '}' or line end that ends it, and a push date reads as nothing or as "<day> <month> <year>".
// On an answer written by a JSON writer (the input is a description, a star count, a push time and the rest of
// the answer, split by NUL bytes): the description reads back as written, the star count as its number stopped at
// the int range, a push time "YYYY-MM-DDT..." as its date, and the answer is one worth keeping.
#include <climits>

#include "fuzz/fuzz_target.h"
#include "support/release_list.h"
#include "update/project_info.h"

namespace qst::fuzz {
namespace {

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// An optional '-' and digits.
bool IsInteger(std::string_view text) {
  if (!text.empty() && text[0] == '-') text.remove_prefix(1);
  if (text.empty()) return false;
  for (char c : text) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

void CheckDateShape(const std::string& date) {
  if (date.empty()) return;
  const std::size_t first = date.find(' ');
  const std::size_t second = date.find(' ', first + 1);
  QST_FUZZ_CHECK(first != std::string::npos && second == first + 4);
  QST_FUZZ_CHECK(IsInteger(std::string_view(date).substr(0, first)) &&
                 IsInteger(std::string_view(date).substr(second + 1)));
  bool month = false;
  for (const char* name : kMonths) month = month || date.compare(first + 1, 3, name) == 0;
  QST_FUZZ_CHECK(month);
}

void CheckAnyBody(std::string_view body) {
  for (const char* key : {"description", "pushed_at", "stargazers_count", "full_name"}) {
    const std::string text = hub::JsonFieldText(body, key);
    if (body.find("\"" + std::string(key) + "\"") == std::string_view::npos) QST_FUZZ_CHECK(text.empty());
  }
  // A value that is no string: whatever follows the first colon after the key, up to where it ends.
  const std::size_t key = body.find("\"stargazers_count\"");
  const std::size_t colon = key == std::string_view::npos ? key : body.find(':', key + 18);
  std::size_t start = colon == std::string_view::npos ? body.size() : colon + 1;
  while (start < body.size() && IsBlank(body[start])) ++start;
  if (start < body.size() && body[start] != '"') {
    const std::string raw = hub::JsonFieldText(body, "stargazers_count");
    QST_FUZZ_CHECK(raw != "null" && raw.find_first_of(",}\n") == std::string::npos);
    QST_FUZZ_CHECK(raw.empty() || (!IsBlank(raw.front()) && !IsBlank(raw.back())));
    QST_FUZZ_CHECK(body.substr(start, raw.size()) == raw);
  }
  CheckDateShape(hub::PushDateText(body));
}

// The star count a JSON writer's digits stand for.
int Stars(std::string_view digits) {
  while (digits.size() > 1 && digits[0] == '0') digits.remove_prefix(1);
  if (digits.size() > 10) return INT_MAX;
  const long long value = std::stoll(std::string(digits));
  return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

}  // namespace

std::vector<std::string> Seeds() {
  return {
      JoinFields({"A port of a racing game.\nNow with \"quotes\", tabs\t and caf\xC3\xA9.", "1234",
                  "2025-03-07T10:00:00Z", ", \"topics\": [\"games\"], \"description\": \"second\"}"}),
      JoinFields({"", "99999999999", "2024-13-01T00:00:00Z", "\n}\n"}),
      JoinFields({"\\u00e9 is not an escape here", "0", "not a date", "}"}),
      "{\n  \"full_name\": \"a/b\",\n  \"description\": null,\r\n  \"stargazers_count\": 7\r\n,\"pushed_at\":\"1-2-3\"}",
      "{\"message\":\"Not Found\",\"documentation_url\":\"https://example.invalid/docs\"}",
  };
}

void CheckInput(std::string_view input) {
  CheckAnyBody(input);
  const std::vector<std::string_view> fields = SplitFields(input, 4);
  CheckAnyBody(fields[3]);
  QST_FUZZ_CHECK(hub::IsRepositoryAnswer(fields[3]) == (fields[3].find("\"full_name\"") != std::string_view::npos));

  // An answer as the service writes it, the three fields first.
  const std::string description(fields[0]);
  std::string digits(fields[1].substr(0, 40));
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) digits = "0";
  const std::string pushed(fields[2]);
  const std::string answer = "{\"full_name\": \"a/b\", \"stargazers_count\": " + digits +
                             ", \"pushed_at\": " + test::JsonQuote(pushed) +
                             ", \"description\": " + test::JsonQuote(description) + std::string(fields[3]);
  QST_FUZZ_CHECK(hub::IsRepositoryAnswer(answer));
  const hub::ProjectInfo info = hub::ProjectInfoFromAnswer(answer);
  QST_FUZZ_CHECK(!info.failed);
  QST_FUZZ_CHECK(info.description == description);
  QST_FUZZ_CHECK(info.stars == Stars(digits));
  CheckDateShape(info.updated);
  const bool iso = pushed.size() >= 11 && pushed[4] == '-' && pushed[7] == '-' && pushed[10] == 'T' &&
                   IsDigit(pushed[0]) && IsDigit(pushed[1]) && IsDigit(pushed[2]) && IsDigit(pushed[3]) &&
                   IsDigit(pushed[5]) && IsDigit(pushed[6]) && IsDigit(pushed[8]) && IsDigit(pushed[9]);
  if (iso) {
    const int month = (pushed[5] - '0') * 10 + (pushed[6] - '0');
    const int day = (pushed[8] - '0') * 10 + (pushed[9] - '0');
    const std::string expected = month < 1 || month > 12 ? "" : std::to_string(day) + " " + kMonths[month - 1] + " " +
                                                                    std::to_string(std::stoi(pushed.substr(0, 4)));
    QST_FUZZ_CHECK(info.updated == expected);
  }
}

}  // namespace qst::fuzz
