// Streaming what the decks' devices play to a server, in virtual time, against a server double
// that can go away and come back.
#include "recording/broadcaster.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/DDirectSound.h"
#include "engine/virtual_sound_backend.h"
#include "engine/wave_file.h"
#include "platform/virtual_scheduler.h"
#include "tests/engine/reader_test_support.h"
#include "tests/engine/sound_test_support.h"
#include "tests/recording/decoded_sound.h"
#include "tests/recording/stream_server_double.h"

namespace turnova {
namespace {

class Broadcasting : public testing::Test {
 protected:
  Broadcasting() {
    device.SetPrimaryFormat(PcmFormat(44100, 2, 16));
    device.Interface().SetTap(&tap);
  }

  std::unique_ptr<Broadcaster> BroadcastAs(int format, int quality) {
    auto broadcaster =
        std::make_unique<Broadcaster>(tap, std::make_unique<test::ServerDouble>(log, scheduler),
                                      format, quality, 44100, scheduler);
    broadcaster->Listen();
    return broadcaster;
  }

  void PlayTone() {
    const auto tone = test::SineFrames(440, 44100, 44100 * 2, 2, 0.5);
    BufferHolding(device, PcmFormat(44100, 2, 16), tone.data(),
                  static_cast<std::uint32_t>(tone.size() * 2))
        .Play(DSBPLAY_LOOPING);
    device.Primary().Play(DSBPLAY_LOOPING);
  }

  // Moves virtual time on by `ms`, the writer taking what was played every 100 ms.
  void Play(Broadcaster& broadcaster, std::uint64_t ms) {
    for (std::uint64_t step = 0; step < ms; step += 100) {
      scheduler.advance(100);
      broadcaster.Pump();
    }
  }

  // The server goes away; the broadcaster finds out when the encoder next has bytes to send.
  void LoseTheServer(Broadcaster& broadcaster) {
    log->up = false;
    while (broadcaster.CurrentState() == Broadcaster::State::kOnAir) Play(broadcaster, 100);
  }

  // The frequency heard in the second and a half after the stream's first quarter second: an
  // MP3 stream starts with the encoder's information frame, left empty where it cannot be
  // filled in afterwards as in a file, every encoder takes a moment to settle, and the decoder
  // pads the end.
  static double FrequencyHeard(const std::vector<std::int16_t>& stereo) {
    const auto at = [&](std::size_t frame) {
      return stereo.begin() + static_cast<std::ptrdiff_t>(std::min(stereo.size(), frame * 2));
    };
    return test::LeftFrequency(std::vector<std::int16_t>(at(11025), at(11025 + 66150)), 44100);
  }

  // The stream's bytes as a listener's player decodes them.
  test::DecodedSound Decode(const std::vector<std::uint8_t>& stream, const char* name) {
    const std::string path = dir.File(name);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(stream.data()),
               static_cast<std::streamsize>(stream.size()));
    return test::DecodeSoundFile(path);
  }

  test::TempDir dir;
  VirtualScheduler scheduler;
  VirtualSoundBackend backend{scheduler};
  MasterTap tap{[this] { return scheduler.tickCount(); }};
  TDirectSound device{backend, std::nullopt, 0};
  std::shared_ptr<test::ServerLog> log = std::make_shared<test::ServerLog>();
};

TEST_F(Broadcasting, StreamsWhatPlaysInTheMountsFormatAndQuality) {
  struct Case {
    const char* name;
    int format;
    int quality;
    // How many bytes two seconds take, roughly.
    std::size_t fewestBytes, mostBytes;
  };
  const Case cases[] = {
      {"live.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 6, 5000, 60000},
      {"live.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 192, 46000, 50000},
      {"low.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 64, 15000, 17000},
  };
  PlayTone();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    *log = test::ServerLog{};
    auto broadcaster = BroadcastAs(c.format, c.quality);
    Play(*broadcaster, 2000);
    EXPECT_EQ(broadcaster->CurrentState(), Broadcaster::State::kOnAir);
    broadcaster->Stop();
    ASSERT_EQ(log->streams.size(), 1u);
    EXPECT_GE(log->streams[0].size(), c.fewestBytes);
    EXPECT_LE(log->streams[0].size(), c.mostBytes);
    const auto heard = Decode(log->streams[0], c.name);
    EXPECT_EQ(heard.info.format & SF_FORMAT_TYPEMASK, c.format & SF_FORMAT_TYPEMASK);
    EXPECT_NEAR(static_cast<double>(heard.samples.size()) / 2, 88200, 4410);
    EXPECT_NEAR(FrequencyHeard(heard.samples), 440, 1);
  }
}

TEST_F(Broadcasting, AServerThatGoesAwayIsTriedAgainWithLongerWaitsAndTheMusicPlaysOn) {
  PlayTone();
  auto broadcaster = BroadcastAs(SF_FORMAT_OGG | SF_FORMAT_VORBIS, 6);
  Play(*broadcaster, 1000);
  ASSERT_EQ(log->tries.size(), 1u);
  LoseTheServer(*broadcaster);
  const std::uint32_t lost = scheduler.tickCount();
  Play(*broadcaster, 40000);
  EXPECT_EQ(broadcaster->CurrentState(), Broadcaster::State::kDown);
  EXPECT_EQ(broadcaster->DownReason(), "Connection refused");
  // After the loss: 1, 2, 4, 8, then 10 seconds between tries.
  std::vector<std::uint32_t> waits;
  for (std::size_t i = 1; i < log->tries.size(); ++i) {
    waits.push_back(log->tries[i] - (i == 1 ? lost : log->tries[i - 1]));
  }
  EXPECT_EQ(waits, (std::vector<std::uint32_t>{1000, 2000, 4000, 8000, 10000, 10000}));

  log->up = true;
  Play(*broadcaster, 10000);
  EXPECT_EQ(broadcaster->CurrentState(), Broadcaster::State::kOnAir);
  // The stream came back as a stream of its own, its headers first, and goes on.
  ASSERT_EQ(log->streams.size(), 2u);
  const auto again = Decode(log->streams[1], "again.ogg");
  EXPECT_GT(again.samples.size() / 2, 44100u);
  EXPECT_NEAR(FrequencyHeard(again.samples), 440, 1);
  // The device played all along, none of it held up.
  EXPECT_EQ(backend.Recordings().back().bytes.size(), scheduler.elapsedMs() * 441 / 10 * 4);
  EXPECT_EQ(tap.DroppedBlocks(), 0u);
}

TEST_F(Broadcasting, AFailureOnItsThreadEndsTheBroadcastWithOneMessageAndTheMusicPlaysOn) {
  PlayTone();
  auto broadcaster = BroadcastAs(SF_FORMAT_OGG | SF_FORMAT_VORBIS, 6);
  Play(*broadcaster, 1000);
  log->outOfMemory = true;
  Play(*broadcaster, 1000);
  ASSERT_TRUE(broadcaster->Failed());
  EXPECT_EQ(broadcaster->Failure(), "A transmissão parou: faltou memória.");
  EXPECT_FALSE(tap.Listening(MasterTap::kBroadcaster));
  const std::size_t heard = backend.Recordings()[0].bytes.size();
  Play(*broadcaster, 500);
  EXPECT_EQ(backend.Recordings()[0].bytes.size(), heard + 44100 / 2 * 4);
}

TEST_F(Broadcasting, AServerThatIsNotThereAtTheStartIsDownAndTriedUntilItIs) {
  PlayTone();
  log->up = false;
  auto broadcaster = BroadcastAs(SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 192);
  EXPECT_EQ(broadcaster->CurrentState(), Broadcaster::State::kConnecting);
  Play(*broadcaster, 2500);
  EXPECT_EQ(broadcaster->CurrentState(), Broadcaster::State::kDown);
  EXPECT_EQ(log->tries.size(), 2u);
  log->up = true;
  Play(*broadcaster, 2000);
  EXPECT_EQ(broadcaster->CurrentState(), Broadcaster::State::kOnAir);
  EXPECT_EQ(broadcaster->DownReason(), "Connection refused");
}

TEST_F(Broadcasting, TellsTheServerEachNewTitleOnceAndAgainOnANewConnection) {
  PlayTone();
  auto broadcaster = BroadcastAs(SF_FORMAT_OGG | SF_FORMAT_VORBIS, 6);
  Play(*broadcaster, 2000);
  EXPECT_TRUE(log->titles.empty());
  broadcaster->SetTitle("Primeira faixa");
  Play(*broadcaster, 2000);
  broadcaster->SetTitle("Primeira faixa");
  Play(*broadcaster, 2000);
  // Two titles before the stream's next bytes: the server hears of the later one.
  broadcaster->SetTitle("Segunda faixa");
  broadcaster->SetTitle("Terceira faixa");
  Play(*broadcaster, 2000);
  EXPECT_EQ(log->titles, (std::vector<std::string>{"Primeira faixa", "Terceira faixa"}));
  LoseTheServer(*broadcaster);
  log->up = true;
  Play(*broadcaster, 3000);
  EXPECT_EQ(log->titles,
            (std::vector<std::string>{"Primeira faixa", "Terceira faixa", "Terceira faixa"}));
  // Icecast drops a title that comes with a stream's first bytes: the new connection's waits
  // for a second of sound, the first tenth of which went with the connection.
  EXPECT_EQ(log->titledAt.back() - log->tries.back(), 900u);
}

}  // namespace
}  // namespace turnova
