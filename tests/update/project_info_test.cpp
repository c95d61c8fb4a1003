// Reading the repository-information answer as the projects page shows it: the plain-text field search with its
// escapes, the test that keeps refusals out of the cache, the push date and the star count.
#include <gtest/gtest.h>

#include <string>

#include "update/project_info.h"

namespace qst::hub {
namespace {

// The key is found by searching the text, not by parsing the JSON. Numbers come back as text, and
// null, a missing key and an empty string all give "".
TEST(JsonFieldTextTest, ReadsStringsNumbersAndNothing) {
  struct Case {
    const char* what;
    std::string body;
    const char* key;
    std::string expected;
  };
  const Case cases[] = {
      {"plain string", R"({"full_name":"a/b","description":"A port."})", "description", "A port."},
      {"escaped quote", R"({"description":"Say \"hi\" now"})", "description", "Say \"hi\" now"},
      {"newline and tab as spaces", R"({"description":"one\ntwo\tthree"})", "description", "one two three"},
      {"unicode escape as UTF-8", R"({"description":"caf\u00e9 \u20ac"})", "description", "caf\xC3\xA9 \xE2\x82\xAC"},
      {"unicode value stops at a non-hex digit, four consumed", R"({"d":"\u41zzX"})", "d", "AX"},
      {"too short for a unicode escape", R"({"d":"\u41)", "d", "u41"},
      {"other escapes stand for themselves", R"({"d":"a\/b\\c\rd"})", "d", "a/b\\crd"},
      {"unterminated string runs to the end", R"({"d":"open)", "d", "open"},
      {"space after the colon", "{\"d\" : \t\r\n \"x\"}", "d", "x"},
      {"number up to the comma", R"({"stargazers_count":42,"x":1})", "stargazers_count", "42"},
      {"number up to the brace", R"({"stargazers_count":7})", "stargazers_count", "7"},
      {"pretty-printed line end", "{\n  \"stargazers_count\": 7\r\n}", "stargazers_count", "7"},
      {"null", R"({"description":null,"x":1})", "description", ""},
      {"pretty-printed null", "{\n  \"description\": null\r\n}", "description", ""},
      {"empty string", R"({"description":""})", "description", ""},
      {"missing key", R"({"full_name":"a/b"})", "description", ""},
      {"key without a colon", R"(["description"])", "description", ""},
      {"colon at the end", R"({"description":)", "description", ""},
      {"the first occurrence counts", R"({"d":"first","d":"second"})", "d", "first"},
      {"key only in quotes", R"({"xdescription":"no","description":"yes"})", "description", "yes"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JsonFieldText(c.body, c.key), c.expected) << c.what;
  }
}

// A refusal is valid JSON too, so the body has to be told apart by its content before it is
// cached.
TEST(RepositoryAnswerTest, OnlyAnAnswerWithFullNameInQuotesIsKept) {
  struct Case {
    std::string body;
    bool kept;
  };
  // The first body is not even a JSON object, yet it is kept: the quoted name alone decides. Nine
  // letters and two quotes make the 11 bytes.
  const Case cases[] = {
      {R"("full_name")", true},               // 11 bytes, the least there can be
      {R"({"full_name":"Quarrystone/x"})", true},
      {R"("full_name)", false},               // 10 bytes
      {R"({full_name:"x"})", false},          // not in quotes
      {R"({"message":"Not Found"})", false},  // the service's refusal
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsRepositoryAnswer(c.body), c.kept) << c.body;
}

TEST(PushDateTextTest, DayMonthAndYear) {
  struct Case {
    const char* pushed_at;
    const char* expected;
  };
  // The time of day is ignored and a leading zero dropped, so "07" shows as 7. A month outside 1
  // to 12, a missing day or a separator other than "-" gives an empty text instead of a partial
  // date.
  const Case cases[] = {
      {"2025-03-07T10:00:00Z", "7 Mar 2025"},
      {"2024-12-31T23:59:59Z", "31 Dec 2024"},
      {"2024-01-01", "1 Jan 2024"},
      {"2025-13-07T10:00:00Z", ""},
      {"2025-00-07", ""},
      {"2025-03", ""},
      {"2025/03/07", ""},
      {"yesterday", ""},
      {"", ""},
      {"99999999999999999999-03-07", "7 Mar 2147483647"},  // kept inside an int, never overflowing
  };
  for (const Case& c : cases) EXPECT_EQ(PushDateText(c.pushed_at), c.expected) << c.pushed_at;
}

TEST(ProjectInfoFromAnswerTest, TheRowsTexts) {
  // The two raw literals join into one answer, and the comma ending the first belongs to the JSON.
  const ProjectInfo full = ProjectInfoFromAnswer(
      R"({"full_name":"Quarrystone/gorlath-recompiled","description":"A port.",)"
      R"("pushed_at":"2025-03-07T10:00:00Z","stargazers_count":1234})");
  EXPECT_EQ(full.description, "A port.");
  EXPECT_EQ(full.updated, "7 Mar 2025");
  EXPECT_EQ(full.stars, 1234);
  EXPECT_FALSE(full.failed);

  struct Case {
    const char* answer;
    int stars;
  };
  // -1 stands for an unknown count, which keeps a project with 0 stars distinct from one whose
  // count is null or absent.
  const Case stars[] = {{R"({"full_name":"a","stargazers_count":null})", -1},
                        {R"({"full_name":"a","stargazers_count":0})", 0},
                        {R"({"full_name":"a"})", -1}};
  for (const Case& c : stars) EXPECT_EQ(ProjectInfoFromAnswer(c.answer).stars, c.stars) << c.answer;

  // An empty answer sets failed and leaves the other fields at their "nothing known" values, so no
  // text or count appears that was never received.
  const ProjectInfo none = ProjectInfoFromAnswer("");
  EXPECT_TRUE(none.failed);
  EXPECT_EQ(none.stars, -1);
  EXPECT_TRUE(none.description.empty());
  EXPECT_TRUE(none.updated.empty());
}

}  // namespace
}  // namespace qst::hub
