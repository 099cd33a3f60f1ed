// Recording what the decks' devices play, in virtual time.
#include "recording/recorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "engine/DDirectSound.h"
#include "engine/virtual_sound_backend.h"
#include "engine/wave_file.h"
#include "tests/engine/reader_test_support.h"
#include "tests/engine/sound_test_support.h"
#include "tests/recording/tapped_deck.h"

namespace turnova {
namespace {

std::vector<std::int16_t> ReadWav(const std::string& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
  if (file == nullptr) return {};
  std::vector<std::int16_t> samples(static_cast<std::size_t>(info.frames * 2));
  samples.resize(static_cast<std::size_t>(sf_readf_short(file, samples.data(), info.frames) * 2));
  sf_close(file);
  return samples;
}

using Deck = test::TappedDeck;

// A file that takes `room` frames and then reports a full disk.
class FullDisk : public SoundFileSink {
 public:
  explicit FullDisk(std::uint64_t room) : room_(room) {}
  bool Write(const std::int16_t*, std::uint64_t frames) override {
    if (frames > room_ - *written) {
      *written = room_;
      return false;
    }
    *written += frames;
    return true;
  }
  void Commit() override {}
  bool Close() override {
    *closed = true;
    return true;
  }
  std::string Error() const override { return "o disco está cheio"; }

  std::shared_ptr<std::uint64_t> written = std::make_shared<std::uint64_t>(0);
  std::shared_ptr<bool> closed = std::make_shared<bool>(false);

 private:
  std::uint64_t room_;
};

class Recording : public testing::Test {
 protected:
  std::unique_ptr<Recorder> RecordTo(const std::string& name) {
    std::string error;
    auto file = CreateSoundFile(dir.File(name), 44100, error);
    EXPECT_NE(file, nullptr) << error;
    auto recorder = std::make_unique<Recorder>(tap, std::move(file), 44100);
    tap.Listen(MasterTap::kRecorder, true);
    return recorder;
  }

  // Moves virtual time on by `ms`, the writer taking what was played every 100 ms.
  void Play(Recorder& recorder, std::uint64_t ms) {
    for (std::uint64_t step = 0; step < ms; step += 100) {
      scheduler.advance(100);
      recorder.Pump();
    }
  }

  test::TempDir dir;
  VirtualScheduler scheduler;
  VirtualSoundBackend backend{scheduler};
  MasterTap tap{[this] { return scheduler.tickCount(); }};
};

TEST_F(Recording, HoldsTheSumOfTheDecksDevicesFrameForFrame) {
  auto recorder = RecordTo("set.wav");
  Deck a(backend, &tap, test::NoiseBytes(44100 * 4, 1));
  scheduler.advance(730);
  Deck b(backend, &tap, test::NoiseBytes(44100 * 4, 2));
  // The preview's device is the DJ's own: it is not part of the set.
  Deck preview(backend, nullptr, test::NoiseBytes(44100 * 4, 3));
  Play(*recorder, 2000);
  ASSERT_EQ(recorder->Stop(), std::nullopt);

  // What the sound server made of the decks' two streams: their saturated sum.
  const auto& heardA = backend.Recordings()[0];
  const auto& heardB = backend.Recordings()[1];
  const std::size_t offset = heardB.startMs * 44100 / 1000 * 2;
  std::vector<std::int16_t> expected(heardA.bytes.size() / 2);
  std::memcpy(expected.data(), heardA.bytes.data(), heardA.bytes.size());
  for (std::size_t i = 0; i < heardB.bytes.size() / 2; ++i) {
    std::int16_t sample;
    std::memcpy(&sample, heardB.bytes.data() + 2 * i, 2);
    expected[offset + i] =
        static_cast<std::int16_t>(std::clamp(expected[offset + i] + sample, -32768, 32767));
  }
  const auto recorded = ReadWav(dir.File("set.wav"));
  ASSERT_EQ(recorded.size(), expected.size());
  EXPECT_TRUE(recorded == expected);
  EXPECT_NEAR(recorder->RecordedSeconds(), 2.73, 0.001);
}

TEST_F(Recording, AWavInTheMakingOpensWithAllButTheLastSecond) {
  auto recorder = RecordTo("set.wav");
  Deck a(backend, &tap, test::NoiseBytes(44100 * 4, 1));
  Play(*recorder, 2500);
  // Neither stopped nor closed: the file is read as a program killed now would leave it.
  const auto recorded = ReadWav(dir.File("set.wav"));
  EXPECT_GE(recorded.size() / 2, 44100u * 3 / 2);
  const auto& heard = backend.Recordings()[0].bytes;
  EXPECT_EQ(std::memcmp(recorded.data(), heard.data(), recorded.size() * 2), 0);
}

TEST_F(Recording, AProgramKilledWhileRecordingLeavesAReadableWav) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto recorder = RecordTo("set.wav");
    Deck a(backend, &tap, test::NoiseBytes(44100 * 4, 1));
    Play(*recorder, 3000);
    kill(getpid(), SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
  const auto recorded = ReadWav(dir.File("set.wav"));
  EXPECT_GE(recorded.size() / 2, 44100u * 2);
}

TEST_F(Recording, AFullDiskStopsTheRecordingWithOneMessageAndTheMusicPlaysOn) {
  auto disk = std::make_unique<FullDisk>(44100);
  const auto written = disk->written;
  const auto closed = disk->closed;
  Recorder recorder(tap, std::move(disk), 44100);
  tap.Listen(MasterTap::kRecorder, true);
  Deck a(backend, &tap, test::NoiseBytes(44100 * 4, 1));
  Play(recorder, 1500);
  ASSERT_TRUE(recorder.Failed());
  const auto failure = recorder.Failure();
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(*failure,
            "A gravação parou: o disco está cheio. O que foi gravado até aqui foi mantido.");
  EXPECT_FALSE(tap.Listening(MasterTap::kRecorder));
  Play(recorder, 1000);
  EXPECT_EQ(*written, 44100u);
  EXPECT_EQ(recorder.Stop(), failure);
  EXPECT_TRUE(*closed);
  EXPECT_EQ(backend.Recordings()[0].bytes.size(), 44100u * 5 / 2 * 4);
}

TEST_F(Recording, ASecondRecordingHoldsOnlyWhatPlayedWhileItRan) {
  Deck a(backend, &tap, test::NoiseBytes(44100 * 4, 1));
  auto first = RecordTo("first.wav");
  Play(*first, 500);
  first->Stop();
  // The tap goes on taking sound no recorder reads, as a block the callback pushed while the
  // last recording stopped: none of it belongs to the next recording.
  tap.Listen(MasterTap::kRecorder, true);
  scheduler.advance(2000);
  auto second = RecordTo("second.wav");
  Play(*second, 700);
  ASSERT_EQ(second->Stop(), std::nullopt);
  const auto recorded = ReadWav(dir.File("second.wav"));
  ASSERT_EQ(recorded.size(), 44100u * 7 / 10 * 2);
  const auto& heard = backend.Recordings()[0].bytes;
  EXPECT_EQ(std::memcmp(recorded.data(), heard.data() + 44100 * 5 / 2 * 4, recorded.size() * 2), 0);
}

TEST_F(Recording, AFinishedRecordingLeavesNothingInTheTapToKeepEndedStreamsAlive) {
  Deck a(backend, &tap, test::NoiseBytes(44100 * 4, 1));
  auto recorder = RecordTo("set.wav");
  Play(*recorder, 500);
  recorder->Stop();
  // Blocks the callback pushed while the recording stopped, then the stream ends for good.
  tap.Listen(MasterTap::kRecorder, true);
  scheduler.advance(300);
  tap.Listen(MasterTap::kRecorder, false);
  ASSERT_EQ(a.device.Interface().RestartStream(), DS_OK);
  recorder = nullptr;
  const auto sources = tap.Sources();
  ASSERT_EQ(sources.size(), 1u);
  EXPECT_FALSE(sources[0]->Closed());
}

// A real file on a disk that fills up: a child process whose files may not grow past 200 kB.
TEST_F(Recording, AFileThatCannotGrowKeepsWhatWasWrittenReadable) {
  const auto noise = test::NoiseBytes(44100 * 4, 1);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit limit{200000, 200000};
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, SIG_IGN);
    auto recorder = RecordTo("set.wav");
    Deck a(backend, &tap, noise);
    Play(*recorder, 3000);
    const std::string failure = recorder->Stop().value_or("");
    test::WriteBytes(dir.File("failure.txt"), {failure.begin(), failure.end()});
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  const auto failure = test::ReadBytes(dir.File("failure.txt"));
  // One clean sentence in the console's language.
  EXPECT_EQ(std::string(failure.begin(), failure.end()),
            "A gravação parou: o arquivo chegou ao maior tamanho permitido. O que foi gravado até "
            "aqui foi mantido.");
  const auto recorded = ReadWav(dir.File("set.wav"));
  // Nearly all the room there was, whole and in order.
  EXPECT_GT(recorded.size() * 2, 150000u);
  EXPECT_LE(recorded.size() * 2, 200000u);
  // The device plays the looping second of noise as it is.
  std::vector<std::int16_t> played(recorded.size());
  for (std::size_t i = 0; i < played.size(); ++i) {
    std::memcpy(&played[i], noise.data() + 2 * i % noise.size(), 2);
  }
  EXPECT_TRUE(recorded == played);
}

TEST_F(Recording, TheWriterThreadTakesEverythingUpToTheStop) {
  auto recorder = RecordTo("set.wav");
  recorder->Start();
  Deck a(backend, &tap, test::NoiseBytes(44100 * 4, 1));
  scheduler.advance(1200);
  ASSERT_EQ(recorder->Stop(), std::nullopt);
  const auto recorded = ReadWav(dir.File("set.wav"));
  const auto& heard = backend.Recordings()[0].bytes;
  ASSERT_EQ(recorded.size() * 2, heard.size());
  EXPECT_EQ(std::memcmp(recorded.data(), heard.data(), heard.size()), 0);
}

}  // namespace
}  // namespace turnova
