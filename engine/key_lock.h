#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio_decoder.h"
#include "engine/key_lock_engine.h"

namespace RubberBand {
class RubberBandStretcher;
}

namespace turnova {

class StreamResampler;

// Keeps a file's key while its channel plays faster or slower. The frames it reads from the
// decoder underneath are pitch-shifted by the inverse of the playback speed, so the device's own
// change of rate brings them back to the file's key; how many frames there are, and which frame
// of the file each one stands for, do not change. The shift is Rubber Band's time stretch by the
// inverse of the speed and a resampling at the speed by the channels' own resampler: the file
// resampled first when the deck plays slower, the stretched sound after when it plays faster,
// so the stretcher, which is most of the cost, works on the shorter of the two. The stretcher's
// delay is read ahead and dropped, so frame n out is frame n in, shifted, and position, seek and
// end stay exact.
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

  // The playback speed the shift undoes: the channel's frequency over the file's rate. A new
  // speed, or a new engine, starts the stretcher afresh at the next frame read.
  void SetSpeed(double speed);
  void SetEngine(KeyLockEngine engine);
  KeyLockEngine Engine() const { return engine_; }
  // From now on the shifted sound gives way to the file's own within the crossfade; FramesLeft()
  // then says how many frames remain before the source can be read directly again.
  void Release();
  std::uint32_t FramesLeft() const;

  std::uint32_t Read(void* buffer, std::uint32_t frames) override;
  void Seek(std::int64_t frame) override;

 private:
  // Two channels of what is resampled (one twice for a mono file or an odd last channel) and
  // the resampler that reads them. The frames are kept as 32-bit PCM, the resampler's input,
  // from the first one it has not passed yet.
  struct ResamplerInput {
    unsigned left;
    unsigned right;
    std::vector<std::uint8_t> frames;
    std::unique_ptr<StreamResampler> resampler;
  };

  void MakeStretcher();
  // How many stretched frames one frame handed out moves on by, as the stretcher sees it.
  double StretchRatio() const;
  // Starts the stretcher afresh at `frame`, fed from a little before it.
  void Restart(std::int64_t frame);
  // Feeds one block of the source to the stretcher; false once the source has nothing more.
  bool Feed();
  // Takes what the stretcher has ready: into the wet frames, or to be resampled into them.
  void Collect();
  // Keeps the frames `from` to `to` of `planes` for the resampler, and resamples all it can of
  // what is kept, onto the end of `into`.
  void KeepForResampler(const std::vector<std::vector<float>>& planes, std::size_t from,
                        std::size_t to);
  void Resample(std::vector<std::vector<float>>& into);

  AudioDecoder& source_;
  KeyLockEngine engine_;
  // The speed as a channel frequency at the file's rate, clamped to where the shift is music.
  std::uint32_t frequency_;
  std::unique_ptr<RubberBand::RubberBandStretcher> stretcher_;
  std::vector<ResamplerInput> pairs_;
  // Whether the file is resampled before the stretch (a deck slower than the file) or the
  // stretched sound after it.
  bool resampleFirst_ = false;
  // Frames of each pair the resampler has passed (dropped from the front now and then).
  std::size_t passed_ = 0;
  // A new speed or engine waits for the next read or seek, which starts the stretcher afresh.
  bool restartPending_ = false;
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
  // The source's frames not yet handed out (dry) and the shifted ones that match them (wet),
  // per channel, both starting at the next frame to hand out.
  std::vector<std::vector<float>> dry_;
  std::vector<std::vector<float>> wet_;
  std::vector<std::uint8_t> block_;
  std::vector<std::vector<float>> scratch_;
  std::vector<std::vector<float>> resampled_;
  std::vector<float> mix_;
  // Crossfade state: frames handed out since the crossfade began and which way it goes.
  std::uint64_t faded_ = 0;
  bool releasing_ = false;
};

}  // namespace turnova
