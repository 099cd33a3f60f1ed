// The sound output watched: a device whose stream stops (the sound server went away, the card
// was unplugged) holds what played on it where it was last heard, says so once, and is opened
// again every housekeeping tick until it plays; then what it held plays on from there. A sound
// card out of reach is tried again on the same tick, for the master panel.

#include <utility>

#include "ui/UMIXER.h"
#include "ui/UMIXER_deck.h"

namespace turnova {

void Tform_mixer::watchOutputs() {
  for (TDSMixer* mixer : {mixer_00.get(), mixer_01.get(), mixer_02.get()}) {
    if (lostOutputs_.contains(mixer)) {
      if (mixer->RestartOutput()) outputBack(*mixer);
    } else if (const std::optional<std::string> failure = mixer->OutputFailure()) {
      outputLost(*mixer, *failure);
    }
  }
  if (cardLost_) retryCard();
}

void Tform_mixer::outputLost(TDSMixer& mixer, const std::string& reason) {
  lostOutputs_.insert(&mixer);
  // A held deck looks paused where it was heard last, ready to play again by hand as well.
  for (DeckRecord* deck : {deckA_.get(), deckB_.get()}) {
    if (deck->mixer.get() != &mixer || !deck->timer.Enabled()) continue;
    if (deck->channel == nullptr || !deck->channel->Playing() || deck->channel->Paused()) continue;
    deck->channel->Pause();
    deck->timer.SetEnabled(false);
    setDeckButtons(*deck, true, false, true, false);
    deck->heldByLostOutput = true;
  }
  if (&mixer == mixer_00.get() && PreviewChannel != nullptr && Timer4.Enabled()) {
    BitBtn22Click(this);  // the preview's own pause, whose button resumes it
    previewHeldByLostOutput_ = true;
  }
  // The box comes from a callback of its own, so this tick ends and the next ones keep trying
  // the device while the box waits for the user; further losses meanwhile add no box.
  if (outputBoxCall_ != 0) return;
  outputBoxCall_ = services_.scheduler.callAfter(0, [this, reason] {
    services_.platform.showError("the sound device stopped: " + reason);
    outputBoxCall_ = 0;
  });
}

void Tform_mixer::outputBack(TDSMixer& mixer) {
  lostOutputs_.erase(&mixer);
  for (DeckRecord* deck : {deckA_.get(), deckB_.get()}) {
    if (deck->mixer.get() != &mixer || !std::exchange(deck->heldByLostOutput, false)) continue;
    if (deck->channel != nullptr && deck->channel->Paused()) playDeck(*deck);
  }
  if (&mixer == mixer_00.get() && std::exchange(previewHeldByLostOutput_, false) &&
      PreviewChannel != nullptr && PreviewChannel->Paused()) {
    BitBtn22Click(this);
  }
}

}  // namespace turnova
