#pragma once

#include <memory>
#include <vector>

#include "analysis/stream_analyser.h"

class GetKeyMode;

namespace turnova::test {

// Queen Mary DSP's GetKeyMode as one part of the analysis, so the corpus test measures it
// beside the key analyser the console uses: the key it names most often over the track.
class QmKeyPeer : public StreamAnalyser {
 public:
  QmKeyPeer();
  ~QmKeyPeer() override;
  void Start(double rate, int channels) override;
  void Feed(const float* interleaved, const float* mono, std::size_t frames) override;
  void Finish(TrackAnalysis& result) override;

 private:
  std::unique_ptr<GetKeyMode> keyMode_;
  std::vector<double> block_;
  std::size_t filled_ = 0;
  std::size_t hop_ = 0;
  std::vector<int> votes_ = std::vector<int>(25, 0);
};

}  // namespace turnova::test
