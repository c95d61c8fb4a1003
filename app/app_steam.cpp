// The App's side of adding the collection to Steam: the probe at start, the home screen's Steam button with its
// question, the run it starts, and the toast of the run's outcome.
#include "app/app.h"

#include <memory>
#include <string>

#include "integration/steam_flow.h"
#include "integration/steam_sentences.h"
#include "ui/modal.h"

namespace qst::hub {
namespace {

constexpr const char* kQuestionTitle = "Add to Steam?";
constexpr const char* kQuestionBody =
    "Adds the collection to your Steam library as a non Steam game, with its artwork, so you can start it from "
    "Steam, Big Picture or a Steam Deck.";
constexpr const char* kClosingNote =
    "\n\nSteam reads its list of games only when it starts, so it closes for a moment and opens again afterwards.";

}  // namespace

void App::StartSteamProbe() {
  steam = std::make_shared<SteamState>();  // an older state stays with whatever thread still holds it
  steam_threads.StartProbe(steam);
}

void App::SteamPressed() {
  if (!steam || !steam->probed.load() || steam->busy.load()) return;
  if (steam->added.load()) {
    steam_control.open_library();
    return;
  }
  if (!steam->found.load()) {
    Toast(steam_sentences::kSteamNotFound, true);
    return;
  }
  const bool running = steam_control.is_running();
  std::string body = kQuestionBody;
  if (running) body += kClosingNote;
  dash::ShowConfirm(kQuestionTitle, body, running ? "Close Steam and add" : "Add to Steam",
                    [this] { StartAddToSteam(); });
}

void App::StartAddToSteam() {
  // One run at a time: the button does nothing while one is under way, and `busy` is set before it starts.
  if (!steam || steam->busy.exchange(true)) return;
  steam->result_ready.exchange(false);
  steam->phase.exchange(kSteamPhaseArtwork);
  steam_threads.StartRun(steam, steam_control);
}

void App::PollSteamResult() {
  if (!steam || !steam->result_ready.exchange(false)) return;
  const SteamAddResult& result = steam->result;
  if (result.ok) {
    steam->added.exchange(true);
    Toast(SteamAddedSentence(result.art_count), false);
  } else {
    Toast(result.message, true);
  }
}

}  // namespace qst::hub
