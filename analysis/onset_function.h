#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

class DetectionFunction;

namespace turnova {

// How strongly notes start, about 86 times a second, from a stream of mono frames: the stream is
// averaged down to about 11 kHz, and each step of ~11.6 ms gives one value of the complex
// spectral difference. Alongside it the energy of a few frequency bands, for where the harmony
// changes, and a fine envelope for where each sound begins. Keeps only these (about 8 MB for an
// hour: 4.3 MB of steps and bands, 1.8 MB of envelope), never the frames.
class OnsetFunction {
 public:
  static constexpr int kBands = 6;

  explicit OnsetFunction(double rate);
  ~OnsetFunction();
  OnsetFunction(const OnsetFunction&) = delete;
  OnsetFunction& operator=(const OnsetFunction&) = delete;

  // Samples from -1 to 1; others are taken as silence (not numbers) or full scale.
  void Feed(const float* mono, std::size_t frames);

  // One value per step, gathered from where they are kept.
  std::vector<double> Values() const { return {values_.begin(), values_.end()}; }
  std::size_t Steps() const { return values_.size(); }
  // The bands' levels in steps of kBandStepDb above kBandFloorDb, kBands per step.
  std::vector<std::uint8_t> Bands() const { return {bands_.begin(), bands_.end()}; }
  static constexpr double kBandStepDb = 0.5;
  static constexpr double kBandFloorDb = -100;

  // How loud the averaged stream's changes are, hop by hop (about 2 ms each): the energy
  // of its first difference, which rises where a sound starts even under held notes, in steps of
  // kEnvelopeStepDb above kEnvelopeFloorDb. Hop n covers EnvelopeHopSeconds() from n times that.
  const std::deque<std::uint8_t>& Envelope() const { return envelope_; }
  double EnvelopeHopSeconds() const { return static_cast<double>(hop_) / decimatedRate_; }
  static constexpr double kEnvelopeStepDb = 0.5;
  static constexpr double kEnvelopeFloorDb = -120;

  // The rate and step the function's steps are counted in (the averaged stream's).
  double StepRate() const { return decimatedRate_; }
  std::size_t Step() const { return step_; }
  // About the time in the stream, in seconds, a step's value belongs to: where the notes that
  // raise it start lies within a step of it, and is found in the envelope.
  double StepSeconds(double step) const;

 private:
  void Push(double sample);
  void PushEnvelope(double sample);

  std::size_t factor_;
  double decimatedRate_;
  std::size_t step_;
  std::unique_ptr<DetectionFunction> detection_;
  // The averaging of `factor_` input frames into one.
  double sum_ = 0;
  std::size_t summed_ = 0;
  // The last frame of the averaged stream, two steps long, filled to `filled_`.
  std::vector<double> frame_;
  std::size_t filled_ = 0;
  // Where each band starts in the spectrum, and where the last ends.
  std::array<std::size_t, kBands + 1> bandBins_{};
  // These two and the envelope grow in blocks, never by copying the whole: what a long stream
  // leaves is what they hold.
  std::deque<double> values_;
  std::deque<std::uint8_t> bands_;
  // The envelope's hop in averaged frames, the energy summed over the hop so far, and the last
  // averaged frame.
  std::size_t hop_;
  double hopEnergy_ = 0;
  std::size_t hopFilled_ = 0;
  double previous_ = 0;
  std::deque<std::uint8_t> envelope_;
};

}  // namespace turnova
