// Where a channel stops: once, at the end of its file, however late the stop tick runs and
// however the device renders; and files of every length get there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "engine/DDirectSound.h"
#include "tests/engine/channel_test_support.h"
#include "tests/support/message_of.h"

namespace turnova {
namespace {

// Plays a noise file from the start and reports what was heard against the file.
struct EndRun : ChannelTest {
  std::vector<std::int16_t> file;
  std::uint64_t playedAt = 0;

  void PlayNoise(std::uint32_t ms) {
    TDSMixerChannel* channel = Open(NoiseWav("noise.wav", ms, &file));
    playedAt = Elapsed();
    channel->Play();
    scheduler.advance(ms + 3000);
  }

  std::size_t FileFrames() const { return file.size() / 2; }

  // The number of frames heard up to and including the last one that was not silent.
  std::size_t HeardUntilSilence() const {
    const auto heard = Heard();
    std::size_t frames = heard.size() / 2;
    while (frames > 0 && heard[2 * frames - 1] == 0 && heard[2 * frames - 2] == 0) --frames;
    return frames;
  }

  // Stopped once, no earlier than `leadMs` before the end and no later than `lateMs` after it;
  // the file was heard whole up to that lead, and nothing after its end but at most `afterMs`
  // of its start (what the device had rendered before the stop).
  void ExpectStoppedOnceAtTheEnd(std::uint32_t leadMs, std::uint32_t lateMs,
                                 std::uint32_t afterMs) {
    ASSERT_EQ(stops.size(), 1u);
    const std::uint64_t fileMs = FileFrames() * 10 / 441;
    EXPECT_GE(stops[0].atMs - playedAt + leadMs + 1, fileMs);
    EXPECT_LE(stops[0].atMs - playedAt, fileMs + lateMs + 1);
    const auto heard = Heard();
    const std::size_t whole = FileFrames() - std::min<std::size_t>(FileFrames(), leadMs * 441 / 10);
    ASSERT_GE(heard.size() / 2, whole);
    EXPECT_TRUE(std::equal(heard.begin(), heard.begin() + 2 * whole, file.begin()));
    EXPECT_LE(HeardUntilSilence(), FileFrames() + afterMs * 441 / 10);
  }
};

TEST(ChannelEnd, AStopTickHandledLateStopsTheChannelOnceAndNeverPlaysItAgain) {
  for (const std::uint32_t lateMs : {20u, 40u, 200u}) {
    SCOPED_TRACE(testing::Message() << lateMs << " ms late");
    EndRun run;
    run.scheduler.setLatency(lateMs);
    run.PlayNoise(1100);
    run.ExpectStoppedOnceAtTheEnd(20, lateMs, lateMs);
  }
}

TEST(ChannelEnd, ADeviceRenderingAheadInPeriodsStopsTheChannelOnceAtEveryStartPhase) {
  for (const std::uint32_t periodMs : {10u, 40u, 100u}) {
    for (std::uint32_t phaseMs = 0; phaseMs < periodMs; ++phaseMs) {
      SCOPED_TRACE(testing::Message() << periodMs << " ms periods, phase " << phaseMs);
      EndRun run;
      run.backend.RenderAhead(periodMs, phaseMs);
      run.PlayNoise(2000);
      run.ExpectStoppedOnceAtTheEnd(20, 0, periodMs);
      if (testing::Test::HasFailure()) return;
    }
  }
}

TEST(ChannelEnd, ADeviceThatStallsAsItStartsHasTheWholeFileHeard) {
  EndRun run;
  TDSMixerChannel* channel = run.Open(run.NoiseWav("noise.wav", 1100, &run.file));
  run.playedAt = run.Elapsed();
  channel->Play();
  run.backend.Stall(500);
  run.scheduler.advance(3000);
  // As without the stall, but half a second later.
  run.playedAt += 500;
  run.ExpectStoppedOnceAtTheEnd(20, 0, 0);
}

TEST(ChannelEnd, LoopSwitchedOffDuringALaterPassStopsAtTheEndOfThatPass) {
  EndRun run;
  TDSMixerChannel* channel = run.Open(run.NoiseWav("noise.wav", 1100, &run.file));
  channel->SetLoop(true);
  channel->Play();
  run.scheduler.advance(2500);  // in the third pass, 300 ms in
  channel->SetLoop(false);
  run.scheduler.advance(3000);
  ASSERT_EQ(run.stops.size(), 1u);
  EXPECT_GE(run.stops[0].atMs + 20, 3300u);
  EXPECT_LE(run.stops[0].atMs, 3300u);
}

// Files too short for the time ring to follow over one buffer.
TEST(ChannelEnd, VeryShortFilesPlayWholeOnceAndShowTheirPosition) {
  for (const std::uint32_t frames : {45u, 88u, 2205u, 2800u}) {
    SCOPED_TRACE(testing::Message() << frames << " frames");
    EndRun run;
    const auto bytes = test::NoiseBytes(frames * 4, frames);
    run.file.resize(frames * 2);
    std::memcpy(run.file.data(), bytes.data(), bytes.size());
    TDSMixerChannel* channel = run.Open(run.Wav("click.wav", 44100, 2, 16, bytes));
    EXPECT_TRUE(channel->ShortFile());
    run.playedAt = run.Elapsed();
    channel->Play();
    run.scheduler.advance(1);
    if (channel->Playing()) {
      const std::int32_t position = channel->Position();
      EXPECT_GE(position, 0);
      EXPECT_LE(position, static_cast<std::int32_t>(channel->Duration()));
    }
    run.scheduler.advance(1000);
    // Heard whole: no lead is taken off a file this short.
    run.ExpectStoppedOnceAtTheEnd(0, 1, 1);
  }
}

TEST(ChannelEnd, AFileJustLongEnoughForTheRingKeepsTheUsualLead) {
  EndRun run;
  TDSMixerChannel* channel = run.Open(run.NoiseWav("noise.wav", 80, &run.file));
  EXPECT_FALSE(channel->ShortFile());
  run.playedAt = run.Elapsed();
  channel->Play();
  run.scheduler.advance(40);
  EXPECT_NEAR(channel->Position(), 40, 1);
  run.scheduler.advance(1000);
  run.ExpectStoppedOnceAtTheEnd(20, 0, 0);
}

TEST(ChannelEnd, FilesUnderOneMillisecondAreEmpty) {
  for (const std::uint32_t frames : {0u, 1u, 44u}) {
    SCOPED_TRACE(testing::Message() << frames << " frames");
    ChannelTest test;
    const std::string path =
        test.Wav("tiny.wav", 44100, 2, 16, std::vector<std::uint8_t>(frames * 4, 1));
    EXPECT_EQ(test::MessageOf([&] { test.Open(path); }), "Audio file is empty.");
    EXPECT_TRUE(test.mixer->Channels().empty());
  }
}

// A clock whose tick count a stop handler can move on, as time passes while handlers run.
class ShiftedScheduler : public Scheduler {
 public:
  explicit ShiftedScheduler(VirtualScheduler& inner) : inner_(inner) {}
  std::uint32_t tickCount() const override { return inner_.tickCount() + shiftMs; }
  Handle callAfter(std::uint32_t delayMs, Callback callback) override {
    return inner_.callAfter(delayMs, std::move(callback));
  }
  void cancel(Handle handle) override { inner_.cancel(handle); }
  void runBlocking(const std::function<void()>& work) override { inner_.runBlocking(work); }
  std::uint32_t shiftMs = 0;

 private:
  VirtualScheduler& inner_;
};

TEST(ChannelEnd, TheStopTimerWaitsAtLeastOneMillisecond) {
  ChannelTest test;
  ShiftedScheduler clock(test.scheduler);
  TDSMixer mixer(clock, test.backend);
  // The first stop takes 30 ms of the main thread, so the second end is already due after it.
  mixer.OnStop = [&clock](TDSMixerChannel*) { clock.shiftMs += 30; };
  auto* first = new TDSMixerChannel(mixer, test.NoiseWav("first.wav", 1000));
  auto* second = new TDSMixerChannel(mixer, test.NoiseWav("second.wav", 1015));
  first->Play();
  second->Play();
  test.scheduler.advance(980);
  EXPECT_FALSE(first->Playing());
  ASSERT_TRUE(second->Playing());
  EXPECT_TRUE(mixer.StopTimer().Enabled());
  EXPECT_EQ(mixer.StopTimer().Interval(), 1u);
}

TEST(ChannelEnd, TheRingWithoutAPairAroundThePositionRaisesItsInternalError) {
  TDSMixerChannelTime ring;
  for (int slot = 0; slot < TDSMixerChannelTime::kSlots; ++slot) ring.AddPosTime(1000 + slot, 0);
  EXPECT_EQ(test::MessageOf([&] { ring.GetPosTime(500); }), "Internal Error: unable to GetPosTime");
  EXPECT_FALSE(ring.FindPosTime(500).has_value());
  EXPECT_EQ(ring.GetPosTime(1050), 0);
}

}  // namespace
}  // namespace turnova
