// Key lock: the frequency changes the tempo, the key stays the file's own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "tests/engine/channel_test_support.h"
#include "tests/engine/sound_test_support.h"

namespace turnova {
namespace {

constexpr std::uint32_t kRate = 44100;

// A 440 Hz tone of `ms` at half full scale, 44100 Hz 16-bit stereo.
std::string ToneWav(ChannelTest& test, std::uint32_t ms) {
  const auto samples = SineFrames(440, kRate, ms * 441 / 10, 2, 0.5);
  std::vector<std::uint8_t> bytes(samples.size() * 2);
  std::memcpy(bytes.data(), samples.data(), bytes.size());
  return test.Wav("tone.wav", kRate, 2, 16, bytes);
}

// The left channel heard between two virtual times since the device started.
std::vector<std::int16_t> HeardLeft(const ChannelTest& test, double fromMs, double toMs) {
  const auto left = ChannelOf(test.Heard(), 2, 0);
  const auto at = [&](double ms) {
    return left.begin() + static_cast<std::ptrdiff_t>(
                              std::min<double>(static_cast<double>(left.size()), ms * 44.1));
  };
  return {at(fromMs), at(toMs)};
}

// The largest step between neighbouring samples. The tone at half full scale moves at most
// 16384 * 2π * 528 / 44100 ≈ 1232 a sample even played 1.2 times as fast; a click is a step far
// beyond that.
int LargestStep(const std::vector<std::int16_t>& samples) {
  int step = 0;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    step = std::max(step, std::abs(samples[i] - samples[i - 1]));
  }
  return step;
}
constexpr int kSmoothStep = 2000;

constexpr KeyLockEngine kR2 = KeyLockEngine::kFaster;
constexpr KeyLockEngine kR3 = KeyLockEngine::kFiner;

TEST(KeyLock, TheFrequencyChangesTheTempoAndOnlyWithoutKeyLockThePitch) {
  struct Case {
    bool keyLock;
    std::uint32_t frequency;
    std::int32_t fromMs;  // where the channel starts
    double heardHz;
    KeyLockEngine engine;
  };
  for (const Case c : {Case{true, 52920, 0, 440.0, kR2}, Case{false, 52920, 0, 528.0, kR2},
                       Case{true, 35280, 1000, 440.0, kR2}, Case{true, 44100, 0, 440.0, kR2},
                       Case{true, 52920, 0, 440.0, kR3}, Case{true, 35280, 1000, 440.0, kR3}}) {
    SCOPED_TRACE(testing::Message() << "key lock " << c.keyLock << " at " << c.frequency
                                    << (c.engine == kR3 ? " on R3" : " on R2"));
    ChannelTest test;
    TDSMixerChannel* channel = test.Open(ToneWav(test, 4000));
    channel->SetKeyLockEngine(c.engine);
    channel->SetKeyLock(c.keyLock);
    channel->SetPosition(c.fromMs);
    channel->Play();
    channel->SetFrequency(c.frequency);
    const double expectedMs = (4000 - c.fromMs) * kRate / static_cast<double>(c.frequency);
    test.scheduler.advance(static_cast<std::uint64_t>(expectedMs) + 1000);
    ASSERT_EQ(test.stops.size(), 1u);
    // The end comes when the file's last frame is heard, whatever the stretcher held back.
    EXPECT_NEAR(static_cast<double>(test.stops[0].atMs), expectedMs, 20);
    // Past the segments written before the frequency was set.
    const auto steady = HeardLeft(test, 500, expectedMs - 100);
    EXPECT_NEAR(ToneFrequency(steady, kRate), c.heardHz, 2.0);
    EXPECT_LT(LargestStep(steady), kSmoothStep);
  }
}

class KeyLockChannel : public ChannelTest, public testing::Test {};

TEST_F(KeyLockChannel, SwitchingItWhilePlayingKeepsThePositionAndMakesNoClick) {
  TDSMixerChannel* channel = Open(ToneWav(*this, 6000));
  channel->Play();
  channel->SetFrequency(52920);
  scheduler.advance(1000);
  const std::int32_t before = channel->Position();
  channel->SetKeyLock(true);
  EXPECT_TRUE(channel->KeyLock());
  // 10 virtual ms move the position by 12 ms, and the switch by nothing.
  scheduler.advance(10);
  EXPECT_NEAR(channel->Position() - before, 12, 1);
  scheduler.advance(1490);
  channel->SetKeyLock(false);
  scheduler.advance(1000);
  EXPECT_NEAR(ToneFrequency(HeardLeft(*this, 500, 1000), kRate), 528.0, 2.0);
  EXPECT_NEAR(ToneFrequency(HeardLeft(*this, 1500, 2400), kRate), 440.0, 2.0);
  EXPECT_NEAR(ToneFrequency(HeardLeft(*this, 3000, 3500), kRate), 528.0, 2.0);
  EXPECT_LT(LargestStep(HeardLeft(*this, 0, 3500)), kSmoothStep);
  EXPECT_TRUE(stops.empty());
}

// A 20 ms burst of 2 kHz (Hann-windowed) centred at `centreMs` in `ms` of silence.
std::string BurstWav(ChannelTest& test, std::uint32_t ms, double centreMs) {
  std::vector<std::int16_t> samples(std::size_t{ms} * 441 / 10 * 2, 0);
  const double first = (centreMs - 10) * 44.1;
  for (int i = 0; i < 882; ++i) {
    const double window = 0.5 - 0.5 * std::cos(2 * M_PI * i / 882);
    const auto value =
        static_cast<std::int16_t>(16000 * window * std::sin(2 * M_PI * 2000 * i / kRate));
    const auto at = static_cast<std::size_t>(first) + static_cast<std::size_t>(i);
    samples[2 * at] = samples[2 * at + 1] = value;
  }
  std::vector<std::uint8_t> bytes(samples.size() * 2);
  std::memcpy(bytes.data(), samples.data(), bytes.size());
  return test.Wav("burst.wav", kRate, 2, 16, bytes);
}

// The time of the centre of energy of what was heard, in ms.
double EnergyCentreMs(const std::vector<std::int16_t>& left) {
  double weighted = 0;
  double total = 0;
  for (std::size_t i = 0; i < left.size(); ++i) {
    const double energy = static_cast<double>(left[i]) * left[i];
    weighted += energy * static_cast<double>(i);
    total += energy;
  }
  return total > 0 ? weighted / total / 44.1 : -1;
}

TEST(KeyLock, AHitIsHeardWhenTheFileHasItAtEveryFrequencyOnEitherEngine) {
  struct Case {
    std::uint32_t frequency;
    KeyLockEngine engine;
  };
  for (const Case c :
       {Case{35280, kR2}, Case{55125, kR2}, Case{44100, kR2}, Case{35280, kR3}, Case{55125, kR3}}) {
    SCOPED_TRACE(testing::Message() << c.frequency << (c.engine == kR3 ? " on R3" : " on R2"));
    ChannelTest test;
    TDSMixerChannel* channel = test.Open(BurstWav(test, 4000, 2000));
    channel->SetKeyLockEngine(c.engine);
    channel->SetKeyLock(true);
    channel->Play();
    channel->SetFrequency(c.frequency);
    const double expectedMs = 2000.0 * kRate / c.frequency;
    test.scheduler.advance(static_cast<std::uint64_t>(expectedMs) + 500);
    EXPECT_NEAR(EnergyCentreMs(HeardLeft(test, 0, expectedMs + 400)), expectedMs, 3.0);
  }
}

TEST_F(KeyLockChannel, ChangingTheEngineWhilePlayingKeepsThePositionTheKeyAndMakesNoClick) {
  TDSMixerChannel* channel = Open(ToneWav(*this, 6000));
  channel->SetKeyLock(true);
  channel->Play();
  channel->SetFrequency(52920);
  scheduler.advance(1000);
  for (const KeyLockEngine engine : {kR3, kR2}) {
    const std::int32_t before = channel->Position();
    channel->SetKeyLockEngine(engine);
    EXPECT_EQ(channel->GetKeyLockEngine(), engine);
    scheduler.advance(10);
    EXPECT_NEAR(channel->Position() - before, 12, 1);
    scheduler.advance(990);
  }
  EXPECT_NEAR(ToneFrequency(HeardLeft(*this, 500, 3000), kRate), 440.0, 2.0);
  EXPECT_LT(LargestStep(HeardLeft(*this, 0, 3000)), kSmoothStep);
  EXPECT_TRUE(stops.empty());
}

TEST_F(KeyLockChannel, ASeekWithKeyLockOnPlaysOnFromTheFrameAskedFor) {
  TDSMixerChannel* channel = Open(ToneWav(*this, 4000));
  channel->SetKeyLock(true);
  channel->Play();
  channel->SetFrequency(52920);
  scheduler.advance(700);
  channel->SetPosition(3000);
  EXPECT_EQ(channel->Position(), 3000);
  stops.clear();
  const std::uint64_t resumedAt = Elapsed();
  channel->Play();
  scheduler.advance(10);
  EXPECT_NEAR(channel->Position(), 3012, 1);
  scheduler.advance(2000);
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_NEAR(static_cast<double>(stops[0].atMs - resumedAt), 1000 / 1.2, 20);
  EXPECT_NEAR(ToneFrequency(HeardLeft(*this, static_cast<double>(resumedAt) + 20,
                                      static_cast<double>(stops[0].atMs) - 20),
                            kRate),
              440.0, 2.0);
}

TEST_F(KeyLockChannel, ALoopedTrackComesRoundInItsOwnFramesAtTheKeyOfTheFile) {
  TDSMixerChannel* channel = Open(ToneWav(*this, 1000));
  channel->SetKeyLock(true);
  channel->SetLoop(true);
  channel->Play();
  channel->SetFrequency(52920);
  // 2.5 s at 1.2 times: three passes of the 1 s file, then 0 ms into the fourth.
  scheduler.advance(2500);
  EXPECT_NEAR(channel->Position(), 0, 2);
  scheduler.advance(250);
  EXPECT_NEAR(channel->Position(), 300, 2);
  EXPECT_TRUE(stops.empty());
  EXPECT_NEAR(ToneFrequency(HeardLeft(*this, 500, 2700), kRate), 440.0, 2.0);
  // The stretcher goes on through the file's end into its start without starting afresh.
  EXPECT_LT(LargestStep(HeardLeft(*this, 500, 2700)), kSmoothStep);
}

TEST_F(KeyLockChannel, ADraggedSliderEndsAtItsLastFrequencyAtTheKeyOfTheFileWithoutAClick) {
  TDSMixerChannel* channel = Open(ToneWav(*this, 8000));
  channel->SetKeyLock(true);
  channel->Play();
  scheduler.advance(1000);
  // A drag between two refills: the first move is stretched at once, the rest wait for the
  // refill, which takes the last.
  for (std::uint32_t frequency : {52920u, 48510u, 39690u, 35280u}) channel->SetFrequency(frequency);
  EXPECT_EQ(channel->Frequency(), 35280u);
  scheduler.advance(1000);
  const std::int32_t before = channel->Position();
  scheduler.advance(2000);
  EXPECT_NEAR(channel->Position() - before, 1600, 3);
  EXPECT_NEAR(ToneFrequency(HeardLeft(*this, 2000, 4000), kRate), 440.0, 2.0);
  EXPECT_LT(LargestStep(HeardLeft(*this, 500, 4000)), kSmoothStep);
  // Stopped with a move still waiting, the deck keeps the frequency it was given last.
  channel->SetFrequency(52920);
  channel->SetFrequency(44100);
  channel->Stop();
  EXPECT_EQ(channel->Frequency(), 44100u);
  channel->Play();
  scheduler.advance(1000);
  EXPECT_NEAR(channel->Position(), 1000, 3);
}

}  // namespace
}  // namespace turnova
