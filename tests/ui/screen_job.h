#pragma once
// A job held running on a game's slot until the test lets it end, so that screens can be drawn while it runs.
#include <future>
#include <thread>
#include <string>

#include "core/task.h"
#include "install/game_jobs.h"

namespace qst::test {

class HeldJob {
 public:
  // Starts `kind` on the slot with the status text; the progress is done / total (total 0: unknown).
  HeldJob(hub::GameJobs& jobs, int kind, const std::string& status, long done = 0, long total = 0) : jobs_(jobs) {
    std::shared_future<void> released = release_.get_future().share();
    jobs.kind = kind;
    jobs.task.Start(status, [released](Task&) {
      released.wait();
      return std::string();
    });
    jobs.task.total = total;
    jobs.task.done = done;
  }
  ~HeldJob() { Release(); }
  HeldJob(const HeldJob&) = delete;
  HeldJob& operator=(const HeldJob&) = delete;

  // Lets the job end and collects it.
  void Release() {
    if (released_) return;
    released_ = true;
    release_.set_value();
    while (jobs_.task.state.load() == Task::kRunning) std::this_thread::yield();
    std::string ignored;
    jobs_.task.Finish(&ignored);
  }

 private:
  hub::GameJobs& jobs_;
  std::promise<void> release_;
  bool released_ = false;
};

}  // namespace qst::test
