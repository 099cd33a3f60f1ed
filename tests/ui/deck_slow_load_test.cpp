// A deck loading a track that takes long to open (a long MP3 scanned on a slow disk) while the
// other deck plays, on the real window in virtual time.

#include <gtest/gtest.h>

#include <cstring>

#include "engine/audio_decoder.h"
#include "tests/ui/deck_fixture.h"

namespace turnova {
namespace {

constexpr std::uint64_t kOpenMs = 6000;

// Files named "slow..." take six seconds to open.
class SlowLoad : public DeckTest {
 protected:
  void SetUp() override {
    DeckTest::SetUp();
    SetDecoderLayer([this](std::unique_ptr<AudioDecoder> decoder, const std::string& fileName) {
      if (fileName.find("/slow") != std::string::npos) scheduler.spend(kOpenMs);
      return decoder;
    });
  }
  void TearDown() override {
    SetDecoderLayer({});
    DeckTest::TearDown();
  }

  // A 44100 Hz 16-bit stereo track of noise, so no stretch of it sounds like another; its
  // samples in `samples`.
  std::string noise(const std::string& name, std::uint32_t ms, std::vector<std::int16_t>& samples) {
    const auto bytes = test::NoiseBytes(std::size_t{ms} * 441 / 10 * 4, ms);
    samples.resize(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), bytes.size());
    return wav(name, 44100, 2, 16, bytes);
  }
};

TEST_F(SlowLoad, TheOtherDeckPlaysOnWithoutGapOrRepeatWhileTheTrackOpens) {
  std::vector<std::int16_t> file;
  addAndLoad('A', noise("a.wav", 20000, file));
  play('A');
  scheduler.advance(2000);
  const std::uint64_t before = scheduler.elapsedMs();
  addAndLoad('B', tone("slow.wav", 5000));
  EXPECT_GE(scheduler.elapsedMs() - before, kOpenMs);
  ASSERT_NE(deckB().channel, nullptr);
  EXPECT_EQ(deckB().channel->FileName(), dir.File("slow.wav"));
  EXPECT_TRUE(deckB().play->isEnabled());
  scheduler.advance(1000);

  const auto heard = heardSince(sound.Recordings().front(), 0);
  ASSERT_EQ(heard.size(), 2 * 44100 * scheduler.elapsedMs() / 1000);
  EXPECT_TRUE(std::equal(heard.begin(), heard.end(), file.begin()));
  EXPECT_EQ(form->mixer_01->OutputUnderruns(), 0u);
}

TEST_F(SlowLoad, AutoMixHandingOverWhileTheNextTrackOpensStartsThatTrackOnceItIsLoaded) {
  form->MaskEdit1->setText(QStringLiteral("1000"));
  add('A', tone("a.wav", 4000));
  add('B', tone("b1.wav", 3000));
  add('B', tone("slow-b2.wav", 5000));
  form->CheckBox2->setChecked(true);
  form->CheckBox2Click(form);
  play('B');
  // Deck B's first track ends after three seconds and its next one opens for six. Deck A, which
  // came in a second before that end, hands back to deck B two seconds into the open.
  scheduler.advance(3000 + kOpenMs + 1000);
  ASSERT_NE(deckB().channel, nullptr);
  EXPECT_EQ(deckB().channel->FileName(), dir.File("slow-b2.wav"));
  EXPECT_TRUE(deckB().channel->Playing());
  EXPECT_EQ(buttons(deckB()), "-pSF");
  // Deck B is silent from its first track's end until the next one is open, and then plays it.
  const auto heard = heardSince(sound.Recordings().front(), 0);
  const auto stretch = [&heard](std::uint64_t fromMs, std::uint64_t toMs) {
    return std::vector<std::int16_t>(heard.begin() + static_cast<std::ptrdiff_t>(fromMs * 441 / 5),
                                     heard.begin() + static_cast<std::ptrdiff_t>(toMs * 441 / 5));
  };
  EXPECT_EQ(peak(stretch(3100, 3000 + kOpenMs - 100), 0), 0);
  EXPECT_GT(peak(stretch(3000 + kOpenMs + 100, 3000 + kOpenMs + 1000), 0), 8000);
}

}  // namespace
}  // namespace turnova
