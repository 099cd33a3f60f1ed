#include "analysis/key_analyser.h"

#include <dsp/rateconversion/Decimator.h>
#include <dsp/transforms/FFT.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace turnova {

namespace {

// The decimated signal is at least this fast, so the pitch classes reach B6 (1976 Hz).
constexpr double kMinDecimatedRate = 4000;
// Samples of the decimated signal per decimator block.
constexpr std::size_t kDecimatedBlock = 512;
constexpr double kLowestHz = 65.4;     // C2
constexpr double kHighestHz = 2000.0;  // above B6
// Below this level a spectrum is left out: silence says nothing of the key.
constexpr double kQuietFrameEnergy = 1e-6;

// Key profiles (Krumhansl and Kessler's probe-tone ratings), from the tonic upwards.
constexpr std::array<double, 12> kMajorProfile = {6.35, 2.23, 3.48, 2.33, 4.38, 4.09,
                                                  2.52, 5.19, 2.39, 3.66, 2.29, 2.88};
constexpr std::array<double, 12> kMinorProfile = {6.33, 2.68, 3.52, 5.38, 2.60, 3.53,
                                                  2.54, 4.75, 3.98, 2.69, 3.34, 3.17};

double Correlation(const std::array<double, 12>& chroma, const std::array<double, 12>& profile,
                   int tonic) {
  const double chromaMean = std::accumulate(chroma.begin(), chroma.end(), 0.0) / 12.0;
  const double profileMean = std::accumulate(profile.begin(), profile.end(), 0.0) / 12.0;
  double product = 0, chromaSquares = 0, profileSquares = 0;
  for (int pc = 0; pc < 12; ++pc) {
    const double x = chroma[pc] - chromaMean;
    const double y = profile[(pc - tonic + 12) % 12] - profileMean;
    product += x * y;
    chromaSquares += x * x;
    profileSquares += y * y;
  }
  return product / std::sqrt(chromaSquares * profileSquares);
}

}  // namespace

KeyAnalyser::KeyAnalyser() = default;
KeyAnalyser::~KeyAnalyser() = default;

void KeyAnalyser::Start(double rate, int) {
  int factor = 1;
  while (rate / (factor * 2) >= kMinDecimatedRate) factor *= 2;
  decimatedRate_ = rate / factor;
  // Averaging groups of frames brings the stream down to twice the rate cheaply; its gain falls
  // to nothing at the new rate and its multiples, so what it folds into the pitch classes is
  // weak. One decimator's low-pass filter then halves the rate.
  averaging_ = static_cast<std::size_t>(factor > 1 ? factor / 2 : 1);
  if (factor > 1) {
    staged_.assign(kDecimatedBlock * 2, 0.0);
    decimator_ = std::make_unique<Decimator>(static_cast<unsigned>(staged_.size()), 2u);
  } else {
    staged_.assign(kDecimatedBlock, 0.0);
  }
  decimated_.assign(kDecimatedBlock, 0.0);

  // About 0.7 s per spectrum: bins 1-2 Hz apart, a third of a semitone at C2.
  std::size_t size = 1;
  while (static_cast<double>(size) < decimatedRate_ * 0.7) size *= 2;
  fft_ = std::make_unique<FFTReal>(static_cast<int>(size));
  frame_.assign(size, 0.0);
  windowed_.assign(size, 0.0);
  magnitude_.assign(size, 0.0);
  window_.resize(size);
  for (std::size_t i = 0; i < size; ++i) {
    window_[i] = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) /
                                      static_cast<double>(size));
  }
  binClass_.assign(size / 2, -1);
  binWeight_.assign(size / 2, 0.0);
  for (std::size_t k = 1; k < size / 2; ++k) {
    const double hz = static_cast<double>(k) * decimatedRate_ / static_cast<double>(size);
    if (hz < kLowestHz || hz > kHighestHz || hz > decimatedRate_ * 0.45) continue;
    const double pitch = 12.0 * std::log2(hz / 440.0) + 69.0;
    const double nearest = std::round(pitch);
    // Bins at a semitone's centre count most, those between two semitones not at all.
    const double weight = std::cos(std::numbers::pi * (pitch - nearest));
    binClass_[k] = static_cast<int>(nearest) % 12;
    binWeight_[k] = weight * weight;
  }
}

void KeyAnalyser::Feed(const float*, const float* mono, std::size_t frames) {
  for (std::size_t i = 0; i < frames; ++i) {
    sum_ += mono[i];
    if (++summed_ < averaging_) continue;
    staged_[stagedCount_++] = sum_ / static_cast<double>(averaging_);
    sum_ = 0;
    summed_ = 0;
    if (stagedCount_ < staged_.size()) continue;
    stagedCount_ = 0;
    if (decimator_) {
      decimator_->process(staged_.data(), decimated_.data());
      Decimated(decimated_.data(), kDecimatedBlock);
    } else {
      Decimated(staged_.data(), kDecimatedBlock);
    }
  }
}

void KeyAnalyser::Decimated(const double* samples, std::size_t count) {
  while (count > 0) {
    const std::size_t now = std::min(count, frame_.size() - frameFilled_);
    std::copy(samples, samples + now, frame_.begin() + static_cast<std::ptrdiff_t>(frameFilled_));
    frameFilled_ += now;
    samples += now;
    count -= now;
    if (frameFilled_ < frame_.size()) break;
    Spectrum();
    // Half-overlapping spectra.
    const std::size_t half = frame_.size() / 2;
    std::copy(frame_.begin() + static_cast<std::ptrdiff_t>(half), frame_.end(), frame_.begin());
    frameFilled_ = half;
  }
}

void KeyAnalyser::Spectrum() {
  double energy = 0;
  for (std::size_t i = 0; i < frame_.size(); ++i) {
    windowed_[i] = frame_[i] * window_[i];
    energy += frame_[i] * frame_[i];
  }
  if (energy / static_cast<double>(frame_.size()) < kQuietFrameEnergy) return;
  fft_->forwardMagnitude(windowed_.data(), magnitude_.data());
  std::array<double, 12> chroma{};
  for (std::size_t k = 0; k < binClass_.size(); ++k) {
    if (binClass_[k] >= 0)
      chroma[static_cast<std::size_t>(binClass_[k])] += binWeight_[k] * magnitude_[k];
  }
  // Each spectrum counts alike, loud or soft.
  const double peak = *std::max_element(chroma.begin(), chroma.end());
  if (peak <= 0) return;
  for (int pc = 0; pc < 12; ++pc) chroma_[pc] += chroma[pc] / peak;
}

std::optional<MusicalKey> KeyAnalyser::BestKey(const std::array<double, 12>& chroma) {
  const double low = *std::min_element(chroma.begin(), chroma.end());
  const double high = *std::max_element(chroma.begin(), chroma.end());
  if (!(high > 0) || (high - low) < high * 0.05) return std::nullopt;
  std::optional<MusicalKey> best;
  double bestScore = -2;
  for (int tonic = 0; tonic < 12; ++tonic) {
    for (const bool minor : {false, true}) {
      const double score = Correlation(chroma, minor ? kMinorProfile : kMajorProfile, tonic);
      if (score > bestScore) {
        bestScore = score;
        best = MusicalKey{tonic, minor};
      }
    }
  }
  return best;
}

void KeyAnalyser::Finish(TrackAnalysis& result) { result.Key = BestKey(chroma_); }

}  // namespace turnova
