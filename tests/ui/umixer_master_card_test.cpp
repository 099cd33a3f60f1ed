// The master panel on the real card: alsa-lib on the private PulseAudio daemon of ./dev test,
// through the test card's ALSA configuration (its Bass is the sink's left channel, its Treble
// the right).

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "soundcard/alsa_card_backend.h"
#include "soundcard/volume_words.h"
#include "tests/soundcard/test_sink.h"
#include "tests/ui/console_fixture.h"

namespace turnova {
namespace {

class MasterPanelOnCard : public testing::Test {
 protected:
  void SetUp() override {
    if (!test::TestPulseRunning()) {
      GTEST_SKIP() << "needs the private PulseAudio daemon of ./dev test";
    }
    test::UseTestCard();
    test::SetSinkVolume(65536, 65536);
    InitializeDecoders();
    card = std::make_unique<AlsaCardBackend>();
    form = new Tform_mixer(ConsoleServices{scheduler, platform, sound, *card, media});
  }
  void TearDown() override {
    delete form.data();
    card.reset();
    if (!test::TestPulseRunning()) return;
    test::SetSinkVolume(65536, 65536);
    test::LeaveTestCard();
  }

  static void move(TrackBar* slider, int position) {
    slider->SetPosition(position);
    fire(slider->OnChange, slider);
  }

  VirtualScheduler scheduler;
  RecordingPlatformServices platform;
  VirtualSoundBackend sound{scheduler};
  std::unique_ptr<AlsaCardBackend> card;
  FakeMediaControl media;
  QPointer<Tform_mixer> form;
};

TEST_F(MasterPanelOnCard, StartsFromTheSinkAndTheMasterSliderSetsItsVolume) {
  EXPECT_TRUE(platform.errors.empty());
  EXPECT_TRUE(form->TrackBar6->isEnabled());
  EXPECT_EQ(form->TrackBar6->Position(), -15);
  EXPECT_EQ(form->ProgressBar4->Position(), 64000);
  // The card's PCM element is the wave line; it has no MIDI, CD, line, microphone or speaker.
  EXPECT_TRUE(form->TrackBar7->isEnabled());
  for (TrackBar* missing :
       {form->TrackBar8, form->TrackBar9, form->TrackBar10, form->TrackBar11, form->TrackBar12}) {
    EXPECT_FALSE(missing->isEnabled());
  }

  move(form->TrackBar6, -10);
  EXPECT_EQ(test::SinkVolume(),
            std::make_pair(WordToRange(40959, 0, 65536), WordToRange(40959, 0, 65536)));
  move(form->TrackBar13, 1);  // balance to the left: the right side down to level 1
  EXPECT_EQ(test::SinkVolume(),
            std::make_pair(WordToRange(40959, 0, 65536), WordToRange(4095, 0, 65536)));
  EXPECT_EQ(form->ProgressBar3->Position(), 4095);
  move(form->TrackBar6, -1);  // silence
  EXPECT_EQ(test::SinkVolume(), std::make_pair(0L, 0L));
}

TEST_F(MasterPanelOnCard, AChangeMadeWithPactlShowsInTheSlidersAfterTheEventPoll) {
  test::SetSinkVolume(20000, 20000);
  // (ALSA's remapped tone elements of the test card send no events of their own, so the tone
  // sliders' following is left to the scripted card's tests.)
  ASSERT_TRUE(test::ProcessEventsUntil([&] { return form->TrackBar6->Position() == -5; }, 3000));
  EXPECT_EQ(form->ProgressBar4->Position(), static_cast<int>(RangeToWord(20000, 0, 65536)));

  // The panel's own change comes back from the card and leaves the slider where it was put.
  move(form->TrackBar6, -12);
  move(form->TrackBar13, 11);
  // Time for the card's events to come back.
  test::ProcessEventsUntil([] { return false; }, 500);
  EXPECT_EQ(form->TrackBar6->Position(), -12);
}

TEST_F(MasterPanelOnCard, TheToneSlidersWriteBassAndTrebleEachToItsOwnElement) {
  move(form->TrackBar20, -15);  // bass: the sink's left channel
  EXPECT_EQ(test::SinkVolume(), std::make_pair(WordToRange(60000, 0, 65536), 65536L));
  move(form->TrackBar19, -3);  // treble: the right channel
  EXPECT_EQ(test::SinkVolume(),
            std::make_pair(WordToRange(60000, 0, 65536), WordToRange(12000, 0, 65536)));
}

}  // namespace
}  // namespace turnova
