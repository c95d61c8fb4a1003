/*
 * Checks a background job that runs on a worker thread and is collected by its owner. Start
 * launches the job, whose returned text decides the outcome: empty means success, anything else is
 * an error. The worker stores the end in the atomic state, and Finish then hands out end and text
 * once and sets the state back to idle. Cancel is a flag the job has to look at itself. Where
 * order matters, the tests hold the job with promises instead of sleeping, so each sequence is
 * forced.
 */
#include "core/task.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace qst {
namespace {

// Waits until the worker has stored its end state (the job has returned or thrown).
void AwaitEnd(const Task& task) {
  while (task.state.load() == Task::kRunning) std::this_thread::yield();
}

// An empty text means success for a job, so an exception with an empty what() needs a replacement
// text or the failure would have nothing to say.
struct EmptyWhat : std::exception {
  const char* what() const noexcept override { return ""; }
};

TEST(Task, EndStatesAndTexts) {
  struct Case {
    const char* name;
    Task::Job job;
    int end;
    const char* result;
  };
  const Case cases[] = {
      {"success", [](Task&) { return std::string(); }, Task::kDone, ""},
      {"error text", [](Task&) { return std::string("The disk is full."); }, Task::kFailed, "The disk is full."},
      {"std exception", [](Task&) -> std::string { throw std::runtime_error("bad archive"); }, Task::kFailed,
       "bad archive"},
      {"other exception", [](Task&) -> std::string { throw 42; }, Task::kFailed, "Unexpected error"},
      {"exception without text", [](Task&) -> std::string { throw EmptyWhat(); }, Task::kFailed,
       "Unexpected error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Task task;
    ASSERT_TRUE(task.Start("Working", c.job));
    AwaitEnd(task);
    // The marker shows that Finish writes the text after a success too, replacing it with an empty
    // string.
    std::string result = "untouched";
    EXPECT_EQ(task.Finish(&result), c.end);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(task.state.load(), Task::kIdle);
  }
}

TEST(Task, StartWhileRunningIsRefusedAndKeepsTheStatus) {
  Task task;
  std::promise<void> release;
  // A shared_future can be copied into the lambda, which a plain future cannot, and the job type
  // needs a copyable callable.
  std::shared_future<void> released = release.get_future().share();
  ASSERT_TRUE(task.Start("Downloading", [released](Task&) {
    released.wait();
    return std::string();
  }));
  EXPECT_FALSE(task.Start("Installing", [](Task&) { return std::string("second job ran"); }));
  EXPECT_EQ(task.Status(), "Downloading");
  // Finish must return here without waiting for the worker. The job is released only two lines
  // further down, so a Finish that joined would block forever.
  EXPECT_EQ(task.Finish(nullptr), 0);  // still running: nothing to collect
  EXPECT_EQ(task.state.load(), Task::kRunning);
  release.set_value();
  AwaitEnd(task);
  std::string result;
  EXPECT_EQ(task.Finish(&result), Task::kDone);
  EXPECT_EQ(result, "");
}

TEST(Task, EachEndIsReportedExactlyOnce) {
  Task task;
  ASSERT_TRUE(task.Start("x", [](Task&) { return std::string("failed"); }));
  AwaitEnd(task);
  std::string result;
  EXPECT_EQ(task.Finish(&result), Task::kFailed);
  EXPECT_EQ(result, "failed");
  result = "untouched";
  // Once collected, the task is idle: Finish gives 0 and leaves the caller's string alone, so it
  // can be polled repeatedly.
  EXPECT_EQ(task.Finish(&result), 0);
  EXPECT_EQ(result, "untouched");
  EXPECT_EQ(task.Finish(nullptr), 0);
}

TEST(Task, CancelledErrorWinsAndKeepsItsText) {
  Task task;
  ASSERT_TRUE(task.Start("x", [](Task& t) {
    while (!t.cancel.load()) std::this_thread::yield();
    return std::string("Cancelled.");
  }));
  // Set after Start, because Start clears the flag. The same text without the flag would end as
  // kFailed.
  task.cancel.store(true);
  AwaitEnd(task);
  std::string result;
  EXPECT_EQ(task.Finish(&result), Task::kCancelled);
  EXPECT_EQ(result, "Cancelled.");
}

TEST(Task, JobThatCompletedIsDoneEvenWhenCancelCameAfterItsLastCheck) {
  Task task;
  // Two signals fix the order: the job checks the flag and reports it, the test sets cancel, and
  // only then may the job return.
  std::promise<void> checked, pressed;
  std::future<void> past_last_check = checked.get_future();
  std::shared_future<void> cancel_pressed = pressed.get_future().share();
  ASSERT_TRUE(task.Start("Installing", [&checked, cancel_pressed](Task& t) {
    if (t.cancel.load()) return std::string("Cancelled.");
    checked.set_value();
    // The work completes; cancel is pressed while the job no longer looks at it.
    cancel_pressed.wait();
    return std::string();
  }));
  past_last_check.wait();
  task.cancel.store(true);
  pressed.set_value();
  AwaitEnd(task);
  std::string result = "untouched";
  // The flag is set, but the empty text says that the work was completed, and that outweighs the
  // cancel.
  EXPECT_EQ(task.Finish(&result), Task::kDone);
  EXPECT_EQ(result, "");
}

TEST(Task, ProgressIsUnknownUntilTheJobStoresATotal) {
  Task task;
  std::promise<void> go, stored, finish;
  std::shared_future<void> may_store = go.get_future().share();
  std::shared_future<void> may_finish = finish.get_future().share();
  std::future<void> counters_stored = stored.get_future();
  ASSERT_TRUE(task.Start("x", [&stored, may_store, may_finish](Task& t) {
    may_store.wait();
    t.total.store(200);
    t.done.store(50);
    stored.set_value();
    // Keeps the job running while the test reads the progress, so 50 / 200 = 0.25 is seen in
    // mid-run.
    may_finish.wait();
    return std::string();
  }));
  // The total is still 0 here, and -1 stands for unknown instead of a division by zero.
  EXPECT_EQ(task.Progress(), -1.0f);
  go.set_value();
  counters_stored.wait();
  EXPECT_FLOAT_EQ(task.Progress(), 0.25f);
  finish.set_value();
  AwaitEnd(task);
  EXPECT_EQ(task.Finish(nullptr), Task::kDone);
}

TEST(Task, StartResetsCancelCountersAndTexts) {
  Task task;
  ASSERT_TRUE(task.Start("first", [](Task& t) {
    t.done.store(7);
    t.total.store(9);
    t.SetStatus("first, later");
    return std::string("old error");
  }));
  AwaitEnd(task);
  EXPECT_EQ(task.Status(), "first, later");
  // Leaves every field dirty before the second Start: flag set, counters at 7 and 9, status
  // changed and an error text waiting.
  task.cancel.store(true);
  // Not collected: the next Start joins the old worker and drops its result.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // The second job is held back and touches nothing, so the values checked below are what Start
  // itself left behind.
  ASSERT_TRUE(task.Start("second", [released](Task&) {
    released.wait();
    return std::string();
  }));
  EXPECT_FALSE(task.cancel.load());
  EXPECT_EQ(task.done.load(), 0);
  EXPECT_EQ(task.total.load(), 0);
  EXPECT_EQ(task.Status(), "second");
  release.set_value();
  AwaitEnd(task);
  std::string result = "untouched";
  // kDone with an empty text shows that neither the "old error" nor the old cancel leaked into the
  // second run.
  EXPECT_EQ(task.Finish(&result), Task::kDone);
  EXPECT_EQ(result, "");
}

TEST(Task, DestructorAsksTheJobToStopAndWaitsForIt) {
  // Declared outside the block because the job writes to it while the task is being destroyed.
  std::atomic<bool> returned{false};
  {
    Task task;
    std::promise<void> started;
    std::future<void> is_running = started.get_future();
    ASSERT_TRUE(task.Start("x", [&](Task& t) {
      started.set_value();
      while (!t.cancel.load()) std::this_thread::yield();
      returned.store(true);
      return std::string("Cancelled.");
    }));
    // Makes sure the job is already running when the block ends, so the destructor has to deal
    // with a live worker.
    is_running.wait();
  }
  EXPECT_TRUE(returned.load());
}

// Behaves as the std::thread constructor does when the system has no thread to give: it throws
// system_error with this code.
std::thread NoThreadsLeft(std::function<void()>) {
  throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
}

TEST(Task, StartWithoutAThreadEndsFailedWithASentence) {
  SetTaskThreadMaker(&NoThreadsLeft);
  Task task;
  bool started = task.Start("Downloading", [](Task&) { return std::string(); });
  // Removed at once, as the second Start below needs a real thread.
  SetTaskThreadMaker(nullptr);
  // Start returns false only for a refused start. A missing thread counts as a job that ended, so
  // the caller learns of it through Finish like any other failure.
  EXPECT_TRUE(started);
  EXPECT_NE(task.state.load(), Task::kRunning);
  std::string result;
  EXPECT_EQ(task.Finish(&result), Task::kFailed);
  // rfind with position 0 matches only at the start of the text, so whatever follows the fixed
  // beginning is left open.
  EXPECT_EQ(result.rfind("The background job could not be started", 0), 0u) << result;
  // The task is usable again afterwards.
  ASSERT_TRUE(task.Start("again", [](Task&) { return std::string(); }));
  AwaitEnd(task);
  EXPECT_EQ(task.Finish(nullptr), Task::kDone);
}

}  // namespace
}  // namespace qst
