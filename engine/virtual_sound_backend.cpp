#include "engine/virtual_sound_backend.h"

#include <algorithm>
#include <stdexcept>

#include "engine/software_mixer.h"
#include "engine/wave_file.h"

namespace turnova {

class VirtualSoundBackend::Stream : public SoundStream {
 public:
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
    listener_ = backend_.scheduler_.addTimeListener(
        [this](std::uint64_t fromMs, std::uint64_t toMs) { Play(fromMs, toMs); });
  }
  ~Stream() override {
    backend_.scheduler_.removeTimeListener(listener_);
    --backend_.running_;
  }

  std::uint64_t Underruns() const override { return underruns_; }

  std::optional<std::string> Failure() override {
    const Loss* loss = FirstLoss();
    if (loss == nullptr) return std::nullopt;
    return loss->reason;
  }

 private:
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
    return (ms - startMs_) * recording_.format.nSamplesPerSec / 1000;
  }

  // How far the device has rendered when the clock reads `ms`.
  std::uint64_t RenderedBy(std::uint64_t ms) const {
    if (periodMs_ == 0) return ms;
    const std::uint64_t since = ms - startMs_;
    if (since < phaseMs_) return startMs_ + phaseMs_;
    return startMs_ + phaseMs_ + ((since - phaseMs_) / periodMs_ + 1) * periodMs_;
  }

  void Play(std::uint64_t, std::uint64_t toMs) {
    if (Lost()) return;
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
    if (fromMs >= untilMs) return;
    renderedUntilMs_ = untilMs;
    const auto frames = static_cast<std::uint32_t>(FramesUntil(untilMs) - FramesUntil(fromMs));
    if (frames == 0) return;
    if (backend_.silent_) {
      mixer_.Skip(frames);
      return;
    }
    auto& bytes = recording_.bytes;
    const std::size_t start = bytes.size();
    bytes.resize(start + static_cast<std::size_t>(frames) * recording_.format.nBlockAlign);
    mixer_.Render(bytes.data() + start, frames);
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
};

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
  const HRESULT result = ProbeDevice(id, format);
  if (result != DS_OK) return result;
  Recording& recording = recordings_.emplace_back();
  recording.device = id;
  recording.format = format;
  recording.startMs = scheduler_.elapsedMs();
  streamStalledUntilMs_.push_back(startStallMs_ > 0 ? recording.startMs + startStallMs_ : 0);
  stream = std::make_unique<Stream>(*this, mixer, recording);
  return DS_OK;
}

HRESULT VirtualSoundBackend::ProbeDevice(const std::optional<std::string>& id,
                                         const WAVEFORMATEX&) {
  const HRESULT result = CheckDevice(id);
  if (result != DS_OK) return result;
  return lost_ || unplugged_.contains(id) ? DSERR_NODRIVER : DS_OK;
}

void VirtualSoundBackend::Kill(const std::string& reason) {
  lost_ = true;
  losses_.push_back({true, std::nullopt, reason});
}

void VirtualSoundBackend::Unplug(const std::optional<std::string>& id, const std::string& reason) {
  unplugged_.insert(id);
  losses_.push_back({false, id, reason});
}

void VirtualSoundBackend::Stall(std::uint64_t ms) { stalledUntilMs_ = scheduler_.elapsedMs() + ms; }

void VirtualSoundBackend::StallStream(std::size_t stream, std::uint64_t ms) {
  streamStalledUntilMs_.at(stream) = scheduler_.elapsedMs() + ms;
}

void VirtualSoundBackend::RenderAhead(std::uint32_t periodMs, std::uint32_t phaseMs) {
  periodMs_ = periodMs;
  phaseMs_ = periodMs == 0 ? 0 : phaseMs % periodMs;
}

void VirtualSoundBackend::DrainRecordings(const std::function<void(const Recording&)>& take) {
  for (Recording& recording : recordings_) {
    if (recording.bytes.empty()) continue;
    take(recording);
    recording.drainedFrames += recording.bytes.size() / recording.format.nBlockAlign;
    recording.bytes.clear();
  }
}

void VirtualSoundBackend::WriteWav(const std::string& path) const {
  if (recordings_.empty()) throw std::runtime_error("Nothing was played.");
  const Recording& recording = recordings_.back();
  WriteWaveFile(path, recording.format, recording.bytes.data(), recording.bytes.size());
}

}  // namespace turnova
