#pragma once
// A background job: one function on one worker thread, polled by the interface thread every frame.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace qst {

class Task {
 public:
  // The job's answer: empty for success, otherwise the sentence shown to the user.
  using Job = std::function<std::string(Task&)>;

  // Values of `state`.
  static constexpr int kIdle = 0;
  static constexpr int kRunning = 1;
  static constexpr int kDone = 2;
  static constexpr int kFailed = 3;
  static constexpr int kCancelled = 4;

  Task() = default;
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  // Asks the job to stop and waits for it.
  ~Task();

  // Starts `job` on a new worker with `status` as its first status line. Refused (false) while a job runs.
  // When no thread can be made the task ends failed at once with a sentence, which Finish reports.
  bool Start(std::string status, Job job);

  // 0 while idle or running. Otherwise joins the worker, hands out the job's text, returns to idle and
  // returns the end state (kDone, kFailed or kCancelled): each end is reported exactly once.
  int Finish(std::string* result_out);

  // done / total, or -1 while the total is unknown.
  float Progress() const;
  std::string Status() const;
  void SetStatus(std::string text);

  // Read and written directly by jobs and their owners. Only the interface thread calls Start, Finish and
  // the destructor; the worker writes state last, after its result.
  std::atomic<int> state{kIdle};
  std::atomic<bool> cancel{false};
  std::atomic<std::int64_t> done{0};
  std::atomic<std::int64_t> total{0};

 private:
  void Run(const Job& job);

  std::thread thread_;
  mutable std::mutex mutex_;  // guards status_ and result_
  std::string status_;
  std::string result_;
};

// How Task makes its worker thread. Tests replace it to stage a system that has no threads left;
// nullptr restores the real one.
using TaskThreadMaker = std::thread (*)(std::function<void()> body);
void SetTaskThreadMaker(TaskThreadMaker maker);

}  // namespace qst
