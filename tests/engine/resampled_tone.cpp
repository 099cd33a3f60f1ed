/*
 * Renders a known sine through the software mixer at a chosen playback frequency and measures the
 * result against the same sine computed directly. Output frame i is compared with input position i
 * * Step(), so no recorded reference is needed. The measuring methods take the vector the
 * rendering methods return and index it up to Skip() + Count(), so it must be at least that long.
 */
#include "tests/engine/resampled_tone.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/dsound.h"
#include "engine/secondary_buffer.h"
#include "engine/sinc_kernel.h"
#include "engine/software_mixer.h"
#include "engine/wave_file.h"

namespace turnova {

ResampledTone::ResampledTone(double toneHz, std::uint32_t frequency, std::uint32_t openedAt)
    : toneHz_(toneHz), frequency_(frequency), openedAt_(openedAt) {}

double ResampledTone::At(double frame) const {
  return kAmplitude * std::sin(2.0 * std::numbers::pi * toneHz_ * frame / kRate);
}

// The reach is in input frames, so it is divided by the step: at half speed twice as many output
// frames are skipped.
std::uint32_t ResampledTone::Skip() const {
  return static_cast<std::uint32_t>(std::ceil((SincKernel::kMaxHalfTaps + 8) / Step()));
}

std::uint32_t ResampledTone::Count() const {
  // A 20 Hz tone at frequency 22050 is heard at 10 Hz, 4410 frames a period, so 44100 frames are
  // measured; 1000 Hz at 44100 needs only 441 and gets the minimum of 8192.
  const double periodFrames = kRate / (toneHz_ * Step());
  return std::max<std::uint32_t>(8192, static_cast<std::uint32_t>(std::ceil(10 * periodFrames)));
}

std::vector<double> ResampledTone::Mixed() const {
  return MixedInBlocks({{frequency_, Skip() + Count()}});
}

std::vector<double> ResampledTone::MixedInBlocks(const std::vector<Block>& blocks) const {
  SoftwareMixer mixer(PcmFormat(openedAt_, 2, 32));
  SecondaryBuffer buffer(mixer, PcmFormat(kRate, 1, 32), kRate * 4, DSBCAPS_CTRLFREQUENCY);
  void* first = nullptr;
  std::uint32_t length = 0;
  buffer.Lock(0, kRate * 4, &first, &length, nullptr, nullptr, 0);
  auto* samples = static_cast<std::int32_t*>(first);
  // One second of a whole-hertz tone ends where it began, so the looping buffer has no seam. The
  // amplitude below 1 keeps the scaled value inside 32 bits.
  for (std::uint32_t i = 0; i < kRate; ++i) {
    samples[i] = static_cast<std::int32_t>(std::lrint(At(i) * 2147483648.0));
  }
  buffer.Unlock(first, length, nullptr, 0);
  buffer.Play(0, 0, DSBPLAY_LOOPING);
  mixer.Add(&buffer);
  // The first frequency is set while the mixer still has the opening rate, and the format changes
  // after it; swapping the two would no longer exercise a rate change under a configured buffer.
  // The block list must not be empty.
  buffer.SetFrequency(blocks.front().frequency);
  mixer.SetFormat(PcmFormat(kRate, 2, 32));
  std::vector<double> left;
  for (const Block& block : blocks) {
    std::uint32_t frequency = 0;
    buffer.GetFrequency(&frequency);
    if (block.frequency != frequency) buffer.SetFrequency(block.frequency);
    std::vector<std::int32_t> out(2 * std::size_t{block.frames});
    mixer.Render(out.data(), block.frames);
    for (std::uint32_t i = 0; i < block.frames; ++i) {
      left.push_back(out[2 * std::size_t{i}] / 2147483648.0);
    }
  }
  // The buffer is declared after the mixer and so destroyed before it; it is taken out while both
  // still exist.
  mixer.Remove(&buffer);
  return left;
}

double ResampledTone::SnrDb(const std::vector<double>& output) const {
  double signal = 0;
  double error = 0;
  for (std::uint32_t i = Skip(); i < Skip() + Count(); ++i) {
    const double expected = At(i * Step());
    signal += expected * expected;
    error += (output[i] - expected) * (output[i] - expected);
  }
  return 10.0 * std::log10(signal / error);
}

double ResampledTone::GainDb(const std::vector<double>& output) const {
  double product = 0;
  double power = 0;
  for (std::uint32_t i = Skip(); i < Skip() + Count(); ++i) {
    const double expected = At(i * Step());
    product += output[i] * expected;
    power += expected * expected;
  }
  // Projecting the output on the exact tone gives its gain at that pitch, and error unrelated to
  // the tone largely averages out: a ratio of 0.99 is -0.09 dB.
  return 20.0 * std::log10(product / power);
}

double ResampledTone::LevelDb(const std::vector<double>& output) const {
  double power = 0;
  for (std::uint32_t i = Skip(); i < Skip() + Count(); ++i) power += output[i] * output[i];
  // A sine's mean square is half its squared amplitude, 0.4802 here. Complete silence gives minus
  // infinity, which still passes an upper limit.
  const double tonePower = kAmplitude * kAmplitude / 2;
  return 10.0 * std::log10(power / Count() / tonePower);
}

}  // namespace turnova
