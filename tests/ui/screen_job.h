#pragma once
// A job held running on a game's slot, or on any task, until the test lets it end, so that screens can be drawn
// while it runs.
#include <future>
#include <thread>
#include <string>

#include "core/task.h"
#include "install/game_jobs.h"

namespace qst::test {

class HeldJob {
 public:
  // Starts `kind` on the slot with the status text; the progress is done / total (total 0: unknown).
  HeldJob(hub::GameJobs& jobs, int kind, const std::string& status, long done = 0, long total = 0)
      : task_(jobs.task) {
    jobs.kind = kind;
    Start(status, done, total);
  }
  // The same on a task of its own, such as a game's saves task.
  HeldJob(Task& task, const std::string& status) : task_(task) { Start(status, 0, 0); }
  ~HeldJob() { Release(); }
  HeldJob(const HeldJob&) = delete;
  HeldJob& operator=(const HeldJob&) = delete;

  // Lets the job end and collects it.
  void Release() {
    if (released_) return;
    released_ = true;
    release_.set_value();
    while (task_.state.load() == Task::kRunning) std::this_thread::yield();
    std::string ignored;
    task_.Finish(&ignored);
  }

 private:
  void Start(const std::string& status, long done, long total) {
    std::shared_future<void> released = release_.get_future().share();
    task_.Start(status, [released](Task&) {
      released.wait();
      return std::string();
    });
    task_.total = total;
    task_.done = done;
  }

  Task& task_;
  std::promise<void> release_;
  bool released_ = false;
};

}  // namespace qst::test
