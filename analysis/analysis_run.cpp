/*
 * Splits a track's frames into blocks of at most 4096, folds them to mono and passes both forms to
 * the analysers it owns. Start must succeed first: it stores the format that both feeding methods
 * read and sizes the buffers they write to. PCM enters at FeedPcm, which converts a block and
 * hands it to FeedFloat; float input goes straight to FeedFloat. Finish then gathers one result
 * from the analysers.
 */
#include "analysis/analysis_run.h"

#include <algorithm>
#include <type_traits>

#include "engine/pcm_samples.h"

namespace turnova {

AnalysisRun::AnalysisRun(std::vector<std::unique_ptr<StreamAnalyser>> analysers)
    : analysers_(std::move(analysers)) {}

std::string AnalysisRun::Start(const WAVEFORMATEX& format) {
  // The checks come before any member changes, so a refused format starts no analyser and leaves
  // the buffers as they were.
  if (!IsMixablePcm(format)) return "formato de áudio não suportado";
  if (format.nChannels > kMaxChannels) return "canais demais";
  if (format.nSamplesPerSec < kMinRate || format.nSamplesPerSec > kMaxRate) {
    return "taxa de amostragem fora do alcance";
  }
  format_ = format;
  interleaved_.assign(kBlockFrames * format.nChannels, 0.0f);
  mono_.assign(kBlockFrames, 0.0f);
  for (auto& analyser : analysers_) analyser->Start(format.nSamplesPerSec, format.nChannels);
  return {};
}

void AnalysisRun::FeedPcm(const std::uint8_t* bytes, std::size_t size) {
  const std::size_t frameBytes = format_.nBlockAlign;
  const unsigned bits = format_.wBitsPerSample;
  // The frame size is zero until Start has succeeded, so this division depends on it. 10000 frames
  // go through as 4096, 4096 and 1808.
  std::size_t frames = size / frameBytes;
  while (frames > 0) {
    const std::size_t now = std::min(frames, kBlockFrames);
    const std::size_t samples = now * format_.nChannels;
    // One loop per sample size, so that each is a plain conversion the compiler can vectorise.
    const auto convert = [&](auto bitsConstant) {
      constexpr unsigned kBits = decltype(bitsConstant)::value;
      for (std::size_t i = 0; i < samples; ++i) {
        interleaved_[i] = ReadSample(bytes + i * (kBits / 8), kBits);
      }
    };
    switch (bits) {
      case 8:
        convert(std::integral_constant<unsigned, 8>{});
        break;
      case 16:
        convert(std::integral_constant<unsigned, 16>{});
        break;
      case 24:
        convert(std::integral_constant<unsigned, 24>{});
        break;
      default:
        convert(std::integral_constant<unsigned, 32>{});
        break;
    }
    // At most kBlockFrames frames are passed, so FeedFloat's own loop runs once.
    FeedFloat(interleaved_.data(), now);
    bytes += now * frameBytes;
    frames -= now;
  }
}

void AnalysisRun::FeedFloat(const float* interleaved, std::size_t frames) {
  const unsigned channels = format_.nChannels;
  const float scale = 1.0f / static_cast<float>(channels);
  while (frames > 0) {
    const std::size_t now = std::min(frames, kBlockFrames);
    if (channels == 2) {
      // The common case, in a loop of its own the compiler vectorises.
      for (std::size_t f = 0; f < now; ++f) {
        mono_[f] = (interleaved[2 * f] + interleaved[2 * f + 1]) * 0.5f;
      }
    } else {
      for (std::size_t f = 0; f < now; ++f) {
        const float* frame = interleaved + f * channels;
        float sum = 0;
        for (unsigned c = 0; c < channels; ++c) sum += frame[c];
        // The mean keeps mono in the range of the channels: four channels at 0.5 give 0.5, not 2.
        mono_[f] = sum * scale;
      }
    }
    for (auto& analyser : analysers_) analyser->Feed(interleaved, mono_.data(), now);
    interleaved += now * channels;
    frames -= now;
  }
}

TrackAnalysis AnalysisRun::Finish() {
  TrackAnalysis result;
  // The analysers fill the same result, in the order given to the constructor.
  for (auto& analyser : analysers_) analyser->Finish(result);
  return result;
}

}  // namespace turnova
