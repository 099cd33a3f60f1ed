// Recording while the decks' streams start late, stall, move to another device or come back
// with the sound server: each is heard in the recording where the room heard it, in virtual time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "recording/recorder.h"
#include "tests/engine/reader_test_support.h"
#include "tests/recording/decoded_sound.h"
#include "tests/recording/tapped_deck.h"

namespace turnova {
namespace {

using test::TappedDeck;

constexpr std::uint64_t kRest = std::numeric_limits<std::uint64_t>::max();

// A run of what one stream played: its next `frames` frames (kRest: all it has left), heard
// from `atMs` after the scheduler's start.
struct Heard {
  std::size_t stream;
  std::uint64_t frames;
  std::uint64_t atMs;
};

// Frames of 44.1 kHz in `ms`.
constexpr std::uint64_t Frames(std::uint64_t ms) { return ms * 441 / 10; }

class LateStreams : public testing::Test {
 protected:
  explicit LateStreams(std::uint32_t startTick = 1000) : scheduler(startTick) {}

  void Record() {
    std::string error;
    auto file = CreateSoundFile(dir.File("set.wav"), 44100, error);
    ASSERT_NE(file, nullptr) << error;
    recorder = std::make_unique<Recorder>(tap, std::move(file), 44100);
    tap.Listen(MasterTap::kRecorder, true);
  }

  // Moves virtual time on by `ms`, the writer taking what was played every 100 ms.
  void Play(std::uint64_t ms) {
    for (std::uint64_t step = 0; step < ms; step += 100) {
      scheduler.advance(100);
      recorder->Pump();
    }
  }

  // The saturated sum of the runs, from the first stream's start at 0 ms.
  std::vector<std::int16_t> SumOf(const std::vector<Heard>& runs) const {
    std::vector<std::int32_t> sum;
    std::vector<std::uint64_t> used(backend.Recordings().size(), 0);
    for (const Heard& run : runs) {
      const auto& bytes = backend.Recordings().at(run.stream).bytes;
      const std::uint64_t frames = std::min(run.frames, bytes.size() / 4 - used[run.stream]);
      const std::size_t at = Frames(run.atMs) * 2;
      sum.resize(std::max<std::size_t>(sum.size(), at + frames * 2), 0);
      for (std::size_t i = 0; i < frames * 2; ++i) {
        std::int16_t sample;
        std::memcpy(&sample, bytes.data() + used[run.stream] * 4 + 2 * i, 2);
        sum[at + i] += sample;
      }
      used[run.stream] += frames;
    }
    std::vector<std::int16_t> clamped(sum.size());
    std::transform(sum.begin(), sum.end(), clamped.begin(), [](std::int32_t value) {
      return static_cast<std::int16_t>(std::clamp(value, -32768, 32767));
    });
    return clamped;
  }

  // Stops the recording and checks that it holds exactly the runs.
  void ExpectRecorded(const std::vector<Heard>& runs) {
    ASSERT_EQ(recorder->Stop(), std::nullopt);
    const auto recorded = test::DecodeSoundFile(dir.File("set.wav")).samples;
    const auto expected = SumOf(runs);
    ASSERT_EQ(recorded.size(), expected.size());
    EXPECT_TRUE(recorded == expected);
  }

  test::TempDir dir;
  VirtualScheduler scheduler;
  VirtualSoundBackend backend{
      scheduler, {{std::nullopt, "Virtual output", "virtual"}, {"usb", "USB card", "virtual"}}};
  MasterTap tap{[this] { return scheduler.tickCount(); }};
  std::unique_ptr<Recorder> recorder;
};

TEST_F(LateStreams, AStreamThatStartsLateIsHeardFromWhenItReallyStarted) {
  Record();
  TappedDeck a(backend, &tap, test::NoiseBytes(44100 * 4, 1));
  Play(500);
  // Deck B's Play while the sound server answers slowly: its stream takes sound 0.3 s late.
  backend.StallStarts(300);
  TappedDeck b(backend, &tap, test::NoiseBytes(44100 * 4, 2));
  Play(1500);
  ExpectRecorded({{0, kRest, 0}, {1, kRest, 800}});
}

TEST_F(LateStreams, AStreamWhoseFirstBlockWaitedInItsDeviceIsHeardWholeWhereItStarted) {
  Record();
  TappedDeck a(backend, &tap, test::NoiseBytes(44100 * 4, 1));
  Play(500);
  // Deck B's stream renders its first block, which waits in the device while the sound server
  // takes 0.6 s to start it; then it plays on.
  TappedDeck b(backend, &tap, test::NoiseBytes(44100 * 4, 2));
  scheduler.advance(10);
  backend.StallStream(1, 600);
  Play(1500);
  ExpectRecorded({{0, kRest, 0}, {1, kRest, 1100}});
}

TEST_F(LateStreams, AStreamThatStallsForLongerThanASecondIsHeardAgainWhereItResumed) {
  Record();
  TappedDeck a(backend, &tap, test::NoiseBytes(44100 * 4, 1));
  Play(200);
  TappedDeck b(backend, &tap, test::NoiseBytes(44100 * 4, 2));
  Play(800);
  backend.StallStream(1, 1500);
  Play(2000);
  ExpectRecorded({{0, kRest, 0}, {1, Frames(800), 200}, {1, kRest, 2500}});
}

TEST_F(LateStreams, AStreamMovedToAnotherDeviceIsHeardWhereTheNewOneStarted) {
  Record();
  TappedDeck a(backend, &tap, test::NoiseBytes(44100 * 4, 1));
  Play(200);
  TappedDeck b(backend, &tap, test::NoiseBytes(44100 * 4, 2));
  Play(800);
  // A choice in the output-device menu: the new device takes sound 0.4 s after the move.
  backend.StallStarts(400);
  ASSERT_EQ(b.device.Interface().MoveStream("usb"), DS_OK);
  Play(2000);
  ExpectRecorded({{0, kRest, 0}, {1, kRest, 200}, {2, kRest, 1400}});
}

TEST_F(LateStreams, StreamsRestartedAfterTheSoundServersReturnAreHeardWhereTheyStarted) {
  Record();
  TappedDeck a(backend, &tap, test::NoiseBytes(44100 * 4, 1));
  Play(200);
  TappedDeck b(backend, &tap, test::NoiseBytes(44100 * 4, 2));
  Play(800);
  backend.Kill("the sound server went away");
  Play(2000);
  backend.Revive();
  ASSERT_EQ(a.device.Interface().RestartStream(), DS_OK);
  backend.StallStarts(300);
  ASSERT_EQ(b.device.Interface().RestartStream(), DS_OK);
  Play(1500);
  ExpectRecorded({{0, kRest, 0}, {1, kRest, 200}, {2, kRest, 3000}, {3, kRest, 3300}});
}

// The system's tick count wraps round to 0 after 49.7 days; here 0.5 s into the set.
class AcrossTheTickWrap : public LateStreams {
 protected:
  AcrossTheTickWrap() : LateStreams(std::numeric_limits<std::uint32_t>::max() - 499) {}
};

TEST_F(AcrossTheTickWrap, AStreamStartedAfterTheWrapIsHeardInItsPlace) {
  Record();
  TappedDeck a(backend, &tap, test::NoiseBytes(44100 * 4, 1));
  Play(1000);
  TappedDeck b(backend, &tap, test::NoiseBytes(44100 * 4, 2));
  Play(1000);
  ExpectRecorded({{0, kRest, 0}, {1, kRest, 1000}});
}

// A file whose writes run out of memory, as anything on the writer's thread may fail.
class OutOfMemory : public SoundFileSink {
 public:
  bool Write(const std::int16_t*, std::uint64_t) override { throw std::bad_alloc(); }
  void Commit() override {}
  bool Close() override { return true; }
  std::string Error() const override { return {}; }
};

TEST_F(LateStreams, AFailureOnTheWritersThreadEndsTheRecordingWithOneMessageAndTheMusicPlaysOn) {
  Recorder failing(tap, std::make_unique<OutOfMemory>(), 44100);
  tap.Listen(MasterTap::kRecorder, true);
  TappedDeck a(backend, &tap, test::NoiseBytes(44100 * 4, 1));
  for (int step = 0; step < 10; ++step) scheduler.advance(100);
  failing.Pump();
  ASSERT_TRUE(failing.Failed());
  EXPECT_EQ(failing.Failure(),
            "A gravação parou: faltou memória. O que foi gravado até aqui foi mantido.");
  EXPECT_FALSE(tap.Listening(MasterTap::kRecorder));
  scheduler.advance(300);
  failing.Pump();
  EXPECT_EQ(failing.Stop(), failing.Failure());
  EXPECT_EQ(backend.Recordings()[0].bytes.size(), Frames(1300) * 4);
}

}  // namespace
}  // namespace turnova
