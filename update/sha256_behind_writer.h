#pragma once
// The SHA-256 of a file while it is being written: a thread of its own reads the file back just behind the writer
// (from the system's cache, where the bytes still are) and hashes it, so that checking a download costs the
// transfer no time. What is hashed is what the file holds, the bytes a later reader will find.
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "platform/page_buffer.h"
#include "update/sha256.h"

namespace qst {

class Sha256BehindWriter {
 public:
  // Opens `path` for reading and starts the thread. Where no thread can be started, the hash is taken on the
  // writer's own thread at each Written instead.
  explicit Sha256BehindWriter(const std::string& path);
  // Stops the thread and joins it; a hash not finished is dropped.
  ~Sha256BehindWriter();
  Sha256BehindWriter(const Sha256BehindWriter&) = delete;
  Sha256BehindWriter& operator=(const Sha256BehindWriter&) = delete;

  // The file now holds its first `bytes` bytes, written through to the system (not waiting in a stream's buffer).
  void Written(std::uint64_t bytes);
  // Waits for the hash of the first `bytes` bytes and returns it as hex; "" when the file could not be opened or
  // read that far.
  std::string Finish(std::uint64_t bytes);

 private:
  void Run();
  // Hashes on to `target`, reading the file in page-aligned pieces; called by one thread at a time.
  void HashUpTo(std::uint64_t target);

  std::FILE* file_ = nullptr;
  plat::PageBuffer buffer_;
  Sha256 sha_;
  std::uint64_t hashed_ = 0;  // touched by the hashing thread only (or by the writer when there is none)
  bool failed_ = false;       // likewise

  std::mutex mutex_;
  std::condition_variable wake_;
  std::uint64_t written_ = 0;
  bool finishing_ = false;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace qst
