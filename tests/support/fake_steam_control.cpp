/*
 * Simulates a client and a clock behind a set of callbacks. The callbacks and the accessors share
 * the object's state under one mutex, so a test thread can look on while a run is going. Requests
 * to exit or open are logged with the simulated time and the current phase, and the client's exit
 * is counted in looks, not in time.
 */
#include "support/fake_steam_control.h"

#include <thread>

namespace qst::test {

FakeSteamControl::FakeSteamControl(const SteamState& state, bool running, int looks_to_exit)
    : state_(state), running_(running), looks_to_exit_(looks_to_exit) {}

SteamControl FakeSteamControl::Control() {
  SteamControl control;
  control.is_running = [this] { return IsRunning(); };
  control.ask_to_exit = [this] {
    // Note takes the same non-recursive mutex, so it has to finish before the lock below is taken;
    // the reverse order would deadlock.
    Note("exit");
    std::lock_guard<std::mutex> hold(mutex_);
    asked_ = true;
  };
  control.open_library = [this] {
    Note("open");
    std::lock_guard<std::mutex> hold(mutex_);
    running_ = true;
    asked_ = false;
  };
  control.now = [this] {
    std::lock_guard<std::mutex> hold(mutex_);
    return now_;
  };
  control.sleep_until = [this](SteamControl::Clock::time_point when) {
    std::chrono::milliseconds pause;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      // A time already past leaves the clock alone, so it never runs backwards.
      if (when > now_) now_ = when;
      pause = real_pause_;
    }
    // The real pause happens after the lock is released, so other threads can read the state
    // meanwhile.
    if (pause.count() > 0) std::this_thread::sleep_for(pause);
  };
  return control;
}

bool FakeSteamControl::IsRunning() {
  std::lock_guard<std::mutex> hold(mutex_);
  ++looks_;
  if (running_ && asked_) {
    // With a count of 2, two looks after the request still return true and the third returns
    // false. A negative count matches neither test, so the client keeps running.
    if (looks_to_exit_ == 0) running_ = false;
    if (looks_to_exit_ > 0) --looks_to_exit_;
  }
  return running_;
}

void FakeSteamControl::Note(const char* what) {
  std::lock_guard<std::mutex> hold(mutex_);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now_ - start_).count();
  events_.push_back(std::string(what) + " at " + std::to_string(ms) + " ms in phase " +
                    std::to_string(state_.phase.load()));
}

std::vector<std::string> FakeSteamControl::Events() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return events_;
}

long long FakeSteamControl::ElapsedMs() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return std::chrono::duration_cast<std::chrono::milliseconds>(now_ - start_).count();
}

int FakeSteamControl::Looks() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return looks_;
}

void FakeSteamControl::SetRealPause(std::chrono::milliseconds pause) {
  std::lock_guard<std::mutex> hold(mutex_);
  real_pause_ = pause;
}

}  // namespace qst::test
