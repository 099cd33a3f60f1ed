/*
 * Plays streams by the scheduler's clock: each running stream registers a time listener, and as
 * time moves it works out the frames due, pulls them from its mixer and appends them to its
 * recording. StartStream adds the recording and its stall entry under one index before it builds
 * the stream. Losses, stall times and the silent flag are shared state that the streams read on
 * their next step, while Move changes the running streams directly. Streams hold a reference to
 * the backend, so it has to outlive them.
 */
#include "engine/virtual_sound_backend.h"

#include <algorithm>
#include <stdexcept>

#include "engine/software_mixer.h"
#include "engine/wave_file.h"

namespace turnova {

class VirtualSoundBackend::Stream : public SoundStream {
 public:
  // Expects its recording to be the last one added, since the index is taken from the count. The
  // period and phase are copied, so a later RenderAhead leaves this stream alone, and losses
  // already listed are not its own.
  Stream(VirtualSoundBackend& backend, SoftwareMixer& mixer, Recording& recording)
      : backend_(backend),
        mixer_(mixer),
        recording_(recording),
        index_(backend.recordings_.size() - 1),
        startMs_(backend.scheduler_.elapsedMs()),
        periodMs_(backend.periodMs_),
        phaseMs_(backend.phaseMs_),
        renderedUntilMs_(startMs_),
        lossesAtStart_(backend.losses_.size()) {
    ++backend_.running_;
    backend_.streams_.push_back(this);
    home_.StartedOn(backend_.PlaceOf(recording_.device));
    listener_ = backend_.scheduler_.addTimeListener(
        [this](std::uint64_t fromMs, std::uint64_t toMs) { Play(fromMs, toMs); });
  }
  // The listener captures `this`, so it has to go before the stream does.
  ~Stream() override {
    backend_.scheduler_.removeTimeListener(listener_);
    std::erase(backend_.streams_, this);
    --backend_.running_;
  }

  const std::optional<std::string>& device() const { return recording_.device; }
  const std::optional<std::string>& playsOn() const { return playsOn_; }

  // The sound server moves the stream onto `device`, whose place is `place`; it ends the stream
  // there when its home says it was moved.
  void MoveTo(const std::optional<std::string>& device, std::uint32_t place) {
    playsOn_ = device;
    if (home_.NowOn(place)) ended_ = true;
  }

  // Sound of a stream the server moved onto this one's device, from frame `frame` of this
  // stream's time on: summed into the recording once this stream has played that far.
  void Hear(std::uint64_t frame, std::vector<std::uint8_t> bytes) {
    incoming_.push_back({frame, std::move(bytes)});
    MixIncoming();
  }

  std::uint64_t Underruns() const override { return underruns_; }

  std::optional<std::string> Failure() override {
    const Loss* loss = FirstLoss();
    if (loss == nullptr) return home_.Failure();
    return loss->reason;
  }

 private:
  // Losses are never removed from the list, so a stream that finds one stays dead even after
  // Revive or Plug.
  const Loss* FirstLoss() const {
    for (std::size_t i = lossesAtStart_; i < backend_.losses_.size(); ++i) {
      const Loss& loss = backend_.losses_[i];
      if (loss.everyDevice || loss.device == recording_.device) return &loss;
    }
    return nullptr;
  }
  bool Lost() const { return FirstLoss() != nullptr; }

  // Frames due from the stream's start until `ms`, so spans add up without rounding drift.
  std::uint64_t FramesUntil(std::uint64_t ms) const {
    // At 44100 Hz, 15 ms gives 661 frames and 30 ms gives 1323, so the second span gets 662;
    // rounding each span by itself would lose a frame.
    return (ms - startMs_) * recording_.format.nSamplesPerSec / 1000;
  }

  // How far the device has rendered when the clock reads `ms`.
  std::uint64_t RenderedBy(std::uint64_t ms) const {
    // With a start at 0, a period of 20 and a phase of 5, a clock at 3 gives 5, at 5 gives 25 and
    // at 30 gives 45.
    if (periodMs_ == 0) return ms;
    const std::uint64_t since = ms - startMs_;
    if (since < phaseMs_) return startMs_ + phaseMs_;
    return startMs_ + phaseMs_ + ((since - phaseMs_) / periodMs_ + 1) * periodMs_;
  }

  void Play(std::uint64_t, std::uint64_t toMs) {
    if (Lost() || ended_) return;
    const std::uint64_t stalledUntilMs =
        std::max(backend_.stalledUntilMs_, backend_.streamStalledUntilMs_[index_]);
    // What falls in a stall is never rendered: the device takes it up later.
    const std::uint64_t fromMs = std::max(renderedUntilMs_, stalledUntilMs);
    // Each stall that took sound from the stream is one underrun of its device.
    if (stalledUntilMs > renderedUntilMs_ && stalledUntilMs != stallCounted_) {
      stallCounted_ = stalledUntilMs;
      ++underruns_;
    }
    const std::uint64_t untilMs = RenderedBy(toMs);
    // Nothing is due inside a stall or a period already rendered; renderedUntilMs_ stays put, so
    // the next step starts from the same point.
    if (fromMs >= untilMs) return;
    renderedUntilMs_ = untilMs;
    const auto frames = static_cast<std::uint32_t>(FramesUntil(untilMs) - FramesUntil(fromMs));
    if (frames == 0) return;
    // The mixer still moves on by the same frames, so its cursors keep time while the recording
    // stays empty.
    if (backend_.silent_) {
      mixer_.Skip(frames);
      return;
    }
    const std::size_t size = static_cast<std::size_t>(frames) * recording_.format.nBlockAlign;
    const std::uint8_t silence = recording_.format.wBitsPerSample == 8 ? 0x80 : 0;
    // A stream gets here only if its home did not count the move, because MoveTo ends it
    // otherwise.
    if (playsOn_ != recording_.device) {
      std::vector<std::uint8_t> heard(size);
      home_.Render(mixer_, heard.data(), frames, silence, recording_.format.nBlockAlign);
      if (Stream* there = backend_.LatestOn(playsOn_)) {
        // The two streams may have started at different times, so the position is counted from the
        // start of the one that hears it.
        there->Hear(there->FramesUntil(fromMs), std::move(heard));
      }
      return;
    }
    auto& bytes = recording_.bytes;
    const std::size_t start = bytes.size();
    bytes.resize(start + size);
    home_.Render(mixer_, bytes.data() + start, frames, silence, recording_.format.nBlockAlign);
    MixIncoming();
  }

  // Adds what streams moved onto this device played, as far as this one has played; 16-bit
  // sound only, the format every mixer renders.
  void MixIncoming() {
    auto& bytes = recording_.bytes;
    const std::uint32_t align = recording_.format.nBlockAlign;
    // Counted from the stream's start, so positions hold across DrainRecordings.
    const std::uint64_t playedFrames = recording_.drainedFrames + bytes.size() / align;
    while (!incoming_.empty()) {
      auto& [frame, heard] = incoming_.front();
      const std::uint64_t heardFrames = heard.size() / align;
      // Waits for a later Play to record that far; the blocks behind it wait as well.
      if (frame + heardFrames > playedFrames) return;
      // A block that begins in sound already drained has nowhere to go, and is dropped without
      // being summed.
      if (recording_.format.wBitsPerSample == 16 && frame >= recording_.drainedFrames) {
        auto* into = reinterpret_cast<std::int16_t*>(bytes.data() +
                                                     (frame - recording_.drainedFrames) * align);
        const auto* from = reinterpret_cast<const std::int16_t*>(heard.data());
        for (std::size_t i = 0; i < heard.size() / 2; ++i) {
          // The sum is made as int and clamped: 30000 + 10000 gives 32767 rather than wrapping to
          // a negative sample.
          into[i] = static_cast<std::int16_t>(std::clamp(into[i] + from[i], -32768, 32767));
        }
      }
      incoming_.pop_front();
    }
  }

  VirtualSoundBackend& backend_;
  SoftwareMixer& mixer_;
  Recording& recording_;
  const std::size_t index_;
  std::uint64_t startMs_;
  std::uint32_t periodMs_;
  std::uint32_t phaseMs_;
  std::uint64_t renderedUntilMs_;
  const std::size_t lossesAtStart_;
  std::uint64_t underruns_ = 0;
  std::uint64_t stallCounted_ = 0;
  int listener_ = 0;
  StreamHome home_;
  // The device the sound server plays the stream on, and whether the server ended it.
  std::optional<std::string> playsOn_ = recording_.device;
  bool ended_ = false;
  std::deque<std::pair<std::uint64_t, std::vector<std::uint8_t>>> incoming_;
};

// Searches from the newest stream back, passing over those that were moved off the device.
VirtualSoundBackend::Stream* VirtualSoundBackend::LatestOn(const std::optional<std::string>& id) {
  for (auto stream = streams_.rbegin(); stream != streams_.rend(); ++stream) {
    if ((*stream)->device() == id && (*stream)->playsOn() == id) return *stream;
  }
  return nullptr;
}

std::uint32_t VirtualSoundBackend::PlaceOf(const std::optional<std::string>& id) const {
  for (std::size_t i = 0; i < devices_.size(); ++i) {
    if (devices_[i].id == id) return static_cast<std::uint32_t>(i);
  }
  // An unlisted device gets the number after the last, which no listed device has.
  return static_cast<std::uint32_t>(devices_.size());
}

VirtualSoundBackend::VirtualSoundBackend(VirtualScheduler& scheduler,
                                         std::vector<SoundDeviceInfo> devices, bool linked)
    : scheduler_(scheduler), devices_(std::move(devices)), linked_(linked) {}

VirtualSoundBackend::VirtualSoundBackend(VirtualScheduler& scheduler)
    : VirtualSoundBackend(scheduler, {{std::nullopt, "Virtual output", "virtual"}}) {}

HRESULT VirtualSoundBackend::EnumerateDevices(std::vector<SoundDeviceInfo>& devices) {
  if (linked_) devices.insert(devices.end(), devices_.begin(), devices_.end());
  return DS_OK;
}

HRESULT VirtualSoundBackend::CheckDevice(const std::optional<std::string>& id) {
  if (!linked_) return DSERR_NODRIVER;
  for (const SoundDeviceInfo& device : devices_) {
    if (device.id == id) return DS_OK;
  }
  return DSERR_NODRIVER;
}

HRESULT VirtualSoundBackend::StartStream(const std::optional<std::string>& id,
                                         const WAVEFORMATEX& format, SoftwareMixer& mixer,
                                         std::unique_ptr<SoundStream>& stream) {
  // Checked before anything is added, so a refused start leaves no recording behind.
  const HRESULT result = ProbeDevice(id, format);
  if (result != DS_OK) return result;
  // The stream keeps this reference; adding to the end of a deque leaves references to its
  // elements valid, as a vector would not.
  Recording& recording = recordings_.emplace_back();
  recording.device = id;
  recording.format = format;
  recording.startMs = scheduler_.elapsedMs();
  // 0 means no stall. The entry has to be pushed for every stream, or the indexes would no longer
  // match the recordings.
  streamStalledUntilMs_.push_back(startStallMs_ > 0 ? recording.startMs + startStallMs_ : 0);
  homes_.Started(id.value_or(""), id.value_or(""));
  stream = std::make_unique<Stream>(*this, mixer, recording);
  return DS_OK;
}

HRESULT VirtualSoundBackend::ProbeDevice(const std::optional<std::string>& id,
                                         const WAVEFORMATEX&) {
  const HRESULT result = CheckDevice(id);
  if (result != DS_OK) return result;
  if (lost_ || unplugged_.contains(id)) return DSERR_NODRIVER;
  // The device's own name serves as its place name, empty for the default device. A place in gone_
  // stops only a device that has started a stream before, as homes_ knows no place for the others.
  const bool mayStart =
      homes_.MayStart(id.value_or(""), [this](const std::string& place) -> std::optional<bool> {
        for (const auto& gone : gone_) {
          if (gone.value_or("") == place) return false;
        }
        return true;
      });
  return mayStart ? DS_OK : DSERR_NODRIVER;
}

void VirtualSoundBackend::Move(const std::optional<std::string>& from,
                               const std::optional<std::string>& to) {
  gone_.insert(from);
  for (Stream* stream : streams_) {
    if (stream->playsOn() == from) stream->MoveTo(to, PlaceOf(to));
  }
}

void VirtualSoundBackend::Kill(const std::string& reason) {
  // Two separate effects: the flag refuses new streams until Revive, and the listed loss ends the
  // running ones for good.
  lost_ = true;
  losses_.push_back({true, std::nullopt, reason});
}

void VirtualSoundBackend::Unplug(const std::optional<std::string>& id, const std::string& reason) {
  unplugged_.insert(id);
  losses_.push_back({false, id, reason});
}

// Counted from now, replacing the earlier end rather than adding to it.
void VirtualSoundBackend::Stall(std::uint64_t ms) { stalledUntilMs_ = scheduler_.elapsedMs() + ms; }

void VirtualSoundBackend::StallStream(std::size_t stream, std::uint64_t ms) {
  // Throws std::out_of_range for an index no stream has.
  streamStalledUntilMs_.at(stream) = scheduler_.elapsedMs() + ms;
}

void VirtualSoundBackend::RenderAhead(std::uint32_t periodMs, std::uint32_t phaseMs) {
  periodMs_ = periodMs;
  // A phase of 25 in a period of 20 becomes 5; a period of 0 is kept away from the modulo.
  phaseMs_ = periodMs == 0 ? 0 : phaseMs % periodMs;
}

void VirtualSoundBackend::DrainRecordings(const std::function<void(const Recording&)>& take) {
  for (Recording& recording : recordings_) {
    if (recording.bytes.empty()) continue;
    // `take` sees drainedFrames as the position of the first byte it is given; the count moves on
    // only afterwards.
    take(recording);
    recording.drainedFrames += recording.bytes.size() / recording.format.nBlockAlign;
    recording.bytes.clear();
  }
}

void VirtualSoundBackend::WriteWav(const std::string& path) const {
  if (recordings_.empty()) throw std::runtime_error("Nothing was played.");
  // Holds only what was played since the last DrainRecordings.
  const Recording& recording = recordings_.back();
  WriteWaveFile(path, recording.format, recording.bytes.data(), recording.bytes.size());
}

}  // namespace turnova
