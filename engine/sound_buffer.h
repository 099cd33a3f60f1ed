#pragma once

#include <cstdint>

#include "engine/deck_eq.h"
#include "engine/dsound.h"

namespace turnova {

// What a buffer of an output device offers; every call answers with a result code.
class SoundBuffer {
 public:
  virtual ~SoundBuffer() = default;

  virtual HRESULT GetCurrentPosition(std::uint32_t* play, std::uint32_t* write) = 0;
  virtual HRESULT SetCurrentPosition(std::uint32_t position) = 0;
  // Bytes played since the play position was last set, however often the buffer looped.
  virtual HRESULT GetPlayedBytes(std::uint64_t* bytes) = 0;
  virtual HRESULT GetVolume(std::int32_t* volume) = 0;
  virtual HRESULT SetVolume(std::int32_t volume) = 0;
  virtual HRESULT SetPan(std::int32_t pan) = 0;
  virtual HRESULT GetFrequency(std::uint32_t* frequency) = 0;
  virtual HRESULT SetFrequency(std::uint32_t frequency) = 0;
  // The EQ and filter the buffer is heard through.
  virtual HRESULT SetEq(const DeckEqSettings& settings) = 0;
  // A gain of the buffer's own (a factor) on top of its volume and pan, which may lift it too.
  virtual HRESULT SetGain(float gain) = 0;
  // The next play's first frame sounds only after `frames` frames of the output have passed
  // (silence meanwhile): a start placed on a frame of the output, not on a timer's tick.
  virtual HRESULT DelayStart(std::uint64_t frames) = 0;
  // For the next `frames` frames of the output the buffer plays at `frequency`, then at its own
  // frequency again: a short, exact change of its speed.
  virtual HRESULT Nudge(std::uint32_t frequency, std::uint64_t frames) = 0;
  virtual HRESULT Lock(std::uint32_t offset, std::uint32_t bytes, void** first,
                       std::uint32_t* firstLength, void** second, std::uint32_t* secondLength,
                       std::uint32_t flags) = 0;
  virtual HRESULT Unlock(void* first, std::uint32_t firstLength, void* second,
                         std::uint32_t secondLength) = 0;
  virtual HRESULT Play(std::uint32_t reserved, std::uint32_t priority, std::uint32_t flags) = 0;
  virtual HRESULT Stop() = 0;
  virtual HRESULT GetFormat(WAVEFORMATEX* format, std::uint32_t size, std::uint32_t* written) = 0;
  virtual HRESULT SetFormat(const WAVEFORMATEX* format) = 0;
  // A streaming buffer plays what is written into it once: its writer writes on from where the
  // play position was last set, in order, and where the writing has not gone on far enough the
  // cursor waits and plays silence, one underrun of the device, until it does. Without this the
  // ring loops over whatever it holds.
  virtual HRESULT SetStreaming(bool streaming) = 0;
};

}  // namespace turnova
