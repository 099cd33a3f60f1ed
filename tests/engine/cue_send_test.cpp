// A channel cued to the headphones: heard on their device as well, at full volume, in step with
// its own device.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/dsmixer.h"
#include "engine/virtual_sound_backend.h"
#include "engine/wave_file.h"
#include "tests/engine/sound_test_support.h"

namespace turnova {
namespace {

constexpr std::uint32_t kRate = 44100;

// A room's device and the headphones', with a mixer on each.
struct CueRig {
  CueRig() {
    room.SelectDevice(0);
    phones.SelectDevice(1);
  }
  ~CueRig() {
    room.FreeChannels();
    phones.FreeChannels();
  }

  // A file of `silentMs` of silence and then a 440 Hz tone at half full scale up to `ms`.
  std::string ToneAfterSilence(const std::string& name, std::uint32_t silentMs, std::uint32_t ms) {
    std::vector<std::int16_t> samples(std::size_t{silentMs} * 441 / 10 * 2, 0);
    const auto tone = SineFrames(440, kRate, (ms - silentMs) * 441 / 10, 2, 0.5);
    samples.insert(samples.end(), tone.begin(), tone.end());
    const std::string path = dir.File(name);
    WriteWaveFile(path, PcmFormat(kRate, 2, 16), samples.data(), samples.size() * 2);
    return path;
  }

  // What the device `id` heard: its left channel, and when the tone first sounded there, in
  // virtual ms since the scheduler started.
  const VirtualSoundBackend::Recording* Heard(const std::optional<std::string>& id) const {
    for (const auto& recording : backend.Recordings()) {
      if (recording.device == id) return &recording;
    }
    return nullptr;
  }
  static std::vector<std::int16_t> Left(const VirtualSoundBackend::Recording& recording) {
    std::vector<std::int16_t> samples(recording.bytes.size() / 2);
    std::memcpy(samples.data(), recording.bytes.data(), samples.size() * 2);
    return ChannelOf(samples, recording.format.nChannels, 0);
  }
  // When the tone first sounded at `fromMs` or later.
  static double OnsetMs(const VirtualSoundBackend::Recording& recording, std::uint64_t fromMs = 0) {
    const auto left = Left(recording);
    const std::uint64_t skipped =
        fromMs > recording.startMs
            ? (fromMs - recording.startMs) * recording.format.nSamplesPerSec / 1000
            : 0;
    for (std::size_t i = skipped; i < left.size(); ++i) {
      if (std::abs(left[i]) > 1000) {
        return static_cast<double>(recording.startMs) +
               static_cast<double>(i) * 1000 / recording.format.nSamplesPerSec;
      }
    }
    return -1;
  }

  // The mixers refuse to exist without the decoders.
  bool decoders = (InitializeDecoders(), true);
  test::TempDir dir;
  VirtualScheduler scheduler;
  VirtualSoundBackend backend{scheduler,
                              {{std::nullopt, "Room", ""}, {std::string("phones"), "Phones", ""}}};
  TDSMixer room{scheduler, backend};
  TDSMixer phones{scheduler, backend};
};

TEST(Cue, ACuedChannelIsHeardInTheHeadphonesInStepAndAtFullVolume) {
  struct Case {
    std::uint32_t phonesRate;  // the headphones' device rate
    std::uint32_t frequency;   // the channel's
  };
  for (const Case c : {Case{44100, 44100}, Case{48000, 44100}, Case{44100, 52920}}) {
    SCOPED_TRACE(testing::Message() << c.phonesRate << " Hz phones, channel at " << c.frequency);
    CueRig fresh;
    fresh.phones.SetFrequency(c.phonesRate);
    auto* channel = new TDSMixerChannel(fresh.room, fresh.ToneAfterSilence("t.wav", 1000, 6000));
    channel->SetVolume(-2000);  // the room hears it 20 dB down
    channel->SetCue(&fresh.phones);
    channel->Play();
    channel->SetFrequency(c.frequency);
    fresh.scheduler.advance(4000);
    const auto* roomHeard = fresh.Heard(std::nullopt);
    const auto* phonesHeard = fresh.Heard(std::string("phones"));
    ASSERT_NE(roomHeard, nullptr);
    ASSERT_NE(phonesHeard, nullptr);
    EXPECT_EQ(phonesHeard->format.nSamplesPerSec, c.phonesRate);
    const double onset = 1000.0 * kRate / c.frequency;
    EXPECT_NEAR(CueRig::OnsetMs(*roomHeard), onset, 2);
    EXPECT_NEAR(CueRig::OnsetMs(*phonesHeard), CueRig::OnsetMs(*roomHeard), 10);
    const auto phonesLeft = CueRig::Left(*phonesHeard);
    const std::vector<std::int16_t> steady(
        phonesLeft.begin() + static_cast<std::ptrdiff_t>(c.phonesRate * 2),
        phonesLeft.begin() + static_cast<std::ptrdiff_t>(c.phonesRate * 3));
    EXPECT_NEAR(ToneFrequency(steady, c.phonesRate), 440.0 * c.frequency / kRate, 2.0);
    EXPECT_GT(Peak(steady), 0.45 * 32767);
    EXPECT_LT(Peak(CueRig::Left(*roomHeard)), 0.06 * 32767);
  }
}

TEST(Cue, PausedOrUncuedTheHeadphonesFallSilentAndAResumedCueIsInStepAgain) {
  CueRig rig;
  // The phones' samples from half a frame block after `from` bytes of their recording on.
  const auto phonesAfter = [&](std::size_t from) {
    const auto left = CueRig::Left(*rig.Heard(std::string("phones")));
    return std::vector<std::int16_t>(
        left.begin() + static_cast<std::ptrdiff_t>(std::min(left.size(), from / 4 + 441)),
        left.end());
  };
  auto* channel = new TDSMixerChannel(rig.room, rig.ToneAfterSilence("t.wav", 0, 8000));
  channel->SetCue(&rig.phones);
  channel->Play();
  rig.scheduler.advance(1000);
  channel->Pause();
  const std::size_t pausedAt = rig.Heard(std::string("phones"))->bytes.size();
  rig.scheduler.advance(500);
  EXPECT_EQ(Peak(phonesAfter(pausedAt)), 0);

  // Auto Mix plays a playing deck again and again: the headphones go on as they were.
  for (int i = 0; i < 10; ++i) {
    channel->Play();
    rig.scheduler.advance(50);
  }
  const std::size_t resumedAt = rig.Heard(std::string("phones"))->bytes.size();
  EXPECT_GT(Peak(phonesAfter(resumedAt - 44100 * 4 / 4)), 0.45 * 32767);
  channel->SetCue(nullptr);
  const std::size_t uncuedAt = rig.Heard(std::string("phones"))->bytes.size();
  rig.scheduler.advance(500);
  EXPECT_EQ(Peak(phonesAfter(uncuedAt)), 0);
  EXPECT_GT(Peak(CueRig::Left(*rig.Heard(std::nullopt))), 0.45 * 32767);
}

TEST(Cue, TheHeadphonesHearAStartAndAResumeFromTheirFirstFrameAsTheRoomDoes) {
  struct Case {
    const char* what;
    std::uint64_t pauseAtMs;  // 0: the track only starts
  };
  for (const Case c : {Case{"start", 0}, Case{"resume", 1000}}) {
    SCOPED_TRACE(c.what);
    CueRig rig;
    auto* channel = new TDSMixerChannel(rig.room, rig.ToneAfterSilence("t.wav", 0, 8000));
    channel->SetCue(&rig.phones);
    std::uint64_t startedAtMs = 0;
    if (c.pauseAtMs > 0) {
      channel->Play();
      rig.scheduler.advance(c.pauseAtMs);
      channel->Pause();
      rig.scheduler.advance(500);
      startedAtMs = rig.scheduler.elapsedMs();
    }
    channel->Play();
    rig.scheduler.advance(500);
    const auto* roomHeard = rig.Heard(std::nullopt);
    const auto* phonesHeard = rig.Heard(std::string("phones"));
    ASSERT_NE(phonesHeard, nullptr);
    const double roomOnset = CueRig::OnsetMs(*roomHeard, startedAtMs);
    EXPECT_NEAR(roomOnset, static_cast<double>(startedAtMs), 2);
    EXPECT_NEAR(CueRig::OnsetMs(*phonesHeard, startedAtMs), roomOnset, 2);
    // Frame for frame the same sound, the first 80 ms included.
    const auto from = static_cast<std::ptrdiff_t>(startedAtMs * 441 / 10);
    const auto room = CueRig::Left(*roomHeard);
    const auto phones = CueRig::Left(*phonesHeard);
    ASSERT_GE(phones.size(), static_cast<std::size_t>(from + 4410));
    int differs = 0;
    for (std::ptrdiff_t i = from; i < from + 4410; ++i)
      differs = std::max(differs, std::abs(room[i] - phones[i]));
    EXPECT_LE(differs, 1);
  }
}

// The deck's refills starve (the main thread is held for five seconds, longer than the three its
// buffer holds): the headphones go silent with the room rather than play on into their old ring,
// hear every frame of the file once and in order, and after it play in step with the room again.
// The room itself, with the copy taken from its buffer, plays each frame once too.
TEST(Cue, TheHeadphonesFallSilentWhileTheDeckRunsDryAndComeBackInStep) {
  CueRig rig;
  std::vector<std::int16_t> file(std::size_t{kRate} * 12 * 2);
  std::uint32_t seed = 12345;
  for (std::int16_t& sample : file) {
    seed = seed * 1664525 + 1013904223;
    sample = static_cast<std::int16_t>(static_cast<int>(seed >> 16) - 32768);
  }
  const std::string path = rig.dir.File("noise.wav");
  WriteWaveFile(path, PcmFormat(kRate, 2, 16), file.data(), file.size() * 2);
  auto* channel = new TDSMixerChannel(rig.room, path);
  channel->SetCue(&rig.phones);
  channel->Play();
  rig.scheduler.advance(1000);
  // Both devices take their sound in 10 ms periods while the main thread is held.
  for (int period = 0; period < 500; ++period) rig.scheduler.spend(10);
  rig.scheduler.advance(2000);

  const auto samples = [](const VirtualSoundBackend::Recording& recording) {
    std::vector<std::int16_t> all(recording.bytes.size() / 2);
    std::memcpy(all.data(), recording.bytes.data(), all.size() * 2);
    return all;
  };
  const auto phones = samples(*rig.Heard(std::string("phones")));
  const auto room = samples(*rig.Heard(std::nullopt));
  // Each device: what it heard that is not silence is the file from its start, each frame once
  // and in order; about two seconds of the eight were silence, and the sound came back after.
  for (const auto* heard : {&room, &phones}) {
    SCOPED_TRACE(heard == &room ? "room" : "phones");
    std::vector<std::int16_t> sound;
    std::size_t silentFrames = 0;
    for (std::size_t i = 0; i + 1 < heard->size(); i += 2) {
      if ((*heard)[i] == 0 && (*heard)[i + 1] == 0) {
        ++silentFrames;
        continue;
      }
      sound.insert(sound.end(), {(*heard)[i], (*heard)[i + 1]});
    }
    ASSERT_LE(sound.size(), file.size());
    std::size_t first = 0;
    while (first < sound.size() && sound[first] == file[first]) ++first;
    EXPECT_EQ(first, sound.size()) << "heard out of the file's order at frame " << first / 2;
    EXPECT_GT(silentFrames, std::size_t{kRate} * 3 / 2);
    EXPECT_GT(sound.size() / 2, std::size_t{kRate} * 5);
  }
  // In step with the room over the last second, frame for frame.
  ASSERT_GE(std::min(phones.size(), room.size()), std::size_t{kRate} * 2);
  int differs = 0;
  for (std::size_t i = 1; i <= std::size_t{kRate} * 2; ++i) {
    differs = std::max(differs, std::abs(phones[phones.size() - i] - room[room.size() - i]));
  }
  EXPECT_LE(differs, 1);
}

}  // namespace
}  // namespace turnova
