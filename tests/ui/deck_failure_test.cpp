// Decks and the preview player meeting failures while they play, and the window closing while
// the decks play, pause or fade.

#include <gtest/gtest.h>

#include <cerrno>

#include "engine/audio_decoder.h"
#include "engine/dshow_check.h"
#include "tests/support/message_of.h"
#include "tests/ui/preview_fixture.h"

namespace turnova {
namespace {

// A decoder whose reads fail, as on a drive that was unplugged, once it has given a number of
// frames.
class FailingDecoder : public AudioDecoder {
 public:
  FailingDecoder(std::unique_ptr<AudioDecoder> decoder, std::int64_t goodFrames)
      : decoder_(std::move(decoder)), goodFrames_(goodFrames) {
    format_ = decoder_->Format();
    frames_ = decoder_->Frames();
  }
  std::uint32_t Read(void* buffer, std::uint32_t frames) override {
    if (goodFrames_ < frames) RaiseReaderFailure(reader_result::kSystemBase + EIO);
    goodFrames_ -= frames;
    return decoder_->Read(buffer, frames);
  }
  void Seek(std::int64_t frame) override { decoder_->Seek(frame); }

 private:
  std::unique_ptr<AudioDecoder> decoder_;
  std::int64_t goodFrames_;
};

// A decoder that cannot move anywhere but back to the start, as on a damaged file.
class UnseekableDecoder : public AudioDecoder {
 public:
  explicit UnseekableDecoder(std::unique_ptr<AudioDecoder> decoder) : decoder_(std::move(decoder)) {
    format_ = decoder_->Format();
    frames_ = decoder_->Frames();
  }
  std::uint32_t Read(void* buffer, std::uint32_t frames) override {
    return decoder_->Read(buffer, frames);
  }
  void Seek(std::int64_t frame) override {
    if (frame != 0) RaiseReaderFailure(reader_result::kSystemBase + EIO);
    decoder_->Seek(frame);
  }

 private:
  std::unique_ptr<AudioDecoder> decoder_;
};

// Files named "failing..." fail to read after their first 4 seconds, past the 3 seconds the
// player's buffer takes at Play; files named "unseekable..." fail every seek but to the start.
class PlayerFailure : public PreviewTest {
 protected:
  void SetUp() override {
    PreviewTest::SetUp();
    SetDecoderLayer([](std::unique_ptr<AudioDecoder> decoder, const std::string& fileName) {
      if (fileName.find("/failing") != std::string::npos) {
        return std::unique_ptr<AudioDecoder>(new FailingDecoder(std::move(decoder), 4 * 44100));
      }
      if (fileName.find("/unseekable") != std::string::npos) {
        return std::unique_ptr<AudioDecoder>(new UnseekableDecoder(std::move(decoder)));
      }
      return decoder;
    });
  }
  void TearDown() override {
    SetDecoderLayer({});
    PreviewTest::TearDown();
  }
};

class DeckFailure : public PlayerFailure, public testing::WithParamInterface<char> {};

INSTANTIATE_TEST_SUITE_P(Decks, DeckFailure, testing::Values('A', 'B'),
                         [](const auto& info) { return std::string(1, info.param); });

TEST_P(DeckFailure, AReadFailingInTheMiddleOfPlayStopsThatDeckOnceAndTheOtherPlaysOn) {
  const char failing = GetParam();
  const char other = failing == 'A' ? 'B' : 'A';
  addAndLoad(other, tone("good.wav", 20000));
  addAndLoad(failing, tone("failing.wav", 20000));
  play(other);
  play(failing);
  const DeckRecord& f = deck(failing);
  const DeckRecord& o = deck(other);
  ASSERT_TRUE(f.channel->Playing());

  scheduler.advance(5000);
  const std::string message =
      test::MessageOf([] { RaiseReaderFailure(reader_result::kSystemBase + EIO); });
  EXPECT_EQ(platform.errors, (std::vector<std::string>{message}));
  // The failing deck is back to loaded, its monitor reset.
  EXPECT_FALSE(f.channel->Playing());
  EXPECT_FALSE(f.timer.Enabled());
  EXPECT_EQ(buttons(f), "P---");
  EXPECT_EQ(f.levelMeter->Position(), 0);
  EXPECT_EQ(f.time->text(), "00:00");
  // The other deck goes on, heard.
  EXPECT_TRUE(o.channel->Playing());
  EXPECT_EQ(buttons(o), "-pSF");
  EXPECT_TRUE(o.timer.Enabled());
  const auto& heard = sound.Recordings().front();
  const std::size_t lastSecond = heard.bytes.size() / 2 - 44100 * 2;
  EXPECT_GT(peak(heardSince(heard, lastSecond), 0), 0.4 * 32767);

  // Nothing comes back while it stays stopped.
  scheduler.advance(5000);
  EXPECT_EQ(platform.errors.size(), 1u);
  EXPECT_TRUE(o.channel->Playing());
}

// A seek that fails in the file, or in the reads that refill the buffer from the new place: the
// failure is shown once, the deck stands loaded with buttons and timer to match, and the
// housekeeping tick (clock, volume bars, mix and delete buttons) goes on.
TEST_P(DeckFailure, AFailingSeekIsShownOnceAndTheHousekeepingGoesOn) {
  for (const char* name : {"unseekable.wav", "failing.wav"}) {
    SCOPED_TRACE(name);
    platform.errors.clear();
    const DeckRecord& d = deck(GetParam());
    addAndLoad(GetParam(), tone(name, 20000));
    play(GetParam());
    scheduler.advance(500);
    ASSERT_TRUE(d.channel->Playing());

    d.position->setValue(6000);

    EXPECT_EQ(platform.errors.size(), 1u);
    EXPECT_FALSE(d.channel->Playing());
    EXPECT_EQ(buttons(d), "P---");
    EXPECT_FALSE(d.timer.Enabled());
    EXPECT_TRUE(form->Timer3.Enabled());
    platform.now = {21, 30, 5};
    scheduler.advance(1000);
    EXPECT_EQ(form->Panel10->Caption(), "21:30:05");
    EXPECT_EQ(platform.errors.size(), 1u);
    EXPECT_EQ(buttons(d), "P---");
  }
}

TEST_F(PlayerFailure, AReadFailingWhileThePreviewPlaysStopsItOnceAndTheDeckPlaysOn) {
  addAndLoad('A', tone("good.wav", 20000));
  play('A');
  tone("failing.wav", 20000);
  capture();
  ASSERT_EQ(form->StringGrid1->Cells(1, 1), "failing.wav");
  play();
  ASSERT_TRUE(form->PreviewChannel->Playing());

  scheduler.advance(5000);
  const std::string message =
      test::MessageOf([] { RaiseReaderFailure(reader_result::kSystemBase + EIO); });
  EXPECT_EQ(platform.errors, (std::vector<std::string>{message}));
  EXPECT_FALSE(form->PreviewChannel->Playing());
  EXPECT_FALSE(form->Timer4.Enabled());
  EXPECT_EQ(buttons(), "P---");
  EXPECT_EQ(displays(), "00:00 00:00 00:00");
  EXPECT_EQ(form->CoolGauge1->Progress(), 0);
  EXPECT_TRUE(form->ChannelA->Playing());
  scheduler.advance(5000);
  EXPECT_EQ(platform.errors.size(), 1u);
  EXPECT_TRUE(form->ChannelA->Playing());
}

// Closing with deck A running or paused and deck B fading or running: the channels go, their
// stop handlers only reset the displays, and nothing is heard after the window is gone.
TEST_F(DeckTest, ClosingWhileTheDecksPlayPauseOrFadeEndsCleanly) {
  const struct {
    const char* name;
    std::function<void()> enterA;
    std::function<void()> enterB;
  } cases[] = {
      {"running and fading", [] {}, [this] { fadeOut('B'); }},
      {"paused and running", [this] { pause('A'); }, [] {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (form.isNull())
      form = new Tform_mixer(ConsoleServices{scheduler, platform, sound, card, media});
    addAndLoad('A', tone("a.wav", 20000));
    addAndLoad('B', tone("b.wav", 20000));
    add('A', tone("a2.wav", 20000));
    play('A');
    play('B');
    scheduler.advance(1000);
    c.enterA();
    c.enterB();
    scheduler.advance(500);

    form->show();
    EXPECT_TRUE(form->close());
    EXPECT_EQ(form->ChannelA, nullptr);
    EXPECT_EQ(form->ChannelB, nullptr);
    EXPECT_TRUE(form->mixer_01->Channels().empty());
    EXPECT_TRUE(form->mixer_02->Channels().empty());
    EXPECT_EQ(form->Pbarvu->Position(), 0);
    EXPECT_EQ(form->ProgressBar1->Position(), 0);
    EXPECT_FALSE(form->Timer1.Enabled());
    EXPECT_FALSE(form->Timer2.Enabled());
    runDeferredDeletes();
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(sound.RunningStreams(), 0u);
    std::vector<std::size_t> sizes;
    for (const auto& recording : sound.Recordings()) sizes.push_back(recording.bytes.size());
    scheduler.advance(10000);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      EXPECT_EQ(sound.Recordings()[i].bytes.size(), sizes[i]);
    }
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    EXPECT_TRUE(platform.errors.empty());
  }
}

}  // namespace
}  // namespace turnova
