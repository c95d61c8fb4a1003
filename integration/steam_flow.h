#pragma once
// Adding the collection to Steam from the home screen's one Steam button: the small record the interface shares
// with the Steam threads, the probe at start that tells whether Steam has the collection already, and the run
// that fetches the artwork, closes Steam, changes its files and opens it again. The interface only reads the
// record's flags and, once per run, its result; every wait happens on the threads.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "integration/steam_control.h"
#include "integration/steam_shortcut.h"

namespace qst {

// What a run is doing (SteamState::phase).
inline constexpr int kSteamPhaseArtwork = 0;
inline constexpr int kSteamPhaseClosing = 1;
inline constexpr int kSteamPhaseAdding = 2;
inline constexpr int kSteamPhaseReopening = 3;

// Shared by the interface thread and the Steam threads, each holding a reference while it runs. The flags and
// the phase are written with exchanges. `result` is handed over by order: the worker writes it, clears `busy`
// and then sets `result_ready`; the interface clears `result_ready` and only then reads it.
struct SteamState {
  std::atomic<bool> probed{false};        // the probe at start has finished
  std::atomic<bool> found{false};         // Steam and at least one account were found
  std::atomic<bool> added{false};         // the collection is in Steam, or Steam started the launcher
  std::atomic<bool> busy{false};          // a run is under way
  std::atomic<bool> result_ready{false};  // `result` holds a finished run's outcome not yet shown
  std::atomic<int> phase{kSteamPhaseArtwork};
  SteamAddResult result;
};

// What a run does to the Steam client and how it waits: the real client and clock unless a test puts its own.
struct SteamControl {
  using Clock = std::chrono::steady_clock;
  std::function<bool()> is_running = IsSteamRunning;
  std::function<void()> ask_to_exit = AskSteamToExit;
  std::function<void()> open_library = OpenSteamLibrary;
  std::function<Clock::time_point()> now = Clock::now;
  std::function<void(Clock::time_point)> sleep_until = [](Clock::time_point when) {
    std::this_thread::sleep_until(when);
  };
};

// How long a run waits for Steam to close after asking it to, how often it looks, and how long it lets Steam
// finish writing its files once the process has gone.
inline constexpr std::chrono::seconds kSteamCloseLimit{60};
inline constexpr std::chrono::seconds kSteamClosePoll{1};
inline constexpr std::chrono::milliseconds kSteamSettleTime{1500};

// The probe's thread body: whether Steam and an account are there and whether the collection is in Steam.
// Sets `probed` last, in every case.
void ProbeSteam(SteamState& state);

// A run's thread body: the five pictures, Steam asked to close and waited for, the shortcut written into every
// account, Steam opened again when it had been running (also when the change failed), and the outcome published.
void AddToSteamWorker(SteamState& state, const SteamControl& control);

// Moves the outcome into the state, clears `busy`, then sets `result_ready`.
void PublishSteamResult(SteamState& state, SteamAddResult result);

// The Steam button's label: the phase while a run is under way, else "Open Steam" or "Add to Steam" (also with
// no state, before the probe exists).
std::string SteamButtonLabel(const SteamState* state);

// What a successful run tells the user, by how many pictures reached every account.
std::string SteamAddedSentence(int art_count);

// The Steam threads of one launcher run. A run that was started goes to its end even when the launcher quits, so
// that Steam is never left closed or half changed: the destructor waits for both threads.
class SteamThreads {
 public:
  SteamThreads() = default;
  SteamThreads(const SteamThreads&) = delete;
  SteamThreads& operator=(const SteamThreads&) = delete;
  ~SteamThreads() { Join(); }

  // ProbeSteam on its own thread. Without a thread the probe counts as finished with Steam not found.
  void StartProbe(std::shared_ptr<SteamState> state);
  // AddToSteamWorker on its own thread; the caller has set `busy`. Without a thread the run ends at once with
  // a sentence.
  void StartRun(std::shared_ptr<SteamState> state, SteamControl control);
  // Waits for both threads to end.
  void Join();

 private:
  std::thread probe_;
  std::thread run_;
};

}  // namespace qst
