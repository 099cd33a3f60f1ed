#include "tests/support/decoded_file.h"

#include <vector>

#include "engine/audio_decoder.h"
#include "engine/pcm_samples.h"

namespace turnova {

void DecodeFile(const std::string& path, const DecodedBlockSink& sink) {
  constexpr std::uint32_t kBlockFrames = 4096;
  std::unique_ptr<AudioDecoder> decoder = OpenDecoder(path);
  const WAVEFORMATEX& format = decoder->Format();
  const int channels = format.nChannels;
  const unsigned bits = format.wBitsPerSample;
  sink.Start(format.nSamplesPerSec, channels);
  std::vector<std::uint8_t> bytes(std::size_t{kBlockFrames} * format.nBlockAlign);
  std::vector<float> interleaved(std::size_t{kBlockFrames} * channels), mono(kBlockFrames);
  while (std::uint32_t frames = decoder->Read(bytes.data(), kBlockFrames)) {
    for (std::uint32_t frame = 0; frame < frames; ++frame) {
      float sum = 0;
      for (int c = 0; c < channels; ++c) {
        std::size_t sample = std::size_t{frame} * channels + c;
        interleaved[sample] = ReadSample(&bytes[sample * bits / 8], bits);
        sum += interleaved[sample];
      }
      mono[frame] = sum / channels;
    }
    sink.Block(interleaved.data(), mono.data(), frames);
  }
}

TrackAnalysis AnalyseFile(const std::string& path, StreamAnalyser& analyser) {
  DecodeFile(path, {[&](double rate, int channels) { analyser.Start(rate, channels); },
                    [&](const float* interleaved, const float* mono, std::size_t frames) {
                      analyser.Feed(interleaved, mono, frames);
                    }});
  TrackAnalysis result;
  analyser.Finish(result);
  return result;
}

}  // namespace turnova
