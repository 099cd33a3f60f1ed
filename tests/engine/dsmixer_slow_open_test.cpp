// What a playing channel sounds like while the main thread is held up: by another channel that
// opens a file slowly, or by work that keeps the refills from running.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "engine/audio_decoder.h"
#include "engine/decoder_file.h"
#include "tests/engine/channel_test_support.h"

namespace turnova {
namespace {

// The heard frames that are not silence, and how many are.
std::vector<std::int16_t> SoundFrames(const std::vector<std::int16_t>& heard,
                                      std::size_t* silentFrames) {
  std::vector<std::int16_t> sound;
  std::size_t silent = 0;
  for (std::size_t i = 0; i + 1 < heard.size(); i += 2) {
    if (heard[i] == 0 && heard[i + 1] == 0) {
      ++silent;
      continue;
    }
    sound.push_back(heard[i]);
    sound.push_back(heard[i + 1]);
  }
  if (silentFrames != nullptr) *silentFrames = silent;
  return sound;
}

// Whether `sound` is the start of `file`: each frame heard once, in the file's order.
bool IsStartOf(const std::vector<std::int16_t>& sound, const std::vector<std::int16_t>& file) {
  return sound.size() <= file.size() && std::equal(sound.begin(), sound.end(), file.begin());
}

class SlowOpen : public ChannelTest, public testing::Test {
 protected:
  ~SlowOpen() override {
    SetDecoderLayer({});
    SetFileReadHook({});
  }
};

TEST_F(SlowOpen, ABufferNotRefilledInTimePlaysSilenceAndTheRestAfterItNeverOldSound) {
  std::vector<std::int16_t> file;
  TDSMixerChannel* channel = Open(NoiseWav("ten.wav", 10000, &file));
  channel->Play();
  scheduler.advance(1000);
  // The main thread is held for five seconds: no refill runs, and the three seconds written
  // ahead run out.
  scheduler.spend(5000);
  // The position waits where the sound stopped.
  const std::size_t heardBeforeGap = SoundFrames(Heard(), nullptr).size() / 2;
  EXPECT_EQ(channel->Position(), static_cast<std::int32_t>(heardBeforeGap * 1000 / 44100));
  scheduler.advance(2000);
  std::size_t silent = 0;
  const auto sound = SoundFrames(Heard(), &silent);
  EXPECT_TRUE(IsStartOf(sound, file));
  // Heard: a little over three seconds before the gap, and the refills' segments after it.
  EXPECT_GE(sound.size() / 2, 44100u * 5);
  EXPECT_GE(silent, 44100u * 2);
  EXPECT_EQ(mixer->OutputUnderruns(), 1u);
  EXPECT_TRUE(channel->Playing());
}

TEST_F(SlowOpen, APositionWrittenAfterTheBufferRanDryPlaysFromThere) {
  std::vector<std::int16_t> file;
  TDSMixerChannel* channel = Open(NoiseWav("ten.wav", 10000, &file));
  channel->Play();
  scheduler.advance(500);
  scheduler.spend(4000);
  channel->SetPosition(6000);
  channel->Play();
  scheduler.advance(1000);
  const auto heard = Heard();
  // The last second heard is the file from six seconds on.
  const std::size_t last = heard.size() - 2 * 44100;
  EXPECT_TRUE(std::equal(heard.begin() + static_cast<std::ptrdiff_t>(last), heard.end(),
                         file.begin() + 2 * 6 * 44100));
}

// A reader whose open blocks for five seconds of the scheduler's time.
std::string BlockingOpen(SlowOpen& test) {
  SetDecoderLayer([&test](std::unique_ptr<AudioDecoder> decoder, const std::string&) {
    test.scheduler.spend(5000);
    return decoder;
  });
  return test.NoiseWav("opened.wav", 1000);
}

// An MP3 without a length tag, scanned whole at its open, on a disk that reads 2.5 KB a second.
std::string SlowDiskMp3(SlowOpen& test) {
  const std::string path = test::FixturePath("tone_44k_stereo_notag.mp3");
  SetFileReadHook([&test, path](const std::string& name, std::size_t bytes) {
    if (name == path) test.scheduler.spend(bytes * 1000 / 2500);
  });
  return path;
}

// While a second mixer opens a file that takes at least five seconds to open, the first one
// plays on.
struct SlowFile {
  const char* name;
  // Makes the open slow; returns the path to open.
  std::string (*prepare)(SlowOpen& test);
};

class SlowOpenWhilePlaying : public SlowOpen, public testing::WithParamInterface<SlowFile> {};

TEST_P(SlowOpenWhilePlaying, TheOtherMixerIsHeardWholeWithoutGapOrRepeat) {
  std::vector<std::int16_t> file;
  // Longer than any of the opens below takes, so its end is not taken for a gap.
  TDSMixerChannel* playing = Open(NoiseWav("thirty.wav", 30000, &file));
  playing->Play();
  scheduler.advance(1500);
  const std::string slow = GetParam().prepare(*this);
  TDSMixer other(scheduler, backend);
  const std::uint64_t before = Elapsed();
  TDSMixerChannel* opened = new TDSMixerChannel(other, slow);
  EXPECT_GE(Elapsed() - before, 5000u);
  EXPECT_GT(opened->Duration(), 0u);
  scheduler.advance(1000);
  std::size_t silent = 0;
  const auto sound = SoundFrames(Heard(), &silent);
  EXPECT_TRUE(IsStartOf(sound, file));
  EXPECT_EQ(silent, 0u);
  EXPECT_EQ(sound.size(), 2 * (44100 * Elapsed() / 1000));
  EXPECT_EQ(mixer->OutputUnderruns(), 0u);
  opened->Destroy();
}

INSTANTIATE_TEST_SUITE_P(Files, SlowOpenWhilePlaying,
                         testing::Values(SlowFile{"BlockingOpen", BlockingOpen},
                                         SlowFile{"SlowDiskMp3", SlowDiskMp3}),
                         [](const testing::TestParamInfo<SlowFile>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace turnova
