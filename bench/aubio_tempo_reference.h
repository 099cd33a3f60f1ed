#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace turnova::bench {

// aubio's tempo tracker fed a stream, for comparison: its last tempo and the beats it marked.
class AubioTempoReference {
 public:
  explicit AubioTempoReference(double rate);
  ~AubioTempoReference();
  void Feed(const float* mono, std::size_t frames);
  double Bpm() const;
  const std::vector<double>& BeatSeconds() const { return beats_; }

 private:
  struct State;
  std::unique_ptr<State> state_;
  std::vector<double> beats_;
};

}  // namespace turnova::bench
