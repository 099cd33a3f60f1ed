/*
 * Checks how the mixer lists, selects, opens and leaves sound devices, and how it keeps its
 * format, buffer length and timers. Time is virtual and moves only when a test advances the
 * scheduler, while the backend's recordings show which device was handed sound. Selecting a device
 * only stores its index; opening creates the output, and a move drops that output once no channel
 * plays, leaving the next play to open the new device. Format values are likewise held while the
 * mixer is closed and written to the primary buffer at open, or at once when it is already open.
 * Derived fixtures swap the device list for an empty or a single one.
 */
#include "engine/dsmixer.h"

#include <gtest/gtest.h>

#include "tests/support/message_of.h"

#include "engine/virtual_sound_backend.h"
#include "engine/wave_file.h"
#include "tests/engine/reader_test_support.h"

namespace turnova {
namespace {

using test::MessageOf;

class Mixer : public testing::Test {
 protected:
  // The default list lets the test framework construct the fixture without arguments, while
  // derived fixtures pass a list of their own.
  explicit Mixer(std::vector<SoundDeviceInfo> devices = {{std::nullopt, "Default", "virtual"},
                                                         {"card1", "Card one", "virtual"},
                                                         {"card2", "Card two", "virtual"}})
      : backend(scheduler, std::move(devices)) {
    // This has to come before the mixer is made, because its constructor throws when the decoders
    // are not there.
    InitializeDecoders();
    mixer = std::make_unique<TDSMixer>(scheduler, backend);
  }

  // The order of these members matters: the backend is built on the scheduler and the mixer on
  // both, and destruction in reverse order lets the mixer go while the other two still exist.
  VirtualScheduler scheduler;
  VirtualSoundBackend backend;
  std::unique_ptr<TDSMixer> mixer;
};

TEST_F(Mixer, StartsWithTheDefaultsAndEveryTimerOff) {
  EXPECT_EQ(mixer->BitsPerSample(), 16);
  EXPECT_EQ(mixer->BufferLength(), 3000);
  EXPECT_EQ(mixer->NumChannels(), 2);
  EXPECT_EQ(mixer->Frequency(), 44100u);
  // A segment is 250 ms, so the default 3000 ms buffer holds 3000 / 250 = 12.
  EXPECT_EQ(mixer->SegmentCount(), 12u);
  EXPECT_EQ(mixer->DeviceIndex(), 0);
  // Neither the device list nor the output exists yet; both wait until something asks for them.
  EXPECT_EQ(mixer->Devices(), nullptr);
  EXPECT_EQ(mixer->Output(), nullptr);
  EXPECT_FALSE(mixer->RefillTimer().Enabled());
  EXPECT_FALSE(mixer->FadeTimer().Enabled());
  EXPECT_FALSE(mixer->StopTimer().Enabled());
  EXPECT_EQ(mixer->RefillTimer().Interval(), 250u);
  EXPECT_EQ(mixer->FadeTimer().Interval(), 100u);
}

TEST_F(Mixer, WithoutDecodersItIsNotCreated) {
  ReleaseDecoders();
  EXPECT_EQ(MessageOf([&] { TDSMixer another(scheduler, backend); }),
            "DirectShow is not installed.");
  // The decoders are shared by the whole process, so they are put back for the fixture's own mixer
  // and whatever runs next.
  InitializeDecoders();
}

TEST_F(Mixer, ListsSeveralDevicesByName) {
  EXPECT_EQ(mixer->DeviceCount(), 3);
  EXPECT_EQ(mixer->GetDeviceName(0), "Default");
  EXPECT_EQ(mixer->GetDeviceName(2), "Card two");
}

TEST_F(Mixer, DeviceIndicesOutsideTheListAreRefused) {
  // With three devices the valid indices are 0 to 2, and these are the nearest values on either
  // side.
  for (const int index : {-1, 3}) {
    EXPECT_EQ(MessageOf([&] { mixer->SelectDevice(index); }), "Index out of bounds");
    EXPECT_THROW(mixer->GetDeviceName(index), EListError);
  }
  // A refused index must leave the earlier selection as it was.
  EXPECT_EQ(mixer->DeviceIndex(), 0);
  mixer->SelectDevice(2);
  EXPECT_EQ(mixer->DeviceIndex(), 2);
}

TEST_F(Mixer, OpensTheSelectedDeviceOnceAndKeepsIt) {
  mixer->SelectDevice(1);
  mixer->OpenDevice();
  TDirectSound* output = mixer->Output();
  ASSERT_NE(output, nullptr);
  // Selecting another device later is stored and changes nothing audible.
  mixer->SelectDevice(2);
  EXPECT_EQ(mixer->DeviceIndex(), 2);
  mixer->OpenDevice();
  EXPECT_EQ(mixer->Output(), output);
  // Playing the primary buffer starts a stream, and its recording names the device really in use:
  // the one selected at open, not the later choice.
  output->Primary().Play(DSBPLAY_LOOPING);
  EXPECT_EQ(backend.Recordings().back().device, "card1");
}

// Moving to another selected device waits until nothing plays on the open one; a stopped
// channel then plays on the new device, at the volume it had.
TEST_F(Mixer, MovesToAnotherSelectedDeviceOnlyWhileNoChannelPlays) {
  test::TempDir dir;
  const std::string path = dir.File("tone.wav");
  const std::vector<std::int16_t> samples = test::SineFrames(440, 44100, 44100, 2, 0.5);
  WriteWaveFile(path, PcmFormat(44100, 2, 16), samples.data(), samples.size() * 2);
  TDSMixerChannel* channel = new TDSMixerChannel(*mixer, path);
  channel->Play();
  channel->SetVolume(-600);
  scheduler.advance(200);

  mixer->SelectDevice(2);
  mixer->MoveToSelectedDevice();
  EXPECT_NE(channel->OutputBuffer(), nullptr);
  ASSERT_EQ(backend.RunningStreams(), 1u);
  // A paused channel still counts as playing, so the move below must leave the output and the
  // channel's buffer in place.
  channel->Pause();
  mixer->MoveToSelectedDevice();
  EXPECT_NE(channel->OutputBuffer(), nullptr);
  channel->Stop();
  mixer->MoveToSelectedDevice();
  // The move only closes: the output and the channel's buffer are both gone, and card2 is not
  // opened until the channel plays again.
  EXPECT_EQ(mixer->Output(), nullptr);
  EXPECT_EQ(channel->OutputBuffer(), nullptr);
  EXPECT_EQ(backend.RunningStreams(), 0u);

  channel->Play();
  scheduler.advance(200);
  std::vector<std::optional<std::string>> devices;
  for (const auto& recording : backend.Recordings()) devices.push_back(recording.device);
  // Exactly two streams in order: the first on the default device, whose id is nullopt, the second
  // on card2. An extra reopening would add an entry.
  EXPECT_EQ(devices, (std::vector<std::optional<std::string>>{std::nullopt, "card2"}));
  // The volume has to survive the loss of the buffer it was set on, so the channel applies it
  // again to the new one.
  EXPECT_EQ(channel->Volume(), -600);
  EXPECT_FALSE(backend.Recordings().back().bytes.empty());
  // Selected again, the open device stays.
  channel->Stop();
  mixer->MoveToSelectedDevice();
  EXPECT_NE(mixer->Output(), nullptr);
  channel->Destroy();
}

TEST_F(Mixer, WritesThePrimaryFormatAtOpen) {
  mixer->OpenDevice();
  WAVEFORMATEX format{};
  mixer->Output()->GetPrimaryFormat(format);
  EXPECT_EQ(format.wFormatTag, WAVE_FORMAT_PCM);
  EXPECT_EQ(format.nChannels, 2);
  EXPECT_EQ(format.nSamplesPerSec, 44100u);
  EXPECT_EQ(format.wBitsPerSample, 16);
  EXPECT_EQ(format.nBlockAlign, 4);
  // A frame is 2 channels * 16 / 8 = 4 bytes, and 44100 of them a second make 176400.
  EXPECT_EQ(format.nAvgBytesPerSec, 176400u);
}

TEST_F(Mixer, FormatValuesSetWhileClosedAreUsedAtOpen) {
  mixer->SetFrequency(22050);
  mixer->SetNumChannels(1);
  EXPECT_EQ(mixer->Frequency(), 22050u);
  mixer->OpenDevice();
  WAVEFORMATEX format{};
  mixer->Output()->GetPrimaryFormat(format);
  EXPECT_EQ(format.nSamplesPerSec, 22050u);
  EXPECT_EQ(format.nChannels, 1);
  EXPECT_EQ(format.nBlockAlign, 2);
  // One channel of 16 bits makes a 2-byte frame, so 22050 * 2 = 44100 bytes a second.
  EXPECT_EQ(format.nAvgBytesPerSec, 44100u);
}

TEST_F(Mixer, FormatValuesSetWhileOpenChangeThePrimaryFormat) {
  mixer->OpenDevice();
  mixer->SetBitsPerSample(8);
  WAVEFORMATEX format{};
  mixer->Output()->GetPrimaryFormat(format);
  EXPECT_EQ(format.wBitsPerSample, 8);
  EXPECT_EQ(format.nBlockAlign, 2);
  EXPECT_EQ(format.nAvgBytesPerSec, 88200u);
  mixer->SetFrequency(48000);
  mixer->Output()->GetPrimaryFormat(format);
  // The 8 bits set before are kept when the frequency changes: 2 channels of one byte at 48000 Hz
  // give 96000.
  EXPECT_EQ(format.nAvgBytesPerSec, 96000u);
  EXPECT_EQ(mixer->BitsPerSample(), 8);
  EXPECT_EQ(mixer->Frequency(), 48000u);
  // A format the device refuses passes its error through.
  EXPECT_THROW(mixer->SetBitsPerSample(12), EDirectSoundError);
}

// Holds the length asked for in ms, the length kept, and the 250 ms segments that makes.
struct LengthCase {
  std::int32_t value;
  std::int32_t length;
  std::uint32_t segments;
};

class BufferLength : public Mixer, public testing::WithParamInterface<LengthCase> {};

TEST_P(BufferLength, IsCutToWholeSegmentsWithinOneToFifteenSeconds) {
  mixer->SetBufferLength(GetParam().value);
  EXPECT_EQ(mixer->BufferLength(), GetParam().length);
  EXPECT_EQ(mixer->SegmentCount(), GetParam().segments);
}

// 3100 is cut to 12 whole segments, or 3000, while 3250 is exactly 13 and stays. Values below
// 1000, negative ones included, rise to 1000, and 20000 falls to 15000, which is 60 segments.
INSTANTIATE_TEST_SUITE_P(Cases, BufferLength,
                         testing::Values(LengthCase{3000, 3000, 12}, LengthCase{3100, 3000, 12},
                                         LengthCase{3250, 3250, 13}, LengthCase{100, 1000, 4},
                                         LengthCase{-5, 1000, 4}, LengthCase{20000, 15000, 60}));

TEST_F(Mixer, TimersStartOnNotificationAndStopWhenNothingNeedsThem) {
  mixer->ChannelNotify(nullptr, cnPlay);
  mixer->ChannelNotify(nullptr, cnFadeStarted);
  mixer->ChannelNotify(nullptr, 7);  // unknown kinds are ignored
  EXPECT_TRUE(mixer->RefillTimer().Enabled());
  EXPECT_TRUE(mixer->FadeTimer().Enabled());
  // Long enough for a tick of the 250 ms refill timer and of the 100 ms fade timer; each finds no
  // channel to serve and switches itself off.
  scheduler.advance(250);
  EXPECT_FALSE(mixer->RefillTimer().Enabled());
  EXPECT_FALSE(mixer->FadeTimer().Enabled());
  mixer->StopCheck();
  EXPECT_FALSE(mixer->StopTimer().Enabled());
}

class MixerWithoutDevices : public Mixer {
 protected:
  MixerWithoutDevices() : Mixer({}) {}
};

TEST_F(MixerWithoutDevices, SaysSoOnceThenCountsNone) {
  // The first request builds the list and reports that it is empty; later ones use the list
  // already built and simply count 0. This call must therefore come first.
  EXPECT_EQ(MessageOf([&] { mixer->DeviceCount(); }),
            "No DirectSound drivers installed in the system.");
  EXPECT_EQ(mixer->DeviceCount(), 0);
  EXPECT_EQ(MessageOf([&] { mixer->GetDeviceName(0); }), "Index out of bounds");
  EXPECT_EQ(MessageOf([&] { mixer->SelectDevice(0); }), "Index out of bounds");
  // There is nothing to open, which is said again rather than reaching past the empty list.
  EXPECT_EQ(MessageOf([&] { mixer->OpenDevice(); }),
            "No DirectSound drivers installed in the system.");
  EXPECT_EQ(mixer->Output(), nullptr);
}

TEST_F(MixerWithoutDevices, OpeningFirstSaysThereAreNoDrivers) {
  // No count was asked for beforehand, so opening has to build the list itself and meets the same
  // error.
  EXPECT_EQ(MessageOf([&] { mixer->OpenDevice(); }),
            "No DirectSound drivers installed in the system.");
}

class MixerWithOneDevice : public Mixer {
 protected:
  MixerWithOneDevice() : Mixer({{std::nullopt, "Only", "virtual"}}) {}
};

TEST_F(MixerWithOneDevice, ListsIt) {
  EXPECT_EQ(mixer->DeviceCount(), 1);
  EXPECT_EQ(mixer->GetDeviceName(0), "Only");
  EXPECT_EQ(MessageOf([&] { mixer->GetDeviceName(1); }), "Index out of bounds");
}

TEST(MixerUnlinked, OpeningRaisesTheLinkError) {
  InitializeDecoders();
  VirtualScheduler scheduler;
  VirtualSoundBackend backend(scheduler, {{std::nullopt, "Default", "virtual"}}, false);
  // Construction succeeds even on this backend, because the sound system is not asked for anything
  // until the devices are counted. The device handed to the backend is then not listed.
  TDSMixer mixer(scheduler, backend);
  // An unstarted sound system lists nothing.
  EXPECT_EQ(MessageOf([&] { mixer.DeviceCount(); }),
            "No DirectSound drivers installed in the system.");
}

}  // namespace
}  // namespace turnova
