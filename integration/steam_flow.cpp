#include "integration/steam_flow.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "integration/steam_art.h"
#include "integration/steam_folders.h"
#include "integration/steam_sentences.h"

namespace qst {
namespace {

constexpr const char* kPhaseLabels[] = {"Getting the artwork", "Waiting for Steam to close", "Adding to your library",
                                        "Opening Steam again"};

// Everything of a run up to its outcome. `reopen` is set once Steam, which was running, has closed: from then on
// the caller opens it again whatever the outcome.
SteamAddResult ChangeSteam(SteamState& state, const SteamControl& control, bool& reopen) {
  const std::optional<SteamLocation> steam = FindSteam();
  if (!steam) return SteamAddResult{false, 0, steam_sentences::kSteamNotFound};

  // The pictures are downloaded while Steam still runs, so that it is closed for as short a time as can be.
  state.phase.exchange(kSteamPhaseArtwork);
  const std::vector<SteamArtFile> art = FetchSteamArt();

  // Steam reads its list of games only when it starts, and writes it back when it exits: it must be closed while
  // the list changes.
  if (control.is_running()) {
    state.phase.exchange(kSteamPhaseClosing);
    control.ask_to_exit();
    const SteamControl::Clock::time_point asked = control.now();
    while (control.is_running()) {
      const SteamControl::Clock::time_point now = control.now();
      if (now - asked > kSteamCloseLimit) return SteamAddResult{false, 0, steam_sentences::kSteamDidNotClose};
      control.sleep_until(now + kSteamClosePoll);
    }
    reopen = true;
    // The process has gone; its last file writes may not have reached the disc yet.
    control.sleep_until(control.now() + kSteamSettleTime);
  }

  state.phase.exchange(kSteamPhaseAdding);
  return AddToSteam(*steam, art);
}

}  // namespace

void ProbeSteam(SteamState& state) {
  try {
    if (LaunchedFromSteam()) {
      state.found.exchange(true);
      state.added.exchange(true);
    } else if (const std::optional<SteamLocation> steam = FindSteam()) {
      state.found.exchange(true);
      state.added.exchange(IsAddedToSteam(*steam));
    }
  } catch (...) {
    // A probe that could not finish leaves Steam as not found; pressing the button then says so.
  }
  state.probed.exchange(true);
}

void AddToSteamWorker(SteamState& state, const SteamControl& control) {
  SteamAddResult result;
  bool reopen = false;
  try {
    result = ChangeSteam(state, control, reopen);
  } catch (const std::exception& e) {
    result = SteamAddResult{false, 0, *e.what() ? e.what() : "Unexpected error"};
  } catch (...) {
    result = SteamAddResult{false, 0, "Unexpected error"};
  }
  if (reopen) {
    state.phase.exchange(kSteamPhaseReopening);
    try {
      control.open_library();  // starts Steam again
    } catch (...) {
      // The outcome still reaches the user; Steam can be started by hand.
    }
  }
  PublishSteamResult(state, std::move(result));
}

void PublishSteamResult(SteamState& state, SteamAddResult result) {
  state.result = std::move(result);
  state.busy.exchange(false);
  state.result_ready.exchange(true);
}

std::string SteamButtonLabel(const SteamState* state) {
  if (state && state->busy.load()) {
    const int phase = std::clamp(state->phase.load(), kSteamPhaseArtwork, kSteamPhaseReopening);
    return kPhaseLabels[phase];
  }
  return state && state->added.load() ? "Open Steam" : "Add to Steam";
}

std::string SteamAddedSentence(int art_count) {
  const int all = static_cast<int>(kSteamArtRows.size());
  if (art_count >= all) return "The collection is in your Steam library, with its artwork.";
  if (art_count <= 0) return "The collection is in your Steam library, but its artwork didn't download.";
  return "The collection is in your Steam library, with " + std::to_string(art_count) + " of its " +
         std::to_string(all) + " artwork pictures; the others didn't download.";
}

void SteamThreads::StartProbe(std::shared_ptr<SteamState> state) {
  if (probe_.joinable()) probe_.join();
  try {
    probe_ = std::thread([state] { ProbeSteam(*state); });
  } catch (...) {
    state->probed.exchange(true);
  }
}

void SteamThreads::StartRun(std::shared_ptr<SteamState> state, SteamControl control) {
  // The run before has published its outcome (`busy` was clear), so this wait is short.
  if (run_.joinable()) run_.join();
  try {
    run_ = std::thread([state, control = std::move(control)] { AddToSteamWorker(*state, control); });
  } catch (...) {
    PublishSteamResult(*state, SteamAddResult{false, 0, steam_sentences::kRunNotStarted});
  }
}

void SteamThreads::Join() {
  if (probe_.joinable()) probe_.join();
  if (run_.joinable()) run_.join();
}

}  // namespace qst
