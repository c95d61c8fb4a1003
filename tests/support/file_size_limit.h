#pragma once
// A destination that fills up, staged without mounting anything: the body runs in a child process whose files
// cannot grow past a limit (RLIMIT_FSIZE), so every write beyond it fails as it would on a full disk.
#include <cstdint>
#include <functional>
#include <string>

namespace qst::test {

// Runs `body` in a forked child in which no file can grow past `limit` bytes, and returns the text it returned;
// "child process failed" when the child did not end normally.
std::string RunWithFileSizeLimit(std::uint64_t limit, const std::function<std::string()>& body);

}  // namespace qst::test
