/*
 * Turns knob settings into filter coefficients on the main thread and runs them over stereo frames
 * on the audio thread. Set and SetRate end in Publish, which fills a spare slot and swaps it into
 * the middle; Engaged takes a fresh slot from there, and TakeUp makes it the goal of a ramp from
 * whatever was playing. Process then moves the gains, the mix and the cut-off along that ramp
 * frame by frame and passes the sound through ProcessFrame. Engaged has to run before Process for
 * a new setting to be heard, as Process itself does not look at the middle slot.
 */
#include "engine/deck_eq.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace turnova {

namespace {

constexpr double kBassCrossoverHz = 250;
constexpr double kTrebleCrossoverHz = 2500;
// The two sections of a 4th-order Butterworth response: 1 / (2 cos(pi/8)), 1 / (2 cos(3 pi/8)).
constexpr std::array<double, 2> kButterworthQ{0.54119610014619698, 1.3065629648763766};
// The filter's cut-off at the knob's ends, and next to its centre.
constexpr double kLowPassHighestHz = 20000;
constexpr double kLowPassLowestHz = 60;
constexpr double kHighPassLowestHz = 20;
constexpr double kHighPassHighestHz = 10000;
// No frequency of the EQ goes above this share of the rate, so the coefficients stay stable
// however low the output rate is.
constexpr double kHighestShareOfRate = 0.45;
// Below this a state is noise far under the output's resolution: it is set to 0 before it
// decays into the slow subnormal range during silence.
constexpr double kTinyState = 1e-15;

enum class Shape { LowPass, HighPass, AllPass };

// A bilinear-transform biquad, divided through by a0 so that Run needs no division. The cap
// matters at low rates: at 4000 Hz a 2500 Hz corner is designed at 1800 Hz, short of the 2000 Hz
// where the sine, and alpha with it, would reach 0.
DeckEq::Biquad Design(Shape shape, double hz, double q, std::uint32_t rate) {
  const double w0 = 2 * std::numbers::pi * std::min(hz, kHighestShareOfRate * rate) / rate;
  const double cosine = std::cos(w0);
  const double alpha = std::sin(w0) / (2 * q);
  const double a0 = 1 + alpha;
  double b0 = 0, b1 = 0, b2 = 0;
  switch (shape) {
    case Shape::LowPass:
      b0 = b2 = (1 - cosine) / 2;
      b1 = 1 - cosine;
      break;
    case Shape::HighPass:
      b0 = b2 = (1 + cosine) / 2;
      b1 = -(1 + cosine);
      break;
    case Shape::AllPass:
      b0 = 1 - alpha;
      b1 = -2 * cosine;
      b2 = 1 + alpha;
      break;
  }
  return {b0 / a0, b1 / a0, b2 / a0, -2 * cosine / a0, (1 - alpha) / a0};
}

// An 8th-order Linkwitz-Riley half: the 4th-order Butterworth sections, each twice.
std::array<DeckEq::Biquad, 4> LinkwitzRiley(Shape shape, double hz, std::uint32_t rate) {
  // Squaring the Butterworth response puts both halves 6 dB down at the crossover, which lets them
  // sum to the two-section all-pass made in Publish.
  const DeckEq::Biquad first = Design(shape, hz, kButterworthQ[0], rate);
  const DeckEq::Biquad second = Design(shape, hz, kButterworthQ[1], rate);
  return {first, first, second, second};
}

template <class Pair>
Pair Run(const DeckEq::Biquad& c, Pair& s1, Pair& s2, Pair x) {
  const Pair y = c.b0 * x + s1;
  // s1 takes in the old s2, so it has to be updated before s2 is.
  s1 = c.b1 * x - c.a1 * y + s2;
  s2 = c.b2 * x - c.a2 * y;
  return y;
}

template <std::size_t N, class States, class Pair>
Pair Cascade(const std::array<DeckEq::Biquad, N>& sections, States& states, Pair x) {
  for (std::size_t i = 0; i < N; ++i) x = Run(sections[i], states[i].s1, states[i].s2, x);
  return x;
}

// -infinity dB comes out of pow as exactly 0, and +6 as about 1.995. The NaN test has to come
// before std::min, which would hand a NaN first argument through.
double BandGain(double db, bool kill) {
  if (kill) return 0;
  if (std::isnan(db)) return 1;
  return std::pow(10.0, std::min(db, DeckEqSettings::kMaxGainDb) / 20);
}

}  // namespace

// Equal knob steps multiply the cut-off by equal factors: 0.5 gives 20 * sqrt(500), about 447 Hz,
// and -0.5 gives 20000 * sqrt(0.003), about 1095 Hz.
double FilterCutoffHz(double position) {
  if (position > 0) {
    return kHighPassLowestHz * std::pow(kHighPassHighestHz / kHighPassLowestHz, position);
  }
  return kLowPassHighestHz * std::pow(kLowPassLowestHz / kLowPassHighestHz, -position);
}

DeckEq::DeckEq(std::uint32_t rate) : rate_(rate) { Publish(); }

void DeckEq::Set(const DeckEqSettings& settings) {
  settings_ = settings;
  Publish();
}

void DeckEq::SetRate(std::uint32_t rate) {
  rate_ = rate;
  Publish();
}

void DeckEq::Publish() {
  Coefficients& c = slots_[static_cast<std::size_t>(back_)];
  c.bassHigh = LinkwitzRiley(Shape::HighPass, kBassCrossoverHz, rate_);
  c.trebleHigh = LinkwitzRiley(Shape::HighPass, kTrebleCrossoverHz, rate_);
  for (std::size_t i = 0; i < c.trebleAllPass.size(); ++i) {
    c.bassAllPass[i] = Design(Shape::AllPass, kBassCrossoverHz, kButterworthQ[i], rate_);
    c.trebleAllPass[i] = Design(Shape::AllPass, kTrebleCrossoverHz, kButterworthQ[i], rate_);
  }

  Targets& t = c.targets;
  // The slot may still hold an older setting, so the targets go back to flat and off first.
  t = Targets{};
  for (std::size_t band = 0; band < kEqBands; ++band) {
    t.gains[band] = BandGain(settings_.gainDb[band], settings_.kill[band]);
    if (t.gains[band] != 1) t.isolator = 1;
  }
  const double filter = std::isnan(settings_.filter) ? 0 : std::clamp(settings_.filter, -1.0, 1.0);
  c.filterOn = filter != 0;
  if (c.filterOn) {
    const double hz = std::min(FilterCutoffHz(filter), kHighestShareOfRate * rate_);
    t.g = std::tan(std::numbers::pi * hz / rate_);
    t.lowPass = filter < 0 ? 1 : 0;
    t.highPass = filter > 0 ? 1 : 0;
    t.dry = 0;
  }
  // 441 frames at 44100 Hz. At least 1, since with 0 Process would skip the ramp and now_ would
  // not reach the targets.
  c.rampFrames = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(rate_ * kRampMs / 1000));
  // At the start back_ is 0 and the middle 1, so the first exchange stores 4 (slot 0, fresh) and
  // back_ becomes 1. If the audio thread has taken nothing since the last Publish, the slot that
  // comes back holds that unheard setting, and the next Publish overwrites it.
  back_ = middle_.exchange(back_ | kFresh, std::memory_order_acq_rel) & ~kFresh;
}

bool DeckEq::Engaged() {
  if ((middle_.load(std::memory_order_relaxed) & kFresh) != 0) {
    // The relaxed load was only a peek; the acquire here is what makes the slot's contents
    // visible. Only this thread clears the flag, so the slot swapped in is still a fresh one.
    front_ = middle_.exchange(front_, std::memory_order_acq_rel) & ~kFresh;
    TakeUp(slots_[static_cast<std::size_t>(front_)]);
  }
  return isolatorRunning_ || filterRunning_;
}

void DeckEq::TakeUp(const Coefficients& next) {
  current_ = &next;
  // Starting from now_ rather than from the old target avoids a jump when a setting arrives in the
  // middle of a ramp.
  from_ = now_;
  to_ = next.targets;
  if (!isolatorRunning_ && to_.isolator > 0) {
    state_.bassHigh = state_.trebleHigh = {};
    state_.bassAllPass = state_.trebleAllPass = state_.upperAllPass = {};
    isolatorRunning_ = true;
  }
  if (next.filterOn && !filterRunning_) {
    // Engaging: the filter starts from rest at its new cut-off while the sound crossfades in.
    state_.filter = {};
    // Without this the cut-off would sweep in from wherever it was last left.
    from_.g = to_.g;
    filterRunning_ = true;
  } else if (!next.filterOn) {
    // Letting go: the cut-off stays while the untouched sound crossfades back.
    to_.g = from_.g;
  }
  rampFrames_ = next.rampFrames;
  rampDone_ = 0;
}

DeckEq::FilterTerms DeckEq::TermsAt(double g) {
  FilterTerms terms{};
  for (std::size_t i = 0; i < terms.size(); ++i) {
    const double k = 1 / kButterworthQ[i];
    const double a1 = 1 / (1 + g * (g + k));
    terms[i] = {a1, g * a1, g * g * a1};
  }
  return terms;
}

DeckEq::Pair DeckEq::ProcessFrame(Pair x) {
  State& s = state_;
  Pair y = x;
  if (isolatorRunning_) {
    const Coefficients& c = *current_;
    // The sound through both crossovers' all-passes, the part above the bass through the
    // treble's, and the treble.
    const Pair all =
        Cascade(c.trebleAllPass, s.trebleAllPass, Cascade(c.bassAllPass, s.bassAllPass, x));
    const Pair upper = Cascade(c.bassHigh, s.bassHigh, x);
    const Pair upperAll = Cascade(c.trebleAllPass, s.upperAllPass, upper);
    const Pair high = Cascade(c.trebleHigh, s.trebleHigh, upper);
    // low = all - upperAll and mid = upperAll - high, each band at its gain.
    const std::array<double, kEqBands>& g = now_.gains;
    // With equal gains the last two terms vanish and leave the all-pass; with gains 0, 1, 1 only
    // upperAll remains, the sound without its bass.
    const Pair bands = g[0] * all + (g[1] - g[0]) * upperAll + (g[2] - g[1]) * high;
    y = x + now_.isolator * (bands - x);
  }
  if (filterRunning_) {
    for (std::size_t i = 0; i < terms_.size(); ++i) {
      // A trapezoidal state-variable section: v1 the band-pass, v2 the low-pass.
      std::array<Pair, 2>& ic = s.filter[i];
      const std::array<double, 3>& a = terms_[i];
      const Pair v3 = y - ic[1];
      const Pair v1 = a[0] * ic[0] + a[1] * v3;
      const Pair v2 = ic[1] + a[1] * ic[0] + a[2] * v3;
      ic[0] = 2 * v1 - ic[0];
      ic[1] = 2 * v2 - ic[1];
      const Pair highPass = y - v1 / kButterworthQ[i] - v2;
      y = now_.lowPass * v2 + now_.highPass * highPass + now_.dry * y;
    }
  }
  return y;
}

void DeckEq::Process(float* stereo, std::uint32_t frames) {
  for (std::uint32_t i = 0; i < frames; ++i) {
    if (rampDone_ < rampFrames_) {
      // Counting first makes the last step land on t = 1. The count lives on between calls, so a
      // ramp may span several blocks.
      ++rampDone_;
      const double t = static_cast<double>(rampDone_) / rampFrames_;
      const auto mix = [t](double from, double to) { return from + (to - from) * t; };
      for (std::size_t band = 0; band < kEqBands; ++band) {
        now_.gains[band] = mix(from_.gains[band], to_.gains[band]);
      }
      now_.isolator = mix(from_.isolator, to_.isolator);
      now_.g = mix(from_.g, to_.g);
      now_.lowPass = mix(from_.lowPass, to_.lowPass);
      now_.highPass = mix(from_.highPass, to_.highPass);
      now_.dry = mix(from_.dry, to_.dry);
      if (filterRunning_) terms_ = TermsAt(now_.g);
      if (rampDone_ == rampFrames_) {
        // Settled: what is no longer heard stops running.
        now_ = to_;
        if (now_.isolator == 0) isolatorRunning_ = false;
        if (now_.dry == 1 && now_.lowPass == 0 && now_.highPass == 0) filterRunning_ = false;
      }
    }
    const Pair y = ProcessFrame(Pair{stereo[2 * i], stereo[2 * i + 1]});
    stereo[2 * i] = static_cast<float>(y[0]);
    stereo[2 * i + 1] = static_cast<float>(y[1]);
  }
  FlushTiny();
}

void DeckEq::FlushTiny() {
  State& state = state_;
  const auto flush = [](Pair& value) {
    for (int lane = 0; lane < 2; ++lane) {
      if (std::abs(value[lane]) < kTinyState) value[lane] = 0;
    }
  };
  for (auto* sections : {&state.bassHigh, &state.trebleHigh}) {
    for (BiquadState& section : *sections) {
      flush(section.s1);
      flush(section.s2);
    }
  }
  for (auto* sections : {&state.bassAllPass, &state.trebleAllPass, &state.upperAllPass}) {
    for (BiquadState& section : *sections) {
      flush(section.s1);
      flush(section.s2);
    }
  }
  for (std::array<Pair, 2>& section : state.filter) {
    flush(section[0]);
    flush(section[1]);
  }
}

}  // namespace turnova
