#include "core/task.h"

#include <exception>
#include <utility>

namespace qst {
namespace {

std::thread MakeRealThread(std::function<void()> body) { return std::thread(std::move(body)); }

std::atomic<TaskThreadMaker> g_thread_maker{&MakeRealThread};

}  // namespace

void SetTaskThreadMaker(TaskThreadMaker maker) { g_thread_maker.store(maker ? maker : &MakeRealThread); }

Task::~Task() {
  cancel.store(true);
  if (thread_.joinable()) thread_.join();
}

bool Task::Start(std::string status, Job job) {
  if (state.load() == kRunning) return false;
  // A finished job nobody collected: its result is dropped with its thread.
  if (thread_.joinable()) thread_.join();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    status_ = std::move(status);
    result_.clear();
  }
  cancel.store(false);
  done.store(0);
  total.store(0);
  state.store(kRunning);
  try {
    thread_ = g_thread_maker.load()([this, job = std::move(job)] { Run(job); });
  } catch (const std::exception& e) {
    // Without a worker nothing would ever end the job: end it here, so Finish reports it like any failure.
    {
      std::lock_guard<std::mutex> lock(mutex_);
      result_ = std::string("The background job could not be started: ") + e.what();
    }
    state.store(kFailed);
  } catch (...) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      result_ = "The background job could not be started.";
    }
    state.store(kFailed);
  }
  return true;
}

void Task::Run(const Job& job) {
  std::string result;
  try {
    result = job(*this);
  } catch (const std::exception& e) {
    result = e.what();
    // A job's failure must read as a failure even when its exception carries no text.
    if (result.empty()) result = "Unexpected error";
  } catch (...) {
    result = "Unexpected error";
  }
  bool failed = !result.empty();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    result_ = std::move(result);
  }
  // A job that returned empty finished its work, so a cancel pressed after its last look at the flag does
  // not turn a completed install into "Cancelled.". A job that stopped reports a text.
  if (!failed) {
    state.store(kDone);
  } else {
    state.store(cancel.load() ? kCancelled : kFailed);
  }
}

int Task::Finish(std::string* result_out) {
  int end = state.load();
  if (end == kIdle || end == kRunning) return 0;
  if (thread_.joinable()) thread_.join();
  if (result_out) {
    std::lock_guard<std::mutex> lock(mutex_);
    *result_out = result_;
  }
  state.store(kIdle);
  return end;
}

float Task::Progress() const {
  std::int64_t t = total.load();
  if (t <= 0) return -1.0f;
  return static_cast<float>(static_cast<double>(done.load()) / static_cast<double>(t));
}

std::string Task::Status() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return status_;
}

void Task::SetStatus(std::string text) {
  std::lock_guard<std::mutex> lock(mutex_);
  status_ = std::move(text);
}

}  // namespace qst
