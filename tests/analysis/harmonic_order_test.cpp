/*
 * Checks the ordering of tracks for harmonic mixing, from the cost of one transition up to whole
 * lists. Fixed tables pin the key rule and the tempo distance first, since the later tests judge
 * orders by the summed cost. Seeded random lists are then compared with the best of all
 * permutations when short and with the greedy order when long, so a failure can be repeated from
 * its seed. The last tests fix exact orders, including where tracks with nothing known go and how
 * paths are looked up in an analysis source.
 */
#include "analysis/harmonic_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "tests/support/table_analysis_source.h"

namespace turnova {
namespace {

// Throws when the text cannot be read as a key, so a mistyped entry in a test's table fails the
// test instead of passing as an unknown key.
MusicalKey Key(const char* wheel) { return ParseKeyText(wheel).value(); }

HarmonicTrack Track(const char* wheel, double bpm) { return {Key(wheel), bpm}; }

TEST(HarmonicOrder, KeysMixOnTheSameNumberOneStepRoundOrIntoTheRelativeKey) {
  struct Case {
    const char* last;
    const char* next;
    bool compatible;
  };
  // The wheel is a ring, so 12 and 1 are neighbours. Changing number and letter at once, as from
  // 8A to 9B, is a clash even though each change alone would mix.
  const Case cases[] = {
      {"8A", "8A", true},   {"8A", "8B", true},   {"8B", "8A", true},   {"8A", "9A", true},
      {"8A", "7A", true},   {"12A", "1A", true},  {"1B", "12B", true},  {"12B", "1B", true},
      {"8A", "9B", false},  {"8B", "7A", false},  {"8A", "10A", false}, {"8A", "6A", false},
      {"12A", "2A", false}, {"1A", "11A", false}, {"3A", "9A", false},  {"12A", "1B", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeysCompatible(Key(c.last), Key(c.next)), c.compatible) << c.last << " " << c.next;
    // At the same tempo a compatible step costs at most 1 and a clash at least 4.
    const double cost = TransitionCost(Track(c.last, 120), Track(c.next, 120));
    if (c.compatible) {
      EXPECT_LE(cost, 1) << c.last << " " << c.next;
    } else {
      EXPECT_GE(cost, 4) << c.last << " " << c.next;
    }
  }
  EXPECT_EQ(TransitionCost(Track("8A", 120), Track("8A", 120)), 0);
  // A clash still has degrees: 10A is two steps from 8A, while 2A is six steps away, on the far
  // side of the wheel.
  EXPECT_LT(TransitionCost(Track("8A", 120), Track("10A", 120)),
            TransitionCost(Track("8A", 120), Track("2A", 120)));
}

TEST(HarmonicOrder, HalfAndDoubleTempoAreClose) {
  struct Case {
    double bpm, other, percent;
  };
  // The distance is 100 times the natural logarithm of the tempo ratio, after one doubling or
  // halving if that brings the two closer. 120 to 126 gives 100 ln 1.05 = 4.879, and 90 to 174
  // compares 180 with 174 for 3.390. 60 to 240 is two octaves, of which only one is forgiven,
  // which leaves 100 ln 2 = 69.315.
  const Case cases[] = {
      {120, 120, 0},     {87, 174, 0},     {174, 87, 0},      {120, 126, 4.879},
      {126, 120, 4.879}, {90, 174, 3.390}, {60, 240, 69.315}, {100, 150, 28.768},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(TempoDistancePercent(c.bpm, c.other), c.percent, 1e-3) << c.bpm << " " << c.other;
  // 4% of tempo weighs as much as a compatible key step.
  EXPECT_NEAR(TransitionCost(Track("8A", 100), Track("8A", 100 * std::exp(0.04))), 1, 1e-9);
}

// Random tracks: mostly both known, some with only a key or only a tempo.
std::vector<HarmonicTrack> RandomTracks(std::mt19937& random, std::size_t count) {
  std::uniform_int_distribution<int> tonic(0, 11), mode(0, 1), known(0, 9);
  std::uniform_real_distribution<double> bpm(70, 180);
  std::vector<HarmonicTrack> tracks(count);
  for (HarmonicTrack& track : tracks) {
    // One draw decides both gaps: 0 leaves out the key, 1 the tempo, and 2 to 9 keep both. A track
    // made here therefore never lacks both.
    const int which = known(random);
    if (which != 0) track.Key = MusicalKey{tonic(random), mode(random) == 1};
    if (which != 1) track.Bpm = bpm(random);
  }
  return tracks;
}

bool IsPermutation(std::vector<std::size_t> order, std::size_t count) {
  // The order is a copy, so sorting it leaves the caller's list as it was. Once sorted it equals 0
  // to count - 1 only if each index occurs exactly once.
  std::sort(order.begin(), order.end());
  std::vector<std::size_t> all(count);
  std::iota(all.begin(), all.end(), 0);
  return order == all;
}

// Costs every permutation, so it is only fit for short lists: 8 tracks already mean 40320 orders.
// The indices must start out ascending, because next_permutation stops after the last order in
// sequence and would skip any that sort before the start. The first order is costed ahead of the
// loop, as the loop condition has already moved on to the next one.
double BruteForceOptimum(const std::optional<HarmonicTrack>& after,
                         const std::vector<HarmonicTrack>& tracks) {
  std::vector<std::size_t> order(tracks.size());
  std::iota(order.begin(), order.end(), 0);
  double best = HarmonicOrderCost(after, tracks, order);
  while (std::next_permutation(order.begin(), order.end()))
    best = std::min(best, HarmonicOrderCost(after, tracks, order));
  return best;
}

TEST(HarmonicOrder, SmallListsGetTheBruteForceOptimum) {
  for (unsigned seed = 0; seed < 60; ++seed) {
    std::mt19937 random(seed);
    // Lengths run from 1 to 8 and repeat: seed 7 gives 8 tracks, seed 8 gives 1 again.
    const std::size_t count = 1 + seed % 8;
    const std::vector<HarmonicTrack> tracks = RandomTracks(random, count);
    // Every third list follows nothing, the others a track of their own kind.
    std::optional<HarmonicTrack> after;
    if (seed % 3 != 0) after = RandomTracks(random, 1).front();
    const std::vector<std::size_t> order = HarmonicOrder(after, tracks);
    // Stops the test before an index that is repeated or out of range gets into the cost.
    ASSERT_TRUE(IsPermutation(order, count)) << "seed " << seed;
    // Costs are compared, not orders, since different orders can tie for the optimum.
    EXPECT_NEAR(HarmonicOrderCost(after, tracks, order), BruteForceOptimum(after, tracks), 1e-9)
        << "seed " << seed << ", " << count << " tracks";
  }
}

TEST(HarmonicOrder, LongerListsAreNeverWorseThanGreedyAndUsuallyBetter) {
  struct Case {
    std::size_t count;
    unsigned seeds;
  };
  for (const Case c :
       {Case{11, 8}, Case{13, 8}, Case{14, 8}, Case{40, 8}, Case{300, 4}, Case{1000, 2}}) {
    double greedyTotal = 0, orderTotal = 0;
    for (unsigned seed = 0; seed < c.seeds; ++seed) {
      // Mixing in the count gives each length its own lists, so the 13 tracks of a case do not
      // just extend the 11 of another.
      std::mt19937 random(seed * 7919 + static_cast<unsigned>(c.count));
      const std::vector<HarmonicTrack> tracks = RandomTracks(random, c.count);
      const std::optional<HarmonicTrack> after = RandomTracks(random, 1).front();
      const std::vector<std::size_t> order = HarmonicOrder(after, tracks);
      const std::vector<std::size_t> greedy = GreedyHarmonicOrder(after, tracks);
      ASSERT_TRUE(IsPermutation(order, c.count));
      ASSERT_TRUE(IsPermutation(greedy, c.count));
      const double cost = HarmonicOrderCost(after, tracks, order);
      const double greedyCost = HarmonicOrderCost(after, tracks, greedy);
      // A single list may tie with greedy, within rounding, but must not cost more.
      EXPECT_LE(cost, greedyCost + 1e-9) << c.count << " tracks, seed " << seed;
      orderTotal += cost;
      greedyTotal += greedyCost;
    }
    // The totals must differ strictly, so at least one list of each length has to improve on
    // greedy.
    EXPECT_LT(orderTotal, greedyTotal) << c.count << " tracks";
  }
}

TEST(HarmonicOrder, ClimbsTheWheelFromTheTrackItFollows) {
  const std::vector<HarmonicTrack> tracks = {Track("9A", 124), Track("7A", 121), Track("8A", 122),
                                             Track("6A", 120), Track("9B", 125)};
  // From 5A one step round at a time, then into the relative key of 9A.
  const std::vector<std::size_t> order = HarmonicOrder(Track("5A", 119), tracks);
  // The indices stand for 6A, 7A, 8A, 9A and 9B.
  EXPECT_EQ(order, (std::vector<std::size_t>{3, 1, 2, 0, 4}));
  // Double tempo follows as closely as the same tempo.
  EXPECT_EQ(HarmonicOrder(Track("8A", 87), {Track("8A", 100), Track("8A", 174)}),
            (std::vector<std::size_t>{1, 0}));
}

TEST(HarmonicOrder, TracksKnownNotAtAllGoLastInTheirOrder) {
  // A key out of the 24 and a tempo that is no number are not known either.
  const std::vector<HarmonicTrack> tracks = {{MusicalKey{-8, false}, 0},
                                             Track("8A", 120),
                                             {MusicalKey{40, true}, std::nan("")},
                                             {std::nullopt, 121},
                                             {Key("8A"), 0}};
  // Tracks 0 and 2 have neither a usable key nor a usable tempo. Track 3 has a tempo and track 4 a
  // key, which is enough to be placed ahead of them.
  const std::vector<std::size_t> order = HarmonicOrder(Track("8A", 120), tracks);
  ASSERT_TRUE(IsPermutation(order, tracks.size()));
  EXPECT_EQ(std::vector<std::size_t>(order.end() - 2, order.end()),
            (std::vector<std::size_t>{0, 2}));
  // Track 1 has the key and tempo of the track before it, so that step costs nothing.
  EXPECT_EQ(order.front(), 1u);
  // A list of which nothing is known keeps its order, and so does one after an unknown track.
  EXPECT_EQ(HarmonicOrder(Track("8A", 120), {{}, {}, {}}), (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(HarmonicOrder(HarmonicTrack{}, {Track("1A", 90), Track("1A", 90)}),
            HarmonicOrder(std::nullopt, {Track("1A", 90), Track("1A", 90)}));
}

TEST(HarmonicOrder, PathsAreOrderedByWhatTheSourceKnows) {
  TableAnalysisSource source;
  const auto known = [](const char* wheel, double bpm) {
    TrackAnalysis analysis;
    analysis.Key = Key(wheel);
    analysis.Bpm = bpm;
    return analysis;
  };
  source.table["/m/now.mp3"] = known("4B", 128);
  source.table["/m/far.mp3"] = known("10B", 128);
  source.table["/m/near.mp3"] = known("5B", 128);
  // 5B is one step from 4B and 10B is six, so near goes before far. The path that is not in the
  // table has no analysis and goes last.
  EXPECT_EQ(HarmonicOrderOfPaths(source, std::string("/m/now.mp3"),
                                 {"/m/far.mp3", "/m/unknown.mp3", "/m/near.mp3"}),
            (std::vector<std::size_t>{2, 0, 1}));
}

}  // namespace
}  // namespace turnova
