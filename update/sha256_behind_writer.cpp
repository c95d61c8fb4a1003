#include "update/sha256_behind_writer.h"

#include <algorithm>
#include <system_error>

#include "platform/regular_file.h"

namespace qst {
namespace {

// A read of this size moves a page-cache copy at full speed and keeps the hash close behind the writer.
constexpr std::size_t kReadBytes = 1u << 20;

}  // namespace

Sha256BehindWriter::Sha256BehindWriter(const std::string& path)
    : file_(plat::OpenRegularFileForReading(path)), buffer_(kReadBytes), failed_(file_ == nullptr) {
  if (failed_) return;
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    // No thread: Written hashes on the writer's thread.
  }
}

Sha256BehindWriter::~Sha256BehindWriter() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
  if (file_) std::fclose(file_);
}

void Sha256BehindWriter::Written(std::uint64_t bytes) {
  if (!thread_.joinable()) {
    HashUpTo(bytes);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    written_ = std::max(written_, bytes);
  }
  wake_.notify_one();
}

std::string Sha256BehindWriter::Finish(std::uint64_t bytes) {
  Written(bytes);
  if (thread_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      finishing_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  if (failed_ || hashed_ != bytes) return "";
  return sha_.Finish();
}

void Sha256BehindWriter::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || finishing_ || (written_ > hashed_ && !failed_); });
    if (stop_) return;
    const std::uint64_t target = written_;
    lock.unlock();
    HashUpTo(target);
    lock.lock();
    // Done once told to finish and everything written is hashed, or nothing more can be.
    if (finishing_ && (failed_ || hashed_ >= written_)) return;
  }
}

void Sha256BehindWriter::HashUpTo(std::uint64_t target) {
  while (!failed_ && hashed_ < target) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size(), target - hashed_));
    const std::size_t got = std::fread(buffer_.data(), 1, want, file_);
    sha_.Update(buffer_.data(), got);
    hashed_ += got;
    // The writer said these bytes are there: a short read means the file is not what was written.
    if (got < want) failed_ = true;
  }
}

}  // namespace qst
