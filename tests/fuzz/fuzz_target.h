#pragma once
// What a fuzz target of this folder is made of. Each <reader>_fuzz.cpp defines the two functions below: the inputs
// it starts from, made by the same builders the tests use, and the check of one input, which asserts what the
// reader promises with QST_FUZZ_CHECK. A property that does not hold aborts: libFuzzer keeps the input as a
// finding, and the replay build fails its test.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qst::fuzz {

// The target's starting inputs; `<target> --write-seeds <folder>` writes them at build time.
std::vector<std::string> Seeds();

// Runs the reader on one input and checks its properties. Must not keep state that changes the next input's result.
void CheckInput(std::string_view input);

// Prints the property that does not hold and aborts.
[[noreturn]] void Fail(const char* condition, const char* file, int line);

// A folder of this process's own, made on first use and removed at a normal exit (after a finding it stays in
// the temporary folder, which the fuzz run removes).
const std::string& ScratchDir();

// The input read as `count` - 1 fields, each ended by a NUL byte, and the rest after them, so that one input
// carries a key, a value (either may hold line breaks) and a file, say. Missing fields are empty.
std::vector<std::string_view> SplitFields(std::string_view input, std::size_t count);

// The fields joined back into one input: the form Seeds() writes for a target that reads SplitFields.
std::string JoinFields(const std::vector<std::string>& fields);

}  // namespace qst::fuzz

#define QST_FUZZ_CHECK(condition)                                         \
  do {                                                                    \
    if (!(condition)) ::qst::fuzz::Fail(#condition, __FILE__, __LINE__);  \
  } while (false)
