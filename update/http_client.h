#pragma once
// The one network client: a synchronous GET of an http or https address, the whole answer kept in memory or
// handed on piece by piece as it arrives.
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

// Where an answer goes that is not kept in memory whole (a release archive, written to its file as it
// arrives): the pieces of the body of the final 200 answer, in order, each once.
class BodySink {
 public:
  virtual ~BodySink() = default;
  // Once, before the first piece: the length the server announced, -1 when none. The length is at most the
  // bound the transfer was given.
  virtual void Begin(std::int64_t length) {}
  // One more piece. False when it cannot be kept, which ends the transfer as interrupted.
  virtual bool Take(const char* data, std::size_t size) = 0;
};

// The body kept in memory whole, as HttpGet into a string keeps it.
class StringBodySink : public BodySink {
 public:
  explicit StringBodySink(std::string& body) : body_(body) {}
  void Begin(std::int64_t length) override;
  bool Take(const char* data, std::size_t size) override;

 private:
  std::string& body_;
};

// The same GET with the body handed to `sink` instead of a string; every rule and sentence above holds, the
// task's `done` counter counting the bytes handed on. A sink that refuses a piece ends the call with "The
// download was interrupted."; the sink knows why.
std::string HttpGet(const std::string& url, BodySink& sink, Task* task = nullptr,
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
