#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "analysis/stream_analyser.h"

namespace turnova {

// The file's rate and channels, then its frames block by block as the analysis is fed them:
// interleaved floats and the same frames folded to mono.
struct DecodedBlockSink {
  std::function<void(double rate, int channels)> Start;
  std::function<void(const float* interleaved, const float* mono, std::size_t frames)> Block;
};

// Decodes `path` as the analysis does (the reader, then the analysis run's conversion and mono
// fold) into `sink`. Raises the reader's failure, and the reason the analysis refuses a file.
void DecodeFile(const std::string& path, const DecodedBlockSink& sink);

// Feeds the whole of `path` through `analyser` and returns what it found.
TrackAnalysis AnalyseFile(const std::string& path, StreamAnalyser& analyser);

}  // namespace turnova
