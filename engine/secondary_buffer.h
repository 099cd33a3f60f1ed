#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/deck_eq.h"
#include "engine/sound_buffer.h"
#include "engine/stream_resampler.h"

namespace turnova {

class CueSend;
class SoftwareMixer;

// A looping ring of bytes in its own PCM format, played into the mixer at its own volume, pan
// and frequency. The main thread writes the ring (never where the cursor reads) and sets the
// controls; the audio thread reads the ring and publishes the play cursor. Controls and cursor
// pass between the two through atomics only; the EQ's setting through its own hand-over.
class SecondaryBuffer : public SoundBuffer {
 public:
  // `format` must be mixable PCM and `bytes` a non-zero multiple of its block alignment.
  SecondaryBuffer(SoftwareMixer& mixer, const WAVEFORMATEX& format, std::uint32_t bytes,
                  std::uint32_t flags);
  ~SecondaryBuffer() override;

  HRESULT GetCurrentPosition(std::uint32_t* play, std::uint32_t* write) override;
  HRESULT SetCurrentPosition(std::uint32_t position) override;
  HRESULT GetPlayedBytes(std::uint64_t* bytes) override;
  HRESULT GetVolume(std::int32_t* volume) override;
  HRESULT SetVolume(std::int32_t volume) override;
  HRESULT SetPan(std::int32_t pan) override;
  HRESULT GetFrequency(std::uint32_t* frequency) override;
  HRESULT SetFrequency(std::uint32_t frequency) override;
  HRESULT SetEq(const DeckEqSettings& settings) override;
  HRESULT SetGain(float gain) override;
  HRESULT DelayStart(std::uint64_t frames) override;
  HRESULT Nudge(std::uint32_t frequency, std::uint64_t frames) override;
  HRESULT Lock(std::uint32_t offset, std::uint32_t bytes, void** first, std::uint32_t* firstLength,
               void** second, std::uint32_t* secondLength, std::uint32_t flags) override;
  HRESULT Unlock(void* first, std::uint32_t firstLength, void* second,
                 std::uint32_t secondLength) override;
  HRESULT Play(std::uint32_t reserved, std::uint32_t priority, std::uint32_t flags) override;
  HRESULT Stop() override;
  HRESULT GetFormat(WAVEFORMATEX* format, std::uint32_t size, std::uint32_t* written) override;
  HRESULT SetFormat(const WAVEFORMATEX* format) override;
  HRESULT SetStreaming(bool streaming) override;

  std::uint32_t FrameCount() const { return frameCount_; }
  std::uint32_t BlockAlign() const { return format_.nBlockAlign; }
  // Main thread: from now on the frames the cursor passes also go to `send` (none: nowhere). A
  // render under way with the former send is finished when this returns.
  void SetCueSend(CueSend* send);
  // For a buffer a cue send writes into, from the feeding buffer's audio thread. HoldForFeeder:
  // the feeder has run dry; once this buffer's audio thread sees it, it plays silence and its
  // cursor stands where it is. ResumeForFeeder, when the feeder plays again: true when this
  // buffer is holding, and then its cursor is where the feeder writes on from, up to
  // ReleaseForFeeder; false when it never held (and now plays on).
  void HoldForFeeder();
  bool ResumeForFeeder();
  void ReleaseForFeeder();
  // Main thread: whether a feeder's hold is asked or under way.
  bool HeldForFeeder() const { return feederHold_.load(std::memory_order_acquire) != kPlays; }
  // Main thread: readies the resampler for an output at `outputRate`, which this buffer's
  // frequency may be faster than.
  void PrepareForOutputRate(std::uint32_t outputRate);

  // Audio thread: adds `frames` stereo frames at `outputRate` into `mix` and moves the cursor.
  void MixInto(float* mix, std::uint32_t frames, std::uint32_t outputRate);
  // Audio thread: moves the cursor as MixInto would, without working out the sound.
  void Skip(std::uint32_t frames, std::uint32_t outputRate);

 private:
  static constexpr std::uint32_t kNoSeek = 0xFFFFFFFFu;
  // A feeder's hold: none, asked for, taken up by this buffer's audio thread.
  static constexpr std::uint32_t kPlays = 0;
  static constexpr std::uint32_t kHoldAsked = 1;
  static constexpr std::uint32_t kHolding = 2;
  // Frames resampled into the EQ's block at a time.
  static constexpr std::uint32_t kEqBlockFrames = 512;

  // Takes up a requested seek; false when the buffer is not playing.
  bool StartPass();
  // The first of `frames` output frames that still wait for a delayed start: they are taken off
  // the delay and stay silent.
  std::uint32_t TakeStartDelay(std::uint32_t frames);
  // The frequency of the next output frames, at most `*part` of them: a nudge under way holds
  // for what is left of it. `*nudge` is what was left, for PassNudge.
  std::uint32_t FrequencyFor(std::uint32_t* part, std::uint64_t* nudge);
  // `part` output frames of a nudge that had `nudge` frames left have been played.
  void PassNudge(std::uint64_t nudge, std::uint32_t part);
  // Mixes `frames` output frames at `frequency`, through the EQ when it is engaged; false when
  // it mixed fewer (see Resample).
  bool MixPart(float* mix, std::uint32_t frames, std::uint32_t outputRate, std::uint32_t frequency);
  // The frames the cursor may still pass: up to where a streaming buffer's writing ends. A
  // streaming buffer that has run dry counts one underrun and starts afresh when it goes on.
  std::uint64_t FramesWritten(std::uint64_t wanted);
  // Main thread, streaming buffers only: what an unlock wrote.
  void NoteWritten(void* first, std::uint32_t firstLength, void* second,
                   std::uint32_t secondLength);
  // Notes a streaming buffer that has just run dry.
  void NoteStarved();
  // Moves the cursor on by `frames` frames, stopping a buffer played once at its end; false
  // when it stopped.
  bool MoveCursor(std::uint64_t frames, bool looping);
  // Adds up to `frames` frames into `mix` and moves the cursor; false when it mixed fewer (a
  // buffer played once met its end, a streaming one what was written).
  bool Resample(float* mix, std::uint32_t frames, std::uint32_t outputRate,
                std::uint32_t frequency);
  void PublishCursor();
  // Hands the frames the cursor is about to pass to the cue send, if there is one.
  void SendToCue(std::uint64_t frames);
  void UpdateGains();
  void PrepareFor(std::uint32_t frequency, std::uint32_t outputRate);

  SoftwareMixer& mixer_;
  const WAVEFORMATEX format_;
  const std::uint32_t flags_;
  const std::uint32_t frameCount_;
  std::vector<std::uint8_t> ring_;

  // Shared with the audio thread.
  std::atomic<std::uint32_t> cursor_{0};  // bytes
  std::atomic<std::uint64_t> played_{0};  // frames since the last seek
  std::atomic<std::uint32_t> seekTo_{kNoSeek};
  std::atomic<std::uint32_t> unlocks_{0};
  std::atomic<bool> playing_{false};
  std::atomic<bool> looping_{false};
  std::atomic<std::uint32_t> frequency_;
  std::atomic<float> leftGain_{1.0f};
  std::atomic<float> rightGain_{1.0f};
  std::atomic<CueSend*> cueSend_{nullptr};
  std::atomic<bool> streaming_{false};
  std::atomic<std::uint32_t> feederHold_{kPlays};
  // Frames written on from the play position last set, in order.
  std::atomic<std::uint64_t> writtenFrames_{0};
  // Output frames the next play still waits before its first frame.
  std::atomic<std::uint64_t> startDelay_{0};
  // A nudge: the frequency, and the output frames it still holds for (0: none).
  std::atomic<std::uint32_t> nudgeFrequency_{0};
  std::atomic<std::uint64_t> nudgeFrames_{0};

  // Main thread only.
  std::int32_t volume_ = 0;
  std::int32_t pan_ = 0;
  float gain_ = 1.0f;
  // Streaming buffers: where the play position was last set, and the bytes written on from
  // there in order.
  std::uint32_t writeOrigin_ = 0;
  std::uint64_t writtenBytes_ = 0;

  // Audio thread only.
  std::uint32_t cursorFrame_ = 0;
  std::uint64_t playedFrames_ = 0;
  bool starved_ = false;
  StreamResampler resampler_;
  DeckEq eq_;
  std::array<float, 2 * kEqBlockFrames> eqBlock_{};
};

}  // namespace turnova
