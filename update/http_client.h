#pragma once
// The one network client: a synchronous GET of an http or https address, the whole answer kept in memory.
#include <chrono>
#include <cstdint>
#include <string>

namespace qst {

class Task;

// Largest answer HttpGet keeps unless its caller names another bound.
inline constexpr std::uint64_t kDefaultMaxBodyBytes = 64ull << 20;

// Prepares the network library for the whole process. The run loop calls it at start, before any other
// thread exists; later calls do nothing.
void InitHttp();

// GETs `url` into `body` (cleared first). Returns "" when the server answered 200 and the whole answer
// arrived, else the sentence for the user; `body` then holds whatever had arrived. With a `task`, its
// cancel flag is obeyed and its `done` and `total` counters follow the transfer (`total` -1 when the
// server gives no length). An answer longer than `max_body` bytes is refused.
std::string HttpGet(const std::string& url, std::string& body, Task* task = nullptr,
                    std::uint64_t max_body = kDefaultMaxBodyBytes);

// How long HttpGet waits for a connection, and for how long a transfer may stay under one byte per second
// before it is given up. Tests shorten both; the defaults are 60 s and 30 s.
struct HttpTimeouts {
  std::chrono::milliseconds connect{60000};
  std::chrono::milliseconds stall{30000};
};
void SetHttpTimeoutsForTesting(HttpTimeouts timeouts);
HttpTimeouts CurrentHttpTimeouts();

}  // namespace qst
