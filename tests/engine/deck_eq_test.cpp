// A deck's EQ and filter: the responses measured with tones, the knobs turned while the mixer
// plays, and the channel that keeps its setting whatever buffer it plays on.
#include "engine/deck_eq.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

#include "engine/secondary_buffer.h"
#include "engine/software_mixer.h"
#include "engine/wave_file.h"
#include "engine/wave_format.h"
#include "tests/engine/channel_test_support.h"
#include "tests/engine/sound_test_support.h"

namespace turnova {
namespace {

constexpr std::uint32_t kRate = 44100;
constexpr double kMinusInfinity = -std::numeric_limits<double>::infinity();

// A tone near `hz` whose period is a whole number of frames, so whole periods measure exactly.
struct Probe {
  std::uint32_t period;
  double hz() const { return static_cast<double>(kRate) / period; }
};
Probe Near(double hz) { return {static_cast<std::uint32_t>(std::lround(kRate / hz))}; }

// The EQ's gain in dB for a steady tone near `hz`, once the EQ has settled.
double ResponseDb(const DeckEqSettings& settings, double hz) {
  DeckEq eq(kRate);
  eq.Set(settings);
  eq.Engaged();
  const Probe probe = Near(hz);
  const std::uint32_t settle = kRate / 2 / probe.period * probe.period + probe.period;
  const std::uint32_t measured =
      std::max<std::uint32_t>(kRate / 5 / probe.period, 4) * probe.period;
  constexpr double kAmplitude = 0.25;
  std::vector<float> stereo(2 * std::size_t{settle + measured});
  for (std::size_t i = 0; i < stereo.size() / 2; ++i) {
    const auto value = static_cast<float>(
        kAmplitude *
        std::sin(2 * std::numbers::pi * static_cast<double>(i % probe.period) / probe.period));
    stereo[2 * i] = stereo[2 * i + 1] = value;
  }
  eq.Process(stereo.data(), static_cast<std::uint32_t>(stereo.size() / 2));
  double sum = 0;
  for (std::size_t i = settle; i < settle + measured; ++i) {
    sum += double{stereo[2 * i]} * stereo[2 * i] + double{stereo[2 * i + 1]} * stereo[2 * i + 1];
  }
  const double rms = std::sqrt(sum / (2.0 * measured));
  return 20 * std::log10(rms / (kAmplitude / std::numbers::sqrt2));
}

DeckEqSettings Gains(double low, double mid, double high) {
  DeckEqSettings settings;
  settings.gainDb = {low, mid, high};
  return settings;
}

DeckEqSettings Killed(EqBand band) {
  DeckEqSettings settings;
  settings.Kill(band) = true;
  return settings;
}

struct ResponseCase {
  const char* name;
  DeckEqSettings settings;
  std::vector<double> hz;
  double lowestDb;
  double highestDb;
};

TEST(DeckEq, MeasuredResponses) {
  const std::vector<double> everywhere = {20,  40,   63,   100,  160,  250,  400,   630,
                                          800, 1000, 1600, 2500, 4000, 6300, 10000, 16000};
  const ResponseCase cases[] = {
      {"flat is untouched", DeckEqSettings{}, everywhere, -0.0001, 0.0001},
      // A gain a hair below 0 dB runs the isolator: its bands still sum to flat.
      {"isolator at its flattest", Gains(0, -0.01, 0), everywhere, -0.1, 0.1},
      {"isolator with every band a little up", Gains(0.05, 0.05, 0.05), everywhere, -0.1, 0.1},
      {"low killed: its band", Killed(EqBand::Low), {20, 40, 63, 100}, -400, -40},
      {"low killed: the rest", Killed(EqBand::Low), {1000, 4000, 10000, 16000}, -0.1, 0.1},
      {"low at -inf dB", Gains(kMinusInfinity, 0, 0), {40, 63, 100}, -400, -40},
      {"mid killed: its band", Killed(EqBand::Mid), {600, 800, 1000}, -400, -40},
      {"mid killed: the rest", Killed(EqBand::Mid), {20, 40, 10000, 16000}, -0.1, 0.1},
      {"high killed: its band", Killed(EqBand::High), {6300, 10000, 16000}, -400, -40},
      {"high killed: the rest", Killed(EqBand::High), {20, 63, 100}, -0.1, 0.1},
      {"low +6 dB", Gains(6, 0, 0), {40, 63}, 5.8, 6.1},
      {"mid +6 dB", Gains(0, 6, 0), {800}, 5.8, 6.1},
      {"high +6 dB", Gains(0, 0, 6), {10000, 16000}, 5.8, 6.1},
      {"above +6 dB is +6 dB", Gains(0, 0, 40), {10000}, 5.8, 6.1},
      {"low -12 dB", Gains(-12, 0, 0), {40}, -12.2, -11.8},
      {"a kill overrides the gain",
       [] {
         DeckEqSettings settings = Gains(0, 6, 0);
         settings.Kill(EqBand::Mid) = true;
         return settings;
       }(),
       {800},
       -400,
       -40},
      {"not a number is flat", Gains(std::nan(""), 0, 0), everywhere, -0.0001, 0.0001},
  };
  for (const ResponseCase& c : cases) {
    for (const double hz : c.hz) {
      const double db = ResponseDb(c.settings, hz);
      EXPECT_GE(db, c.lowestDb) << c.name << " at " << Near(hz).hz() << " Hz";
      EXPECT_LE(db, c.highestDb) << c.name << " at " << Near(hz).hz() << " Hz";
    }
  }
}

DeckEqSettings Filter(double position) {
  DeckEqSettings settings;
  settings.filter = position;
  return settings;
}

TEST(DeckEq, FilterCutsAtItsCutoffWhichMovesMonotonicallyWithTheKnob) {
  const std::vector<double> lowPass = {-0.1, -0.25, -0.4, -0.55, -0.7, -0.85, -1};
  const std::vector<double> highPass = {0.1, 0.25, 0.4, 0.55, 0.7, 0.85, 1};
  for (const std::vector<double>* side : {&lowPass, &highPass}) {
    double previous = FilterCutoffHz((*side)[0]);
    for (const double position : *side) {
      const double hz = FilterCutoffHz(position);
      if (position != (*side)[0] && position < 0) {
        EXPECT_LT(hz, previous) << position;
      } else if (position != (*side)[0]) {
        EXPECT_GT(hz, previous) << position;
      }
      previous = hz;
      // A 4th-order Butterworth, 3 dB down at the cut-off, measured at the probes beside it.
      for (const double near : {hz / 2, hz / 1.2, hz, hz * 1.2, hz * 2}) {
        if (near > 18000) continue;
        const double probe = Near(near).hz();
        const double ratio =
            std::tan(std::numbers::pi * probe / kRate) / std::tan(std::numbers::pi * hz / kRate);
        const double power = std::pow(position < 0 ? ratio : 1 / ratio, 8);
        const double expected = -10 * std::log10(1 + power);
        EXPECT_NEAR(ResponseDb(Filter(position), probe), expected, 0.1)
            << position << " (cut-off " << hz << " Hz) at " << probe << " Hz";
      }
    }
  }
  // A tone in the middle is taken down further at every step the knob goes out.
  for (const std::vector<double>* side : {&lowPass, &highPass}) {
    double previous = 1;
    for (const double position : *side) {
      const double db = ResponseDb(Filter(position), 1000);
      EXPECT_LT(db, previous) << position;
      previous = db;
    }
  }
  EXPECT_LT(ResponseDb(Filter(-1), 1000), -60);
  EXPECT_LT(ResponseDb(Filter(1), 1000), -60);
  EXPECT_GT(ResponseDb(Filter(-1), 40), -1);
  EXPECT_GT(ResponseDb(Filter(1), 16000), -1);
}

// A looping buffer of a tone with a whole number of periods, playing in a mixer.
class PlayingTone {
 public:
  PlayingTone(Probe probe, double amplitude) : mixer_(PcmFormat(kRate, 2, 16)) {
    const std::uint32_t frames = probe.period * (kRate / probe.period);
    buffer_ = std::make_unique<SecondaryBuffer>(mixer_, PcmFormat(kRate, 2, 16), frames * 4,
                                                DSBCAPS_CTRLVOLUME);
    const std::vector<std::int16_t> tone =
        test::SineFrames(probe.hz(), kRate, frames, 2, amplitude);
    void* first = nullptr;
    std::uint32_t length = 0;
    buffer_->Lock(0, frames * 4, &first, &length, nullptr, nullptr, 0);
    std::memcpy(first, tone.data(), length);
    buffer_->Unlock(first, length, nullptr, 0);
    buffer_->Play(0, 0, DSBPLAY_LOOPING);
    mixer_.Add(buffer_.get());
  }

  SecondaryBuffer& buffer() { return *buffer_; }
  // Renders one callback of `frames` frames and keeps its left channel.
  void Render(std::uint32_t frames) {
    std::vector<std::int16_t> out(2 * std::size_t{frames});
    mixer_.Render(out.data(), frames);
    for (std::size_t i = 0; i < frames; ++i) left_.push_back(out[2 * i]);
  }
  // The largest change from one sample to the next among samples [from, to).
  int LargestStep(std::size_t from, std::size_t to) const {
    int largest = 0;
    for (std::size_t i = from + 1; i < to; ++i) {
      largest = std::max(largest, std::abs(left_[i] - left_[i - 1]));
    }
    return largest;
  }
  int Peak(std::size_t from, std::size_t to) const {
    int peak = 0;
    for (std::size_t i = from; i < to; ++i) peak = std::max(peak, std::abs(int{left_[i]}));
    return peak;
  }
  std::size_t Heard() const { return left_.size(); }

 private:
  SoftwareMixer mixer_;
  std::unique_ptr<SecondaryBuffer> buffer_;
  std::vector<std::int16_t> left_;
};

struct KnobMove {
  const char* name;
  double toneHz;
  DeckEqSettings before;
  // The knob's positions, one per callback.
  std::vector<DeckEqSettings> turns;
  // The tone's level after the turn over its level before.
  double lowestRatio;
  double highestRatio;
};

TEST(DeckEq, AKnobTurnedWhilePlayingMakesNoStep) {
  std::vector<DeckEqSettings> lowDown, filterSweep;
  for (int i = 1; i <= 30; ++i) {
    lowDown.push_back(Gains(-i * 2.0, 0, 0));
    filterSweep.push_back(Filter(-i / 15.0 + 1));
  }
  lowDown.push_back(Killed(EqBand::Low));
  constexpr double kMany = 1e9;
  const KnobMove moves[] = {
      {"low killed", 100, {}, {Killed(EqBand::Low)}, 0, 0.02},
      {"low back from its kill", 100, Killed(EqBand::Low), {DeckEqSettings{}}, 50, kMany},
      {"low turned down to its kill", 100, {}, lowDown, 0, 0.02},
      {"mid up 6 dB", 1000, {}, {Gains(0, 6, 0)}, 1.9, 2.1},
      {"high killed", 8000, {}, {Killed(EqBand::High)}, 0, 0.02},
      {"filter to its low end", 1000, {}, {Filter(-1)}, 0, 0.01},
      {"filter from one end to the other", 1000, Filter(-0.6), {Filter(0.6)}, 3, 10},
      {"filter back to its centre", 5000, Filter(0.9), {DeckEqSettings{}}, 1.2, 2},
      {"filter swept", 1000, {}, filterSweep, 0, 0.01},
  };
  constexpr std::uint32_t kCallback = 441;
  for (const KnobMove& move : moves) {
    PlayingTone tone(Near(move.toneHz), 0.3);
    tone.buffer().SetEq(move.before);
    for (int i = 0; i < 50; ++i) tone.Render(kCallback);
    const std::size_t turned = tone.Heard();
    for (const DeckEqSettings& turn : move.turns) {
      tone.buffer().SetEq(turn);
      tone.Render(kCallback);
    }
    const std::size_t settled = tone.Heard() + kRate / 10;
    for (int i = 0; i < 50; ++i) tone.Render(kCallback);
    // No step: nothing moves much further from one sample to the next than the steady tone does
    // on either side of the turn. (A step would move by up to the tone's whole swing.)
    const int steady = std::max(tone.LargestStep(turned - kRate / 4, turned),
                                tone.LargestStep(settled, tone.Heard()));
    EXPECT_LE(tone.LargestStep(turned, settled), steady * 3 / 2 + 2) << move.name;
    // And the turn is heard.
    const double ratio = static_cast<double>(tone.Peak(settled, tone.Heard())) /
                         std::max(tone.Peak(turned - kRate / 4, turned), 1);
    EXPECT_GE(ratio, move.lowestRatio) << move.name;
    EXPECT_LE(ratio, move.highestRatio) << move.name;
  }
}

// The channel keeps its setting: on the buffer its first play makes, and on a new one after its
// device let go of the old.
class DeckEqChannel : public ChannelTest, public testing::Test {};

TEST_F(DeckEqChannel, KeepsItsSettingOnEveryBufferItPlaysOn) {
  const Probe probe = Near(63);
  const std::vector<std::int16_t> tone = test::SineFrames(probe.hz(), kRate, kRate * 2, 2, 0.5);
  std::vector<std::uint8_t> bytes(tone.size() * 2);
  std::memcpy(bytes.data(), tone.data(), bytes.size());
  TDSMixerChannel* channel = Open(Wav("tone.wav", kRate, 2, 16, bytes));
  channel->SetEq(Killed(EqBand::Low));
  EXPECT_EQ(channel->Eq(), Killed(EqBand::Low));

  const auto peakOfNext = [&](std::uint64_t ms) {
    const std::size_t from = backend.Recordings().back().bytes.size() / 2;
    scheduler.advance(ms);
    const std::vector<std::int16_t> heard = Heard();
    return Peak(std::vector<std::int16_t>(
        heard.begin() + static_cast<std::ptrdiff_t>(from) + kRate / 5 * 2, heard.end()));
  };
  channel->Play();
  EXPECT_LT(peakOfNext(1000), 16384 / 100);
  channel->Stop();
  mixer->ReleaseIdleOutput();
  ASSERT_EQ(channel->OutputBuffer(), nullptr);
  channel->Play();
  EXPECT_LT(peakOfNext(1000), 16384 / 100);
  channel->SetEq(DeckEqSettings{});
  EXPECT_GT(peakOfNext(500), 16384 * 9 / 10);
  channel->Destroy();
}

}  // namespace
}  // namespace turnova
