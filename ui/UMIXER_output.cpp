// The sound output watched: a device whose stream stops (the sound server went away, the card
// was unplugged) holds what played on it where it was last heard, says so once, and is opened
// again every housekeeping tick until it plays; then what it held plays on from there. A device
// chosen in the master panel that stays away hands its output to the default device meanwhile,
// and takes it back once it returns. A sound card out of reach is tried again on the same tick,
// for the master panel.

#include <algorithm>
#include <utility>

#include "ui/UMIXER.h"
#include "ui/UMIXER_deck.h"

namespace turnova {

namespace {

// How long a chosen device may stay away before its output moves to the default device: a
// moment's loss (a sound server restarting) is waited for on the device itself.
constexpr std::uint32_t kFallBackAfterMs = 5000;

}  // namespace

void Tform_mixer::watchOutputs() {
  for (TDSMixer* mixer : {mixer_00.get(), mixer_01.get(), mixer_02.get()}) {
    if (const auto lost = lostOutputs_.find(mixer); lost != lostOutputs_.end()) {
      if (mixer->RestartOutput()) {
        outputBack(*mixer);
      } else if (services_.scheduler.tickCount() - lost->second >= kFallBackAfterMs) {
        fallBackToDefaultDevice(*mixer);
      }
    } else if (const std::optional<std::string> failure = mixer->OutputFailure()) {
      outputLost(*mixer, *failure);
    } else if (fallenBack_.contains(mixer)) {
      returnToChosenDevice(*mixer);
    }
  }
  if (cardLost_) retryCard();
}

void Tform_mixer::outputLost(TDSMixer& mixer, const std::string& reason) {
  lostOutputs_[&mixer] = services_.scheduler.tickCount();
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
  tellAboutOutput("O dispositivo de som parou: " + reason + ".", true);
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

void Tform_mixer::fallBackToDefaultDevice(TDSMixer& mixer) {
  const int chosen = mixer.DeviceIndex();
  // The default device has nowhere else to go, and the headphones never fall back into the
  // room: both wait for their own device.
  const bool headphones = &mixer == mixer_00.get() && CueDeviceIndex.has_value();
  if (chosen == TDSMixer::kDefaultDevice || headphones) return;
  if (!mixer.MoveOutputTo(TDSMixer::kDefaultDevice)) return;
  fallenBack_[&mixer] = chosen;
  outputBack(mixer);
  // The three players share the chosen device, so they fall back on the same tick: one box.
  tellAboutOutput("O dispositivo de som \"" + mixer.GetDeviceName(chosen) +
                      "\" não responde: o som segue no dispositivo padrão.",
                  false);
}

void Tform_mixer::returnToChosenDevice(TDSMixer& mixer) {
  const int chosen = fallenBack_.at(&mixer);
  if (mixer.DeviceReady(chosen) && mixer.MoveOutputTo(chosen)) fallenBack_.erase(&mixer);
}

bool Tform_mixer::roomDeviceAway() const {
  return std::ranges::any_of(
      fallenBack_, [this](const auto& entry) { return entry.second == OutputDeviceIndex; });
}

void Tform_mixer::tellAboutOutput(const std::string& text, bool isLoss) {
  if (outputBoxCall_ != 0) {
    if (!isLoss && text != outputBoxText_) nextOutputBox_ = text;
    return;
  }
  // The box comes from a callback of its own, so the tick that asked for it ends and the next
  // ones keep watching the devices while the box waits for the user.
  outputBoxText_ = text;
  outputBoxCall_ = services_.scheduler.callAfter(0, [this, text] {
    services_.platform.showError(text);
    outputBoxCall_ = 0;
    if (std::optional<std::string> next = std::exchange(nextOutputBox_, std::nullopt)) {
      tellAboutOutput(*next, false);
    }
  });
}

}  // namespace turnova
