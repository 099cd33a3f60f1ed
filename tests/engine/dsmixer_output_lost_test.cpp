// A mixer whose device stops playing (its sound server went away) and is started again: the
// failure is reported with the backend's reason, and what the channel holds is heard on from
// where the device stopped, not a frame skipped or repeated.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/engine/channel_test_support.h"

namespace turnova {
namespace {

class OutputLost : public ChannelTest, public testing::Test {
 protected:
  std::vector<std::int16_t> HeardOn(std::size_t stream) const {
    const auto& bytes = backend.Recordings().at(stream).bytes;
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
  }
};

TEST_F(OutputLost, TheChannelIsHeardOnFromWhereTheDeviceStoppedOnceItIsStartedAgain) {
  std::vector<std::int16_t> file;
  TDSMixerChannel* channel = Open(NoiseWav("five.wav", 5000, &file));
  channel->SetLoop(true);
  channel->Play();
  scheduler.advance(2000);
  EXPECT_EQ(mixer->OutputFailure(), std::nullopt);

  backend.Kill("Connection terminated");
  scheduler.advance(1000);
  EXPECT_EQ(mixer->OutputFailure(), "Connection terminated");
  EXPECT_FALSE(mixer->RestartOutput());
  backend.Revive();
  ASSERT_TRUE(mixer->RestartOutput());
  EXPECT_EQ(mixer->OutputFailure(), std::nullopt);
  scheduler.advance(3000);

  ASSERT_EQ(backend.Recordings().size(), 2u);
  std::vector<std::int16_t> heard = HeardOn(0);
  const std::vector<std::int16_t> after = HeardOn(1);
  EXPECT_EQ(heard.size(), 2u * 88200);
  heard.insert(heard.end(), after.begin(), after.end());
  ASSERT_EQ(heard.size(), file.size());
  EXPECT_TRUE(heard == file);
}

TEST_F(OutputLost, EachStallIsOneUnderrunAndTheCountOutlivesARestartedStream) {
  TDSMixerChannel* channel = Open(NoiseWav("five.wav", 5000));
  EXPECT_EQ(mixer->OutputUnderruns(), 0u);
  channel->Play();
  for (int stall = 0; stall < 2; ++stall) {
    scheduler.advance(500);
    backend.Stall(40);
  }
  scheduler.advance(500);
  EXPECT_EQ(mixer->OutputUnderruns(), 2u);
  backend.Kill("gone");
  backend.Revive();
  ASSERT_TRUE(mixer->RestartOutput());
  scheduler.advance(500);
  EXPECT_EQ(mixer->OutputUnderruns(), 2u);
}

}  // namespace
}  // namespace turnova
