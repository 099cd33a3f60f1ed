#include "engine/dsmixer.h"

#include <algorithm>

#include "engine/wave_file.h"

namespace turnova {

namespace {

// How many milliseconds before a channel's end tick the stop timer aims to fire, and how near to
// its end an ordinary channel may be stopped.
constexpr std::uint32_t kStopLeadMs = 20;

}  // namespace

TDSMixer::TDSMixer(Scheduler& scheduler, SoundBackend& backend)
    : scheduler_(scheduler), backend_(backend) {
  if (!DecodersAvailable()) throw std::runtime_error("DirectShow is not installed.");
  // One segment per 250 ms of buffer: the default 3000 ms gives 12.
  SegmentCount_ = static_cast<std::uint32_t>(BufferLength_ / 250);
  RefillTimer_ = std::make_unique<TThreadedTimer>(scheduler_);
  RefillTimer_->SetInterval(250);
  RefillTimer_->OnTimer = [this] { RefillTick(); };
  FadeTimer_ = std::make_unique<TThreadedTimer>(scheduler_);
  FadeTimer_->SetInterval(100);
  FadeTimer_->OnTimer = [this] { FadeTick(); };
  // No interval is set here because StopCheck works one out each time before it enables the timer.
  StopTimer_ = std::make_unique<TThreadedTimer>(scheduler_);
  StopTimer_->OnTimer = [this] { StopCheck(); };
}

TDSMixer::~TDSMixer() {
  // The timers go first so that no tick reaches a channel being freed; ChannelNotify recognises
  // this state by the null pointers.
  StopTimer_.reset();
  RefillTimer_.reset();
  FadeTimer_.reset();
  try {
    // Stop handlers may throw here, and letting that leave the destructor would end the program,
    // so it goes to the error handler if one is set.
    FreeChannels();
  } catch (const std::exception& error) {
    if (onError_) onError_(error);
  }
  Devices_.reset();
  Output_.reset();
}

void TDSMixer::SetOnError(ErrorHandler handler) {
  // Kept as well as copied to the timers, because the destructor needs it after they are gone.
  onError_ = handler;
  for (TThreadedTimer* timer : {RefillTimer_.get(), FadeTimer_.get(), StopTimer_.get()}) {
    timer->OnError = handler;
  }
}

void TDSMixer::ChangePrimaryFormat(const std::function<void(WAVEFORMATEX&)>& change) {
  WAVEFORMATEX format{};
  Output_->GetPrimaryFormat(format);
  change(format);
  // The byte rate depends on both block size and sample rate, so it is derived again after any
  // change: 4 bytes per frame at 44100 Hz gives 176400.
  format.nAvgBytesPerSec = static_cast<std::uint32_t>(format.nBlockAlign) * format.nSamplesPerSec;
  Output_->SetPrimaryFormat(format);
}

std::uint16_t TDSMixer::BitsPerSample() {
  if (!Output_) return BitsPerSample_;
  WAVEFORMATEX format{};
  Output_->GetPrimaryFormat(format);
  return format.wBitsPerSample;
}

void TDSMixer::SetBitsPerSample(std::uint16_t value) {
  if (!Output_) {
    BitsPerSample_ = value;
    return;
  }
  ChangePrimaryFormat([value](WAVEFORMATEX& format) {
    format.wBitsPerSample = value;
    // The frame size must follow the sample width: 16 bits times 2 channels over 8 gives 4 bytes.
    format.nBlockAlign = static_cast<std::uint16_t>(value * format.nChannels / 8);
  });
}

std::uint16_t TDSMixer::NumChannels() {
  if (!Output_) return NumChannels_;
  WAVEFORMATEX format{};
  Output_->GetPrimaryFormat(format);
  return format.nChannels;
}

void TDSMixer::SetNumChannels(std::uint16_t value) {
  if (!Output_) {
    NumChannels_ = value;
    return;
  }
  ChangePrimaryFormat([value](WAVEFORMATEX& format) {
    format.nChannels = value;
    format.nBlockAlign = static_cast<std::uint16_t>(format.wBitsPerSample * value / 8);
  });
}

std::uint32_t TDSMixer::Frequency() {
  if (!Output_) return Frequency_;
  WAVEFORMATEX format{};
  Output_->GetPrimaryFormat(format);
  return format.nSamplesPerSec;
}

void TDSMixer::SetFrequency(std::uint32_t value) {
  if (!Output_) {
    Frequency_ = value;
    return;
  }
  ChangePrimaryFormat([value](WAVEFORMATEX& format) { format.nSamplesPerSec = value; });
}

void TDSMixer::SetBufferLength(std::int32_t value) {
  // Rounds down to whole 250 ms segments, then clamps: 3100 becomes 3000, 400 becomes 250 and then
  // 1000, and 20000 becomes 15000.
  const std::int32_t length = std::min(std::max(value / 250 * 250, 1000), 15000);
  if (length == BufferLength_) return;
  // Channels size their buffers from the segment count when they are created, so none may outlive
  // a change of it. An unchanged length returns above and leaves them playing.
  FreeChannels();
  BufferLength_ = length;
  SegmentCount_ = static_cast<std::uint32_t>(length / 250);
}

void TDSMixer::EnumerateDevices() {
  // The list is built once and then reused, so device indexes keep their meaning for the mixer's
  // lifetime.
  if (Devices_) return;
  Devices_ = std::make_unique<TDSDevices>();
  EnumerateDSDevices(backend_, *Devices_);
  if (Devices_->empty())
    throw std::runtime_error("No DirectSound drivers installed in the system.");
}

int TDSMixer::DeviceCount() {
  EnumerateDevices();
  return static_cast<int>(Devices_->size());
}

void TDSMixer::CheckIndex(int Index) {
  EnumerateDevices();
  if (Index < 0 || Index >= static_cast<int>(Devices_->size())) {
    throw EListError("Index out of bounds");
  }
}

std::string TDSMixer::GetDeviceName(int Index) {
  CheckIndex(Index);
  return (*Devices_)[static_cast<std::size_t>(Index)].Description;
}

void TDSMixer::SelectDevice(int Index) {
  CheckIndex(Index);
  // Only the selection changes; an open device stays open until MoveToSelectedDevice closes it.
  DeviceIndex_ = Index;
}

void TDSMixer::OpenDevice() {
  if (Output_) return;
  EnumerateDevices();
  // After an enumeration that found nothing there is no device to open.
  if (Devices_->empty())
    throw std::runtime_error("No DirectSound drivers installed in the system.");
  const TDSDevice& device = (*Devices_)[static_cast<std::size_t>(DeviceIndex_)];
  Output_ = std::make_unique<TDirectSound>(backend_, device.Guid, 0);
  // Remembered apart from the selection, so MoveToSelectedDevice can tell whether the two differ.
  OpenIndex_ = DeviceIndex_;
  Output_->Interface().SetTap(tap_);
  // No window competes for the device here, so none is named.
  Output_->SetCooperativeLevel(nullptr, DSSCL_PRIORITY);
  WAVEFORMATEX format{};
  Output_->GetPrimaryFormat(format);
  format.nChannels = NumChannels_;
  format.wBitsPerSample = BitsPerSample_;
  format.nSamplesPerSec = Frequency_;
  format.nBlockAlign = static_cast<std::uint16_t>(format.wBitsPerSample * format.nChannels / 8);
  format.nAvgBytesPerSec = static_cast<std::uint32_t>(format.nBlockAlign) * format.nSamplesPerSec;
  Output_->SetPrimaryFormat(format);
}

std::optional<std::string> TDSMixer::OutputFailure() {
  return Output_ ? Output_->Interface().StreamFailure() : std::nullopt;
}

std::uint64_t TDSMixer::OutputUnderruns() { return Output_ ? Output_->Interface().Underruns() : 0; }

void TDSMixer::SetTap(MasterTap* tap) {
  // Stored even with no device open, since OpenDevice hands it to the device it opens.
  tap_ = tap;
  if (Output_) Output_->Interface().SetTap(tap);
}

bool TDSMixer::RestartOutput() { return Output_ && Output_->Interface().RestartStream() == DS_OK; }

bool TDSMixer::MoveOutputTo(int Index) {
  CheckIndex(Index);
  const std::optional<std::string>& guid = (*Devices_)[static_cast<std::size_t>(Index)].Guid;
  if (Output_) {
    // A failed move returns before either index changes, so the selection still names the previous
    // device.
    if (Output_->Interface().MoveStream(guid) != DS_OK) return false;
    OpenIndex_ = Index;
  }
  DeviceIndex_ = Index;
  return true;
}

bool TDSMixer::DeviceReady(int Index) {
  CheckIndex(Index);
  const std::optional<std::string>& guid = (*Devices_)[static_cast<std::size_t>(Index)].Guid;
  return backend_.ProbeDevice(guid, PcmFormat(Frequency_, NumChannels_, BitsPerSample_)) == DS_OK;
}

void TDSMixer::MoveToSelectedDevice() {
  if (!Output_ || OpenIndex_ == DeviceIndex_) return;
  ReleaseIdleOutput();
}

void TDSMixer::ReleaseIdleOutput() {
  if (!Output_) return;
  if (std::any_of(Channels_.begin(), Channels_.end(),
                  [](const TDSMixerChannel* channel) { return channel->Playing(); })) {
    return;
  }
  for (TDSMixerChannel* channel : Channels_) channel->ReleaseOutput();
  // Only the primary buffer is left once nobody else writes into the device.
  if (Output_->Buffers().size() > 1) return;
  Output_.reset();
}

std::unique_ptr<TAudioFileReader> TDSMixer::OpenReader(const std::string& FileName) {
  std::unique_ptr<TAudioFileReader> reader;
  scheduler_.runBlocking([&] { reader = std::make_unique<TAudioFileReader>(FileName); });
  return reader;
}

void TDSMixer::ChannelNotify(TDSMixerChannel* Channel, int Kind) {
  // While the mixer is destroyed its timers are gone before its channels; OnStop handlers
  // running then may still play or fade channels, which nothing will refill or stop any more.
  const bool timersGone = !StopTimer_ || !RefillTimer_ || !FadeTimer_;
  // Adding and removing still go through, because FreeChannels depends on cnRemove to shrink the
  // list.
  if (timersGone && (Kind == cnPlay || Kind == cnReschedule || Kind == cnFadeStarted)) return;
  switch (Kind) {
    case cnPlay:
      RefillTimer_->SetEnabled(true);
      break;
    case cnAdd:
      Channels_.push_back(Channel);
      break;
    case cnRemove:
      std::erase(Channels_, Channel);
      break;
    case cnReschedule:
      // This runs inside the channel's own call, so the channel may be stopped, and OnStop raised,
      // before ChannelNotify returns.
      StopCheck();
      break;
    case cnFadeStarted:
      FadeTimer_->SetEnabled(true);
      break;
    default:
      break;
  }
}

void TDSMixer::DoStop(TDSMixerChannel* Channel) {
  if (OnStop) OnStop(Channel);
}

void TDSMixer::DoEndFade(TDSMixerChannel* Channel) {
  if (OnEndFade) OnEndFade(Channel);
}

void TDSMixer::FreeChannels() {
  // Every channel goes, even when a stop handler fails on the way; the first failure is passed
  // on afterwards.
  std::exception_ptr failure;
  // Destroy unregisters the channel before it passes on a failure, so the list shrinks even when a
  // stop handler throws.
  while (!Channels_.empty()) {
    try {
      Channels_.back()->Destroy();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

void TDSMixer::RefillTick() {
  const std::size_t count = Channels_.size();
  bool anyPlaying = false;
  // Refilling can stop a channel and run OnStop, which may change the list. The saved count leaves
  // out channels added meanwhile, and the live size keeps the index valid after removals.
  for (std::size_t i = 0; i < count && i < Channels_.size(); ++i) {
    TDSMixerChannel* channel = Channels_[i];
    if (!channel->Playing()) continue;
    anyPlaying = true;
    channel->FillBuffer();
  }
  // The next cnPlay switches it on again.
  if (!anyPlaying) RefillTimer_->SetEnabled(false);
}

void TDSMixer::FadeTick() {
  const std::size_t count = Channels_.size();
  bool anyFading = false;
  for (std::size_t i = 0; i < count && i < Channels_.size(); ++i) {
    TDSMixerChannel* channel = Channels_[i];
    if (!channel->Fading()) continue;
    anyFading = true;
    // The last step clears the channel's fading state, yet the timer runs until a later tick finds
    // no fade left. A fade started from OnEndFade therefore carries on without a gap.
    channel->FadeStep();
  }
  if (!anyFading) FadeTimer_->SetEnabled(false);
}

void TDSMixer::StopCheck() {
  // Acts as a one-shot: it stays off unless a channel with an end still to come is found below.
  StopTimer_->SetEnabled(false);
  const std::uint32_t limit = Now() + kStopLeadMs;
  std::optional<std::uint32_t> earliest;
  // Only the channels registered now are examined; an OnStop handler may add or remove some.
  const std::size_t count = Channels_.size();
  for (std::size_t i = 0; i < count && i < Channels_.size(); ++i) {
    TDSMixerChannel* channel = Channels_[i];
    // An end tick of 0 means no end has been timed. Paused channels are left out because their
    // device position stands still; Play times them again on resuming.
    if (!channel->Playing() || channel->EndTick() == 0 || channel->Paused() || channel->Loop()) {
      continue;
    }
    // Ticks are compared by their signed distance, which stays right across the wrap of the
    // 32-bit tick count.
    if (tick_difference(channel->EndTick(), limit) <= 0) {
      // The end tick assumes the device played on in real time since it was computed. One
      // that stalled (starting up, or after an underrun) has not played that far yet: the
      // channel is timed again from what it has played instead of losing the rest of the file.
      // A file shorter than the lead itself could lose all of it, so it is stopped only once
      // played whole.
      const std::int32_t lead = channel->ShortFile() ? 0 : static_cast<std::int32_t>(kStopLeadMs);
      // With now at 1000 the limit is 1020, so an end tick of 1015 gets here; the bytes actually
      // played then decide whether the channel stops.
      if (channel->EndHeardWithin(lead)) {
        channel->Stop();
        continue;
      }
      // The new end tick takes part in the search for the earliest one below.
      channel->RetimeEnd();
    }
    if (!earliest || tick_difference(channel->EndTick(), *earliest) < 0) {
      earliest = channel->EndTick();
    }
  }
  if (!earliest) return;
  // The clock is read again because stop handlers may have taken time. An earliest end at 5000
  // with the clock at 4000 gives 980 ms, so the timer is due at 4980, where the limit reaches that
  // end.
  const std::int32_t interval =
      tick_difference(*earliest, Now()) - static_cast<std::int32_t>(kStopLeadMs);
  // An end already inside the lead gives zero or less, which would turn into a huge unsigned
  // interval, so the shortest wait of 1 ms is used.
  StopTimer_->SetInterval(interval <= 0 ? 1 : static_cast<std::uint32_t>(interval));
  StopTimer_->SetEnabled(true);
}

}  // namespace turnova
