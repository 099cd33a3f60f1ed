#include "engine/key_lock.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/pcm_samples.h"
#include "engine/stream_resampler.h"

namespace turnova {

namespace {

using RubberBand::RubberBandStretcher;

// In real time, the channels stretched together so the stereo image stays where it was, all of
// it on the refilling thread. The stretcher changes the tempo only: Rubber Band's own pitch
// shift resamples too, with a resampler that took two fifths of a locked deck's time, where the
// channels' resampler takes a thirtieth of it.
constexpr RubberBandStretcher::Options kOptions = RubberBandStretcher::OptionProcessRealTime |
                                                  RubberBandStretcher::OptionChannelsTogether |
                                                  RubberBandStretcher::OptionThreadingNever;

RubberBandStretcher::Options EngineOption(KeyLockEngine engine) {
  return engine == KeyLockEngine::kFiner ? RubberBandStretcher::OptionEngineFiner
                                         : RubberBandStretcher::OptionEngineFaster;
}

constexpr std::size_t kBlockFrames = 1024;
// How much of the file before a seek's frame the stretcher hears first.
constexpr std::int64_t kSettlingFrames = 8192;
// The most frames one call hands the stretcher.
constexpr std::size_t kMaxProcessFrames = 16384;

// Beyond these the shift would be more artefact than music; the speed is still the channel's.
constexpr double kLowestSpeed = 0.25;
constexpr double kHighestSpeed = 4.0;

std::uint32_t FrequencyFor(double speed, std::uint32_t rate) {
  if (!(speed > 0)) speed = 1.0;
  return static_cast<std::uint32_t>(
      std::lround(std::clamp(speed, kLowestSpeed, kHighestSpeed) * rate));
}

// The frames the resampler reads, as it reads them.
constexpr unsigned kStretchedBits = 32;
constexpr unsigned kStretchedFrameBytes = 2 * kStretchedBits / 8;
WAVEFORMATEX StretchedFormat(std::uint32_t rate) {
  return WAVEFORMATEX{WAVE_FORMAT_PCM, 2, rate, rate * kStretchedFrameBytes, kStretchedFrameBytes,
                      kStretchedBits,  0};
}
// The frames the resampler may read beyond the last one it passes.
constexpr std::size_t kResamplerReach = 2 * SincKernel::kMaxHalfTaps + 2;
// Passed frames are dropped from the front once there are this many: a few blocks, so what
// the refills touch stays small enough to stay in the cache.
constexpr std::size_t kCompactFrames = 1 << 12;

void DropFront(std::vector<std::vector<float>>& planes, std::size_t frames) {
  for (auto& plane : planes) plane.erase(plane.begin(), plane.begin() + frames);
}

}  // namespace

KeyLockDecoder::KeyLockDecoder(AudioDecoder& source, std::int64_t frame, double speed,
                               KeyLockEngine engine)
    : source_(source),
      engine_(engine),
      frequency_(FrequencyFor(speed, source.Format().nSamplesPerSec)),
      channels_(source.Format().nChannels),
      bits_(source.Format().wBitsPerSample),
      crossfadeFrames_(static_cast<std::uint32_t>(
          std::max(1.0, std::round(source.Format().nSamplesPerSec * kCrossfadeSeconds)))),
      dry_(channels_),
      wet_(channels_),
      scratch_(channels_),
      resampled_(channels_) {
  format_ = source.Format();
  frames_ = source.Frames();
  const WAVEFORMATEX stretched = StretchedFormat(format_.nSamplesPerSec);
  for (unsigned c = 0; c < channels_; c += 2) {
    auto& pair = pairs_.emplace_back(ResamplerInput{
        c, std::min(c + 1, channels_ - 1), {}, std::make_unique<StreamResampler>(stretched)});
    // A deck slowed down reads the file faster than its rate, band-limited.
    pair.resampler->ReserveScaling();
  }
  MakeStretcher();
  Restart(frame);
}

KeyLockDecoder::~KeyLockDecoder() = default;

double KeyLockDecoder::StretchRatio() const {
  return static_cast<double>(format_.nSamplesPerSec) / frequency_;
}

void KeyLockDecoder::MakeStretcher() {
  stretcher_ = std::make_unique<RubberBandStretcher>(
      format_.nSamplesPerSec, channels_, kOptions | EngineOption(engine_), StretchRatio(), 1.0);
  stretcher_->setMaxProcessSize(kMaxProcessFrames);
}

void KeyLockDecoder::SetSpeed(double speed) {
  const std::uint32_t frequency = FrequencyFor(speed, format_.nSamplesPerSec);
  if (frequency == frequency_) return;
  frequency_ = frequency;
  stretcher_->setTimeRatio(StretchRatio());
  restartPending_ = true;
}

void KeyLockDecoder::SetEngine(KeyLockEngine engine) {
  if (engine == engine_) return;
  engine_ = engine;
  MakeStretcher();
  restartPending_ = true;
}

void KeyLockDecoder::Release() {
  if (releasing_) return;
  // A crossfade in that has not finished turns round from where it got to.
  faded_ = crossfadeFrames_ - std::min<std::uint64_t>(faded_, crossfadeFrames_);
  releasing_ = true;
}

std::uint32_t KeyLockDecoder::FramesLeft() const {
  if (!releasing_) return std::numeric_limits<std::uint32_t>::max();
  return crossfadeFrames_ -
         static_cast<std::uint32_t>(std::min<std::uint64_t>(faded_, crossfadeFrames_));
}

void KeyLockDecoder::Seek(std::int64_t frame) {
  // Back to the start right after the end: the read-ahead has gone on with it already.
  if (frame == 0 && next_ == frames_ && !sourceEnded_ && !restartPending_) {
    next_ = 0;
    return;
  }
  Restart(frame);
  // A seek breaks the sound anyway: the shifted sound starts at once.
  if (!releasing_) faded_ = crossfadeFrames_;
}

void KeyLockDecoder::Restart(std::int64_t frame) {
  const std::int64_t from = std::max<std::int64_t>(0, frame - kSettlingFrames);
  source_.Seek(from);
  next_ = frame;
  fed_ = from;
  settling_ = static_cast<std::size_t>(frame - from);
  restartPending_ = false;
  stretcher_->reset();
  for (auto& plane : dry_) plane.clear();
  for (auto& plane : wet_) plane.clear();
  for (ResamplerInput& pair : pairs_) {
    pair.frames.clear();
    pair.resampler->Reset();
  }
  passed_ = 0;
  resampleFirst_ = frequency_ < format_.nSamplesPerSec;
  sourceEnded_ = false;
  // Silence before the first frame, so the stretcher's first output frames line up with it.
  std::size_t pad = stretcher_->getPreferredStartPad();
  const std::size_t limit = kMaxProcessFrames;
  for (auto& plane : scratch_) plane.assign(std::min(pad, limit), 0.0f);
  std::vector<const float*> planes(channels_);
  for (unsigned c = 0; c < channels_; ++c) planes[c] = scratch_[c].data();
  while (pad > 0) {
    const std::size_t n = std::min(pad, limit);
    stretcher_->process(planes.data(), n, false);
    pad -= n;
  }
  delay_ = stretcher_->getStartDelay();
  Collect();
}

bool KeyLockDecoder::Feed() {
  if (sourceEnded_) return false;
  const std::size_t wanted =
      std::clamp(stretcher_->getSamplesRequired(), kBlockFrames, kMaxProcessFrames);
  block_.resize(wanted * format_.nBlockAlign);
  // Up to the file's end: the block after it starts again from the file's start.
  const auto asked = static_cast<std::uint32_t>(std::min<std::int64_t>(
      static_cast<std::int64_t>(wanted), std::max<std::int64_t>(frames_ - fed_, 0)));
  const std::uint32_t got = source_.Read(block_.data(), asked);
  const unsigned bytes = bits_ / 8;
  std::vector<const float*> planes(channels_);
  for (unsigned c = 0; c < channels_; ++c) {
    scratch_[c].resize(got);
    const std::uint8_t* sample = block_.data() + c * bytes;
    for (std::uint32_t i = 0; i < got; ++i, sample += format_.nBlockAlign) {
      scratch_[c][i] = ReadSample(sample, bits_);
    }
    dry_[c].insert(dry_[c].end(), scratch_[c].begin(), scratch_[c].end());
    planes[c] = scratch_[c].data();
  }
  fed_ += got;
  if (fed_ >= frames_ && frames_ > 0) {
    source_.Seek(0);
    fed_ = 0;
  } else if (got < asked || got == 0) {
    // A stream that yields less than it said it holds: what it gave is all there is.
    sourceEnded_ = true;
  }
  if (resampleFirst_) {
    KeepForResampler(scratch_, 0, got);
    for (auto& plane : resampled_) plane.clear();
    Resample(resampled_);
    for (unsigned c = 0; c < channels_; ++c) planes[c] = resampled_[c].data();
    stretcher_->process(planes.data(), resampled_[0].size(), sourceEnded_);
  } else {
    stretcher_->process(planes.data(), got, sourceEnded_);
  }
  Collect();
  return true;
}

void KeyLockDecoder::Collect() {
  std::vector<float*> planes(channels_);
  for (int available = stretcher_->available(); available > 0;
       available = stretcher_->available()) {
    const auto n = static_cast<std::size_t>(available);
    for (unsigned c = 0; c < channels_; ++c) {
      scratch_[c].resize(n);
      planes[c] = scratch_[c].data();
    }
    stretcher_->retrieve(planes.data(), n);
    const std::size_t dropped = std::min(delay_, n);
    delay_ -= dropped;
    if (resampleFirst_) {
      for (unsigned c = 0; c < channels_; ++c) {
        wet_[c].insert(wet_[c].end(), scratch_[c].begin() + static_cast<std::ptrdiff_t>(dropped),
                       scratch_[c].end());
      }
    } else {
      KeepForResampler(scratch_, dropped, n);
    }
  }
  if (!resampleFirst_) Resample(wet_);
}

void KeyLockDecoder::KeepForResampler(const std::vector<std::vector<float>>& planes,
                                      std::size_t from, std::size_t to) {
  for (ResamplerInput& pair : pairs_) {
    std::size_t at = pair.frames.size();
    pair.frames.resize(at + (to - from) * kStretchedFrameBytes);
    for (std::size_t i = from; i < to; ++i, at += kStretchedFrameBytes) {
      WriteSample(&pair.frames[at], kStretchedBits, planes[pair.left][i]);
      WriteSample(&pair.frames[at + kStretchedFrameBytes / 2], kStretchedBits,
                  planes[pair.right][i]);
    }
  }
}

void KeyLockDecoder::Resample(std::vector<std::vector<float>>& into) {
  const std::size_t kept = pairs_.front().frames.size() / kStretchedFrameBytes - passed_;
  if (kept <= kResamplerReach) return;
  // As many frames as pass no more of what is kept than is there beyond the reach.
  const auto frames = static_cast<std::uint32_t>(std::uint64_t{kept - kResamplerReach} *
                                                 frequency_ / format_.nSamplesPerSec);
  if (frames == 0) return;
  std::uint64_t passed = 0;
  for (ResamplerInput& pair : pairs_) {
    mix_.assign(2 * std::size_t{frames}, 0.0f);
    const StreamResampler::Ring ring{
        pair.frames.data(), static_cast<std::uint32_t>(pair.frames.size() / kStretchedFrameBytes),
        static_cast<std::uint32_t>(passed_)};
    passed = pair.resampler
                 ->Mix(ring, mix_.data(), frames, format_.nSamplesPerSec, frequency_, {1.0f, 1.0f},
                       std::numeric_limits<std::uint64_t>::max())
                 .passed;
    into[pair.left].reserve(into[pair.left].size() + frames);
    for (std::uint32_t i = 0; i < frames; ++i) into[pair.left].push_back(mix_[2 * i]);
    if (pair.right != pair.left) {
      into[pair.right].reserve(into[pair.right].size() + frames);
      for (std::uint32_t i = 0; i < frames; ++i) into[pair.right].push_back(mix_[2 * i + 1]);
    }
  }
  passed_ += passed;
  if (passed_ >= kCompactFrames) {
    for (ResamplerInput& pair : pairs_) {
      pair.frames.erase(
          pair.frames.begin(),
          pair.frames.begin() + static_cast<std::ptrdiff_t>(passed_ * kStretchedFrameBytes));
    }
    passed_ = 0;
  }
}

std::uint32_t KeyLockDecoder::Read(void* buffer, std::uint32_t frames) {
  if (restartPending_) Restart(next_);
  auto* out = static_cast<std::uint8_t*>(buffer);
  const unsigned bytes = bits_ / 8;
  std::uint32_t done = 0;
  while (done < frames && next_ < frames_) {
    std::size_t ready = std::min(dry_[0].size(), wet_[0].size());
    if (settling_ > 0 && ready > 0) {
      const std::size_t dropped = std::min(settling_, ready);
      DropFront(dry_, dropped);
      DropFront(wet_, dropped);
      settling_ -= dropped;
      continue;
    }
    ready = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(ready), frames_ - next_));
    if (ready == 0) {
      if (Feed()) continue;
      if (dry_[0].empty()) break;
      // The stretcher has given all it will: whatever of the file's end it kept back is silence.
      for (unsigned c = 0; c < channels_; ++c) wet_[c].resize(dry_[c].size(), 0.0f);
      continue;
    }
    const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(frames - done, ready));
    for (std::uint32_t i = 0; i < n; ++i, ++faded_) {
      const double t = std::min(1.0, static_cast<double>(faded_) / crossfadeFrames_);
      const auto wetGain = static_cast<float>(releasing_ ? 1.0 - t : t);
      for (unsigned c = 0; c < channels_; ++c) {
        const float value = dry_[c][i] + (wet_[c][i] - dry_[c][i]) * wetGain;
        WriteSample(out + c * bytes, bits_, value);
      }
      out += format_.nBlockAlign;
    }
    DropFront(dry_, n);
    DropFront(wet_, n);
    done += n;
    next_ += n;
  }
  return done;
}

}  // namespace turnova
