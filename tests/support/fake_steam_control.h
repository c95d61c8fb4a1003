#pragma once
// Steam and the clock as an Add-to-Steam run sees them, for tests: a client that runs until it has been asked to
// exit and then looked at some more times (or for ever), and a clock that moves only when the run sleeps. It
// writes down what was done to the client, at which time of its clock and in which phase of the run.
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "integration/steam_flow.h"

namespace qst::test {

class FakeSteamControl {
 public:
  // `running`: the client runs at first. `looks_to_exit`: how many looks at it after the exit request still find
  // it running; negative: it never exits. The phase is read from `state`.
  FakeSteamControl(const SteamState& state, bool running, int looks_to_exit);
  FakeSteamControl(const FakeSteamControl&) = delete;
  FakeSteamControl& operator=(const FakeSteamControl&) = delete;

  // Bound to this object, which must outlive every run that uses it.
  SteamControl Control();

  // "exit at 0 ms in phase 1", "open at 4500 ms in phase 3", in order.
  std::vector<std::string> Events() const;
  // The clock's time since the start, in milliseconds.
  long long ElapsedMs() const;
  // How many times the client was looked at.
  int Looks() const;
  // Each sleep of the run also takes this long for real, so that a test can act while the run waits.
  void SetRealPause(std::chrono::milliseconds pause);

 private:
  bool IsRunning();
  void Note(const char* what);

  const SteamState& state_;
  mutable std::mutex mutex_;
  bool running_;
  int looks_to_exit_;
  bool asked_ = false;
  int looks_ = 0;
  SteamControl::Clock::time_point start_ = SteamControl::Clock::time_point{} + std::chrono::hours(1);
  SteamControl::Clock::time_point now_ = start_;
  std::chrono::milliseconds real_pause_{0};
  std::vector<std::string> events_;
};

}  // namespace qst::test
