#pragma once
// One project of the catalogue as the projects page shows it, and how the repository-information answer of the
// code-hosting service becomes its texts. The answer is searched as plain text, not parsed: only three fields are
// read, and a cached answer is used as it was stored.
#include <string>
#include <string_view>

#include "core/textures.h"

namespace qst::hub {

// A new ProjectInfo (empty texts, no star count, not failed, no pictures) is a row still loading.
struct ProjectInfo {
  std::string description;  // the repository's description; empty when none
  std::string updated;      // the last push as "7 Mar 2025"; empty when the answer has none
  int stars = -1;           // the star count; -1 when the answer has none
  bool failed = false;      // no repository information could be had (no cache and no answer)
  Texture card;             // zero until uploaded
  Texture hero;             // zero until uploaded
};

// The text of the first `"key"` of the body: a string value with its escapes read (\n and \t as a space, \uXXXX as
// UTF-8, any other escaped character as itself), or the raw text up to the next ',', '}' or line end. A missing
// key, a null value and an empty string all read as "".
std::string JsonFieldText(std::string_view body, std::string_view key);

// True for an answer worth keeping: at least 11 bytes that hold "full_name" in its double quotes. Anything else is
// a refusal or a damaged cache file.
bool IsRepositoryAnswer(std::string_view body);

// "7 Mar 2025" for a push time of 2025-03-07T10:00:00Z; "" unless it starts with three numbers joined by '-',
// the second a month of 1 to 12.
std::string PushDateText(std::string_view pushed_at);

// The texts of a row from its answer: description, date and stars; `failed` for an empty answer.
ProjectInfo ProjectInfoFromAnswer(std::string_view answer);

}  // namespace qst::hub
