// A sink of the private PulseAudio daemon removed under a playing stream and added again, as a
// USB card pulled out and plugged back in: the server moves what played there to its default
// sink, and the program must neither be heard there nor disturb its other device. Two null
// sinks of the test's own (the room's and the headphones'), each reached through an ALSA device
// of the test; the daemon's own sink, where the server moves a stream, is recorded too.
#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include "engine/DDirectSound.h"
#include "engine/portaudio_backend.h"
#include "engine/wave_file.h"
#include "tests/engine/reader_test_support.h"
#include "tests/engine/sound_test_support.h"
#include "tests/soundcard/test_sink.h"
#include "tests/tools/sink_recording.h"

namespace turnova {
namespace {

constexpr std::uint32_t kRate = 44100;
constexpr int kPeak = 8000;

// The left channel's samples louder than a quarter of the tone, in milliseconds.
double LoudMs(const std::vector<std::int16_t>& heard) {
  std::size_t loud = 0;
  for (std::size_t i = 0; i < heard.size(); i += 2) loud += std::abs(heard[i]) > kPeak / 4;
  // A sine is above a quarter of its peak about 84% of the time.
  return static_cast<double>(loud) / 0.84 / kRate * 1000;
}

// Polls `done` every 20 ms for up to `ms`.
bool Within(int ms, const std::function<bool()>& done) {
  for (int waited = 0; waited < ms; waited += 20) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

class SinkRemoved : public testing::Test {
 protected:
  void SetUp() override {
    if (!test::TestPulseRunning()) GTEST_SKIP() << "needs the private PulseAudio daemon";
    room = std::make_unique<test::NullSink>(prefix + "room");
    phones = std::make_unique<test::NullSink>(prefix + "phones");
    ASSERT_TRUE(room->loaded() && phones->loaded());
    const std::string conf = dir.File("sinks.conf");
    std::ofstream out(conf);
    for (const test::NullSink* sink : {room.get(), phones.get()}) {
      out << "pcm." << sink->name() << "_device {\n  type pulse\n  device " << sink->name()
          << "\n}\n";
    }
    out.close();
    test::UseTestCard();
    setenv("ALSA_CONFIG_PATH", (std::string(std::getenv("ALSA_CONFIG_PATH")) + ":" + conf).c_str(),
           1);
  }
  void TearDown() override {
    if (room) test::LeaveTestCard();
  }

  std::uintmax_t RecordedBytes(const std::string& name) const {
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(dir.File(name), error);
    return error ? 0 : bytes;
  }

  const std::string prefix = "turnova_gone_" + std::to_string(getpid()) + "_";
  test::TempDir dir;
  std::unique_ptr<test::NullSink> room;
  std::unique_ptr<test::NullSink> phones;
};

// A device playing a looping tone of its own (of 0 Hz: silence).
struct Playing {
  Playing(PortAudioBackend& backend, const std::optional<std::string>& device, double hz)
      : output(backend, device, 0) {
    const WAVEFORMATEX format = PcmFormat(kRate, 2, 16);
    output.SetPrimaryFormat(format);
    const auto tone = SineFrames(hz, kRate, kRate, 2, static_cast<double>(kPeak) / 32767);
    BufferHolding(output, format, tone.data(), static_cast<std::uint32_t>(tone.size() * 2))
        .Play(DSBPLAY_LOOPING);
    output.Primary().Play(DSBPLAY_LOOPING);
  }
  TDirectSound output;
};

TEST_F(SinkRemoved, ItsStreamIsHeardNowhereElseWaitsForItAndTheOtherDevicePlaysOn) {
  for (const bool phonesGo : {true, false}) {
    SCOPED_TRACE(phonesGo ? "the headphones' sink goes" : "the room's sink goes");
    test::NullSink& going = phonesGo ? *phones : *room;
    test::NullSink& staying = phonesGo ? *room : *phones;
    PortAudioBackend backend;
    Playing gone(backend, going.name() + "_device", 1000);
    Playing other(backend, staying.name() + "_device", 500);
    // The server's default sink plays, so that its monitor records from the start.
    Playing silence(backend, std::nullopt, 0);
    test::MonitorRecording elsewhere(dir.File("elsewhere.raw"));
    test::MonitorRecording stayed(dir.File("stayed.raw"), staying.name());
    ASSERT_TRUE(elsewhere.started() && stayed.started()) << "parec is needed";
    // A monitor's recording takes a moment to start.
    ASSERT_TRUE(Within(5000, [&] {
      return RecordedBytes("elsewhere.raw") > 0 && RecordedBytes("stayed.raw") > 0;
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    going.Remove();
    SoundDevice& lost = gone.output.Interface();
    EXPECT_TRUE(Within(2000, [&] { return lost.StreamFailure().has_value(); }));
    // While its sink is away the device starts nowhere else.
    EXPECT_NE(lost.RestartStream(), DS_OK);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    const std::vector<std::int16_t> movedTo = elsewhere.Stop();
    const std::vector<std::int16_t> otherHeard = stayed.Stop();
    EXPECT_LT(LoudMs(movedTo), 10) << "heard on the server's default sink";
    EXPECT_FALSE(other.output.Interface().StreamFailure().has_value());
    const test::HeardTone steady = test::MeasureTone(otherHeard, kPeak / 4);
    EXPECT_NEAR(steady.pitchHz, 500, 2);
    EXPECT_NEAR(steady.peak, kPeak, kPeak / 20);
    EXPECT_LT(steady.longestGapMs, 5);

    // Back, it plays there again.
    going.Add();
    ASSERT_TRUE(going.loaded());
    test::MonitorRecording back(dir.File("back.raw"), going.name());
    EXPECT_TRUE(Within(2000, [&] { return lost.RestartStream() == DS_OK; }));
    EXPECT_TRUE(Within(5000, [&] { return RecordedBytes("back.raw") > 0; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    const test::HeardTone again = test::MeasureTone(back.Stop(), kPeak / 4);
    EXPECT_NEAR(again.pitchHz, 1000, 2);
    EXPECT_GT(again.toneMs, 300);
  }
}

// The console (turnova-tool deck) plays a deck in the room (the default device, on the server's
// default sink, where the server moves what played on a sink that goes), cued to the
// headphones' sink, which is removed while the tone plays: the room never hears the headphones'
// copy on top of the deck, and one message names the headphones' device (the tool stops at a
// message).
TEST_F(SinkRemoved, TheConsoleKeepsTheHeadphonesOutOfTheRoomAndNamesTheirDevice) {
  const std::string wav = dir.File("tone.wav");
  test::WriteLeadInTone(wav, 300, 4000, 1000, kPeak);
  const test::ToolRun devices = test::RunTool({"devices"});
  ASSERT_EQ(devices.status, 0) << devices.err;
  const auto indexOf = [&](const test::NullSink& sink) {
    std::smatch found;
    const std::regex line("(\\d+)=" + sink.name() + "_device\n");
    return std::regex_search(devices.out, found, line) ? found[1].str() : std::string();
  };
  const std::string phonesIndex = indexOf(*phones);
  ASSERT_FALSE(phonesIndex.empty()) << devices.out;

  test::MonitorRecording inTheRoom(dir.File("room.raw"));
  ASSERT_TRUE(inTheRoom.started()) << "parec is needed";
  std::jthread remover([&] {
    // Once the headphones have been heard for a second.
    test::MonitorRecording inTheHeadphones(dir.File("phones.raw"), phones->name());
    Within(8000, [&] { return LoudMs(inTheHeadphones.Peek()) > 1000; });
    phones->Remove();
  });
  const test::ToolRun run = test::RunTool({"deck", wav, "--cue-device", phonesIndex});
  remover.join();
  const std::vector<std::int16_t> heard = inTheRoom.Stop();

  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("O dispositivo de som dos fones \"" + phones->name() +
                         "_device\" parou: o servidor de som tirou o fluxo do seu dispositivo."),
            std::string::npos)
      << run.err;
  const test::HeardTone tone = test::MeasureTone(heard, kPeak / 4);
  EXPECT_GT(tone.toneMs, 1000);
  EXPECT_NEAR(tone.pitchHz, 1000, 2);
  // The deck alone: the headphones' copy summed on top of it only for the moment the server
  // takes to tell that it moved the copy (a millisecond or two).
  std::size_t louder = 0;
  for (std::size_t i = 0; i < heard.size(); i += 2) louder += std::abs(heard[i]) > kPeak * 21 / 20;
  const double louderMs = static_cast<double>(louder) * 1000 / kRate;
  std::fprintf(stderr, "the room heard the deck louder than itself for %.1f ms\n", louderMs);
  EXPECT_LT(louderMs, 10);
  EXPECT_LT(tone.longestGapMs, 5);
}

}  // namespace
}  // namespace turnova
