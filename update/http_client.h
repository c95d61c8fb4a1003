#pragma once
// The one network client: a synchronous GET of an http or https address, the whole answer kept in memory.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace qst {

class Task;

// Largest answer HttpGet keeps unless its caller names another bound.
inline constexpr std::uint64_t kDefaultMaxBodyBytes = 64ull << 20;

// Prepares the network library for the whole process. The run loop calls it at start, before any other
// thread exists; later calls do nothing.
void InitHttp();

// What HttpGet tells of an answer it refused for being longer than its bound.
struct OversizeAnswer {
  bool refused = false;
  std::int64_t length = -1;  // the whole answer's length when known (the length the server announced), else -1
};

// GETs `url` into `body` (cleared first). Returns "" when the server answered 200 and the whole answer
// arrived, else the sentence for the user; `body` then holds whatever had arrived. With a `task`, its
// cancel flag is obeyed and its `done` and `total` counters follow the transfer (`total` -1 when the
// server gives no length). An answer longer than `max_body` bytes is refused as interrupted, and
// `oversize` (when given) says so.
std::string HttpGet(const std::string& url, std::string& body, Task* task = nullptr,
                    std::uint64_t max_body = kDefaultMaxBodyBytes, OversizeAnswer* oversize = nullptr);

// How long HttpGet waits for a connection (name look-up and TLS handshake included), and for how long a
// connected transfer may stay under one byte per second before it is given up. Tests shorten both; the
// defaults are 60 s and 30 s.
struct HttpTimeouts {
  std::chrono::milliseconds connect{60000};
  std::chrono::milliseconds stall{30000};
};
void SetHttpTimeoutsForTesting(HttpTimeouts timeouts);
HttpTimeouts CurrentHttpTimeouts();

// The clock the stall rule reads, read on every progress report of a transfer; empty restores the steady
// clock. Lets a test move time on without waiting. Not for use outside tests.
void SetHttpClockForTesting(std::function<std::chrono::steady_clock::time_point()> clock);

}  // namespace qst
