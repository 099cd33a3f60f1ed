#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio_decoder.h"

namespace RubberBand {
class RubberBandStretcher;
}

namespace turnova {

// Rubber Band's engines: R3 ("finer") sounds better, R2 ("faster") costs less. bench/key_lock_bench
// measured R3 at 8-10 times real time for one deck on one core, short of the 20 that keeps two
// locked decks under a tenth of a core, and R2 at 21-37 times with its pitch within 2 cents: the
// decks use R2.
enum class KeyLockEngine { kFiner, kFaster };

// Keeps a file's key while its channel plays faster or slower. The frames it reads from the
// decoder underneath are pitch-shifted by the inverse of the playback speed, so the device's own
// change of rate brings them back to the file's key; how many frames there are, and which frame
// of the file each one stands for, do not change. The stretcher's delay is read ahead and
// dropped, so frame n out is frame n in, shifted, and position, seek and end stay exact.
//
// Past the file's end the read-ahead goes on with its start, as a channel's buffer does, so a
// return to frame 0 right after the end carries on without a break; any other seek starts the
// stretcher again a little before the frame asked for, so it is settled there.
class KeyLockDecoder final : public AudioDecoder {
 public:
  // How long the shifted sound takes to replace the file's own sound (or to give way to it).
  static constexpr double kCrossfadeSeconds = 0.010;

  // Starts at `frame`, where the source stands, crossfading in from the source's own sound.
  KeyLockDecoder(AudioDecoder& source, std::int64_t frame, double speed,
                 KeyLockEngine engine = KeyLockEngine::kFaster);
  ~KeyLockDecoder() override;

  // The playback speed the shift undoes: the channel's frequency over the file's rate.
  void SetSpeed(double speed);
  // From now on the shifted sound gives way to the file's own within the crossfade; FramesLeft()
  // then says how many frames remain before the source can be read directly again.
  void Release();
  std::uint32_t FramesLeft() const;

  std::uint32_t Read(void* buffer, std::uint32_t frames) override;
  void Seek(std::int64_t frame) override;

 private:
  // Starts the stretcher afresh at `frame`, fed from a little before it.
  void Restart(std::int64_t frame);
  // Feeds one block of the source to the stretcher; false once the source has nothing more.
  bool Feed();
  void Collect();

  AudioDecoder& source_;
  std::unique_ptr<RubberBand::RubberBandStretcher> stretcher_;
  unsigned channels_;
  unsigned bits_;
  std::uint32_t crossfadeFrames_;
  // Frames still to drop from the stretcher's output before it lines up with its input.
  std::size_t delay_ = 0;
  // Frames fed only to settle the stretcher, still to drop from both queues.
  std::size_t settling_ = 0;
  // The file's frame handed out next, and the one the source reads next.
  std::int64_t next_ = 0;
  std::int64_t fed_ = 0;
  bool sourceEnded_ = false;
  // The source's frames not yet handed out (dry) and the stretcher's matching output (wet),
  // per channel, both starting at the next frame to hand out.
  std::vector<std::vector<float>> dry_;
  std::vector<std::vector<float>> wet_;
  std::vector<std::uint8_t> block_;
  std::vector<std::vector<float>> scratch_;
  // Crossfade state: frames handed out since the crossfade began and which way it goes.
  std::uint64_t faded_ = 0;
  bool releasing_ = false;
};

}  // namespace turnova
