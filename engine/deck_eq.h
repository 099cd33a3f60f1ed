#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace turnova {

// The three bands of a deck's EQ: below about 250 Hz, between, and above about 2.5 kHz.
enum class EqBand : int { Low = 0, Mid = 1, High = 2 };
inline constexpr int kEqBands = 3;

// What a deck's EQ and filter are set to. Values outside their ranges are taken at the nearest
// end; a value that is not a number counts as flat (or off).
struct DeckEqSettings {
  static constexpr double kMaxGainDb = 6.0;

  // Each band's gain in dB, from -infinity (the band is gone) to +6; 0 is flat.
  std::array<double, kEqBands> gainDb{};
  // A killed band is gone whatever its gain; letting the kill go brings the gain back.
  std::array<bool, kEqBands> kill{};
  // -1 .. 0: a low-pass whose cut-off falls as the knob goes left; 0: off; 0 .. 1: a high-pass
  // whose cut-off rises as it goes right.
  double filter = 0;

  double& Gain(EqBand band) { return gainDb[static_cast<int>(band)]; }
  bool& Kill(EqBand band) { return kill[static_cast<int>(band)]; }
  bool operator==(const DeckEqSettings&) const = default;
};

// The filter's cut-off in Hz at a knob position other than 0 (see DeckEqSettings::filter).
double FilterCutoffHz(double position);

// A deck's EQ and filter, run on the audio thread on the deck's sound at the output rate.
//
// The EQ is an isolator: two 8th-order Linkwitz-Riley crossovers split the sound into three
// bands, each band gets its gain and the three are summed. The lower half of each crossover is
// taken as its all-pass less its upper half, which is the same filter in fewer sections. At equal
// gains the sum is an all-pass, so flat is flat to rounding; a band at gain 0 is gone by the
// crossovers' 48 dB per octave (a shelving or peaking biquad at -infinity never takes its whole
// band away). The filter is two state-variable sections (a 4th-order Butterworth low- or
// high-pass), whose cut-off may move sample by sample without clicks.
//
// The main thread works out every coefficient and hands the set over through a triple buffer of
// sets made beforehand: no lock, no allocation. The audio thread ramps from what it played to a
// new set over a few milliseconds, so a turned knob never makes a step. While flat and off it
// does nothing at all, and engages (and lets go) by crossfading from (to) the untouched sound.
class DeckEq {
 public:
  // How long the audio thread takes to move to a new setting.
  static constexpr double kRampMs = 10.0;

  explicit DeckEq(std::uint32_t rate);
  DeckEq(const DeckEq&) = delete;
  DeckEq& operator=(const DeckEq&) = delete;

  // Main thread.
  void Set(const DeckEqSettings& settings);
  void SetRate(std::uint32_t rate);
  const DeckEqSettings& Settings() const { return settings_; }

  // Audio thread: takes up the latest setting; false while flat and off, when Process would
  // leave the sound as it is.
  bool Engaged();
  // Audio thread: works on `frames` interleaved stereo frames in place.
  void Process(float* stereo, std::uint32_t frames);

  // Transposed direct form II; double, so the low crossover stays exact at high rates.
  struct Biquad {
    double b0, b1, b2, a1, a2;
  };

 private:
  // Both channels at once: the left in the first lane, the right in the second.
  using Pair = double __attribute__((vector_size(16)));
  struct BiquadState {
    Pair s1{}, s2{};
  };
  // What ramps: the bands' gains, how much of the isolator is heard (the rest is the sound
  // untouched), and the filter's frequency term and the mix of its outputs.
  struct Targets {
    std::array<double, kEqBands> gains{1, 1, 1};
    double isolator = 0;
    double g = 1;
    double lowPass = 0, highPass = 0, dry = 1;
  };
  struct Coefficients {
    // The high-pass halves of the crossovers, and the all-pass each crossover's two halves sum
    // to: the lower halves are what the all-passes leave once the upper halves are taken away.
    std::array<Biquad, 4> bassHigh, trebleHigh;
    std::array<Biquad, 2> bassAllPass, trebleAllPass;
    Targets targets;
    bool filterOn = false;
    std::uint32_t rampFrames = 1;
  };
  struct State {
    std::array<BiquadState, 4> bassHigh, trebleHigh;
    // The sound through both all-passes, and the part above the bass through the treble's.
    std::array<BiquadState, 2> bassAllPass, trebleAllPass, upperAllPass;
    // Two state-variable sections, each two integrators.
    std::array<std::array<Pair, 2>, 2> filter{};
  };

  // Each filter section's three terms at a frequency term g.
  using FilterTerms = std::array<std::array<double, 3>, 2>;

  void Publish();
  void TakeUp(const Coefficients& next);
  Pair ProcessFrame(Pair x);
  static FilterTerms TermsAt(double g);
  void FlushTiny();

  // Main thread only.
  DeckEqSettings settings_;
  std::uint32_t rate_;
  int back_ = 0;

  // Handed over: the main thread fills slots_[back_] and swaps it with the middle slot, marked
  // fresh; the audio thread swaps its front slot with a fresh middle one.
  static constexpr int kFresh = 4;
  std::array<Coefficients, 3> slots_{};
  std::atomic<int> middle_{1};

  // Audio thread only.
  int front_ = 2;
  const Coefficients* current_ = nullptr;
  Targets from_, to_, now_;
  FilterTerms terms_ = TermsAt(1);
  std::uint32_t rampDone_ = 0;
  std::uint32_t rampFrames_ = 0;
  bool isolatorRunning_ = false;
  bool filterRunning_ = false;
  State state_{};
};

}  // namespace turnova
