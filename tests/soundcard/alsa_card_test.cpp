// alsa-lib's card backend on the private PulseAudio daemon of ./dev test, through the test
// card's ALSA configuration (its sink volume with extra Bass, Treble and PCM elements).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdlib>

#include "soundcard/AMixer.h"
#include "soundcard/alsa_card_backend.h"
#include "soundcard/volume_words.h"
#include "tests/soundcard/test_sink.h"

namespace turnova {
namespace {

// Each test starts from a sink at full volume and unmuted, since the sink belongs to the daemon
// and keeps its state from one test to the next. The test card's configuration has to be in place
// before a test constructs its AlsaCardBackend.
class AlsaCard : public testing::Test {
 protected:
  void SetUp() override {
    if (!test::TestPulseRunning())
      GTEST_SKIP() << "needs the private PulseAudio daemon of ./dev test";
    test::UseTestCard();
    test::SetSinkVolume(65536, 65536);
    test::SetSinkMuted(false);
  }
  void TearDown() override {
    // GoogleTest runs TearDown even after SetUp skipped, so the check is repeated here. Without
    // it, pactl would be run with no daemon, and LeaveTestCard would unset a variable that
    // UseTestCard had never saved.
    if (!test::TestPulseRunning()) return;
    test::SetSinkVolume(65536, 65536);
    test::SetSinkMuted(false);
    test::LeaveTestCard();
  }
};

TEST_F(AlsaCard, TheDefaultDeviceIsDescribedAsTheMasterLineWithToneAndItsSources) {
  AlsaCardBackend card;
  TAudioMixer mixer(card);
  ASSERT_EQ(mixer.MixerCount(), 1u);
  ASSERT_NE(mixer.Destinations(), nullptr);
  EXPECT_EQ(mixer.ProductName(), "PulseAudio");
  ASSERT_EQ(mixer.Destinations()->Count(), 1);
  const TMixerDestination& master = mixer.Destinations()->Items(0);
  EXPECT_STREQ(master.LineInfo.szName, "Master");
  ASSERT_EQ(master.Controls.Count(), 4);
  // The other tests pick controls by these positions: 0 volume, 1 mute, 2 bass, 3 treble.
  const std::uint32_t types[] = {MIXERCONTROL_CONTROLTYPE_VOLUME, MIXERCONTROL_CONTROLTYPE_MUTE,
                                 MIXERCONTROL_CONTROLTYPE_BASS, MIXERCONTROL_CONTROLTYPE_TREBLE};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(master.Controls.Items(i).dwControlType, types[i]);
  ASSERT_EQ(master.Connections.Count(), 1);
  EXPECT_STREQ(master.Connections.Items(0).LineInfo.szName, "PCM");
  EXPECT_EQ(master.Connections.Items(0).LineInfo.dwComponentType,
            MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT);
}

TEST_F(AlsaCard, AuxiliaryVolumesReachTheSinkByRoleAndReadBackAsWritten) {
  AlsaCardBackend card;
  // The count is that of the auxiliary roles, not of the elements the card has; roles without an
  // element fail when read, as checked at the end.
  ASSERT_EQ(card.AuxCount(), 7u);
  const struct {
    std::uint32_t device;
    std::uint32_t left;
    std::uint32_t right;
  } cases[] = {{5, 61439, 4095}, {5, 0, 0}, {0, 40959, 40959}, {5, 65535, 65535}};
  // Devices 5 and 0 both drive the same sink, so each write is checked against pactl's view. One
  // value carries both channels, left in the low 16 bits and right in the high ones: 61439 and
  // 4095 make 0x0FFFEFFF. The sink keeps volumes on a 0 to 65536 scale, yet the value read back
  // must equal the one written.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    ASSERT_EQ(card.AuxSetVolume(c.device, c.left | (c.right << 16)), MMSYSERR_NOERROR);
    const auto [left, right] = test::SinkVolume();
    EXPECT_EQ(left, WordToRange(c.left, 0, 65536));
    EXPECT_EQ(right, WordToRange(c.right, 0, 65536));
    std::uint32_t volume = 0;
    ASSERT_EQ(card.AuxGetVolume(c.device, volume), MMSYSERR_NOERROR);
    EXPECT_EQ(volume, c.left | (c.right << 16));
  }
  // The card has no synthesizer, CD, line, microphone or PC speaker element.
  for (std::uint32_t missing : {1u, 2u, 3u, 4u, 6u, 7u}) {
    std::uint32_t volume = 0;
    EXPECT_NE(card.AuxGetVolume(missing, volume), MMSYSERR_NOERROR) << missing;
  }
}

TEST_F(AlsaCard, ControlValuesReadAndWriteTheSinkAndItsMute) {
  AlsaCardBackend card;
  TAudioMixer mixer(card);
  ASSERT_NE(mixer.Destinations(), nullptr);
  const TMixerControls& controls = mixer.Destinations()->Items(0).Controls;
  const HMIXER handle = mixer.MixerHandle();
  // Bass is the left channel here, treble the right.
  ASSERT_EQ(card.SetControlValue(handle, controls.Items(2).dwControlID, 60000), MMSYSERR_NOERROR);
  ASSERT_EQ(card.SetControlValue(handle, controls.Items(3).dwControlID, 12000), MMSYSERR_NOERROR);
  // The two writes follow each other without a reset, so this also shows that writing treble
  // leaves the left channel as bass set it.
  EXPECT_EQ(test::SinkVolume(),
            std::make_pair(WordToRange(60000, 0, 65536), WordToRange(12000, 0, 65536)));
  std::uint32_t value = 0;
  ASSERT_EQ(card.GetControlValue(handle, controls.Items(3).dwControlID, value), MMSYSERR_NOERROR);
  EXPECT_EQ(value, 12000u);
  // Control 1 is the mute, for which 1 means silent.
  ASSERT_EQ(card.SetControlValue(handle, controls.Items(1).dwControlID, 1), MMSYSERR_NOERROR);
  EXPECT_TRUE(test::SinkMuted());
}

TEST_F(AlsaCard, AChangeAnotherProgramMakesReachesTheModelThroughTheEventPoll) {
  AlsaCardBackend card;
  TAudioMixer mixer(card);
  ASSERT_NE(mixer.Destinations(), nullptr);
  const std::uint32_t volumeId = mixer.Destinations()->Items(0).Controls.Items(0).dwControlID;
  std::vector<int> changed;
  mixer.OnControlChange = [&](TAudioMixer*, std::uintptr_t, int id) { changed.push_back(id); };
  // pactl runs as a separate process, so the mixer can learn of this change just through a
  // notification.
  test::SetSinkVolume(20000, 20000);
  // The notification arrives while the Qt event loop runs, so the test pumps events for up to two
  // seconds. It searches the list for the volume's id because other controls, such as bass and
  // treble on the same sink, may report as well.
  ASSERT_TRUE(test::ProcessEventsUntil(
      [&] {
        return std::find(changed.begin(), changed.end(), static_cast<int>(volumeId)) !=
               changed.end();
      },
      2000));
  std::uint32_t value = 0;
  ASSERT_EQ(card.GetControlValue(mixer.MixerHandle(), volumeId, value), MMSYSERR_NOERROR);
  // The sink's 20000 comes back on the 16-bit scale that control values use.
  EXPECT_EQ(value, RangeToWord(20000, 0, 65536));
}

}  // namespace
}  // namespace turnova
