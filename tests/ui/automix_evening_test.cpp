// A whole night of Auto Mix on the real window in virtual time: two lists of forty tracks, left
// to play for 24 hours without anyone touching the console.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "tests/ui/deck_fixture.h"

namespace turnova {
namespace {

constexpr int kTracksPerList = 40;
constexpr std::uint64_t kEveningMs = 24ull * 60 * 60 * 1000;
// How often the test looks at the decks.
constexpr std::uint64_t kLookMs = 50;

std::size_t OpenFileDescriptors() {
  return static_cast<std::size_t>(std::distance(
      std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
}

// Resident memory in kB.
long ResidentKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

class AutoMixEvening : public DeckTest {
 protected:
  // One start of a deck: when, which entry of its list, and how much of the other deck's track
  // was left then (nothing when the other deck was not playing).
  struct Start {
    std::uint64_t atMs;
    int entry;
    std::optional<std::int64_t> otherLeftMs;
  };

  // Tracks of 20 to 60 s as 8 kHz 8-bit mono, so forty of them stay small.
  void fillList(char name, std::mt19937& random) {
    std::uniform_int_distribution<std::uint32_t> seconds(20, 60);
    for (int i = 0; i < kTracksPerList; ++i) {
      std::vector<std::uint8_t> bytes(std::size_t{seconds(random)} * 8000);
      for (std::size_t j = 0; j < bytes.size(); ++j) bytes[j] = (j / 9) % 2 == 0 ? 0x50 : 0xB0;
      add(name, wav(std::string(1, name) + std::to_string(i) + ".wav", 8000, 1, 8, bytes));
    }
  }

  static std::int64_t leftOf(TDSMixerChannel& channel) {
    return static_cast<std::int64_t>(channel.Duration()) - channel.Position();
  }
};

TEST_F(AutoMixEvening, BothListsPlayRoundAndRoundForADayWithoutLeaks) {
  std::mt19937 random(2026);
  fillList('A', random);
  fillList('B', random);
  sound.SetSilent(true);
  load('B');
  load('A');
  play('A');

  std::map<char, std::vector<Start>> starts;
  std::map<char, TDSMixerChannel*> lastPlaying;
  std::size_t mostChannels = 0;
  std::size_t descriptorsAfterAnHour = 0;
  long memoryAfterAnHour = 0;
  std::size_t mostDescriptors = 0;
  long mostMemory = 0;
  while (scheduler.elapsedMs() < kEveningMs) {
    for (char name : {'A', 'B'}) {
      const DeckRecord& d = deck(name);
      if (d.channel == nullptr || !d.channel->Playing()) {
        lastPlaying[name] = nullptr;
        continue;
      }
      if (d.channel == lastPlaying[name]) continue;
      lastPlaying[name] = d.channel;
      TDSMixerChannel* other = deck(name == 'A' ? 'B' : 'A').channel;
      std::optional<std::int64_t> otherLeft;
      if (other != nullptr && other->Playing()) otherLeft = leftOf(*other);
      starts[name].push_back({scheduler.elapsedMs(), d.list->ItemIndex(), otherLeft});
    }
    mostChannels = std::max(
        {mostChannels, form->mixer_01->Channels().size(), form->mixer_02->Channels().size()});
    if (scheduler.elapsedMs() % 600000 == 0) {
      if (scheduler.elapsedMs() == 3600000) {
        descriptorsAfterAnHour = OpenFileDescriptors();
        memoryAfterAnHour = ResidentKb();
      }
      mostDescriptors = std::max(mostDescriptors, OpenFileDescriptors());
      mostMemory = std::max(mostMemory, ResidentKb());
    }
    scheduler.advance(kLookMs);
  }
  // Nothing went wrong that the console would have told.
  EXPECT_TRUE(platform.errors.empty());
  EXPECT_EQ(std::count_if(platform.calls.begin(), platform.calls.end(),
                          [](const std::string& call) { return call.rfind("message", 0) == 0; }),
            0);

  // Each deck started its entries in order, round and round, and neither ever stopped for
  // good: the other deck was playing out its last mix time at every start but the first.
  for (char name : {'A', 'B'}) {
    SCOPED_TRACE(name);
    const std::vector<Start>& deckStarts = starts[name];
    ASSERT_GT(deckStarts.size(), std::size_t{3 * kTracksPerList});
    for (std::size_t i = 0; i < deckStarts.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(deckStarts[i].entry, static_cast<int>(i % kTracksPerList));
      if (name == 'A' && i == 0) continue;
      ASSERT_TRUE(deckStarts[i].otherLeftMs.has_value());
      EXPECT_GT(*deckStarts[i].otherLeftMs, 0);
      EXPECT_LE(*deckStarts[i].otherLeftMs, form->MixTime());
    }
  }
  // The decks took turns: A, B, A, B ...
  EXPECT_LE(starts['A'].size() - starts['B'].size(), 1u);

  // Per deck the track loaded or playing, and at most one replaced a moment ago.
  EXPECT_LE(mostChannels, 2u);
  EXPECT_LE(mostDescriptors, descriptorsAfterAnHour + 2);
  // Memory settles after the first hour; a leak of a channel per track (about a megabyte each)
  // would add hundreds of megabytes over the day.
  EXPECT_LT(mostMemory - memoryAfterAnHour, 20 * 1024);
  std::printf(
      "starts A=%zu B=%zu, live channels at most %zu, descriptors %zu after an hour and "
      "%zu at most, resident memory %ld kB after an hour and %ld kB at most\n",
      starts['A'].size(), starts['B'].size(), mostChannels, descriptorsAfterAnHour, mostDescriptors,
      memoryAfterAnHour, mostMemory);
}

}  // namespace
}  // namespace turnova
