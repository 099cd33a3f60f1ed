#include "analysis/harmonic_order.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <numbers>
#include <set>
#include <utility>

namespace turnova {
namespace {

constexpr int kKeyClasses = 24;
constexpr int kUnknownKey = kKeyClasses;
constexpr double kUnknownKeyCost = 2;
constexpr double kUnknownTempoCost = 2;
// A tempo step costs its distance in percent over 4: 25 per unit of |ln(b / a)|.
constexpr double kTempoCostPerLog = 100.0 / 4.0;

// A track as the order weighs it: its key's place on the wheel and its tempo's logarithm. The
// track an order starts from when it follows none is free: every step from it costs nothing.
struct Node {
  int keyClass = kUnknownKey;  // (wheel number - 1) * 2, plus 1 for the major ("B") keys
  bool timed = false;
  double logBpm = 0;
  bool free = false;
};

int KeyClass(MusicalKey key) { return (WheelNumber(key) - 1) * 2 + (key.Minor ? 0 : 1); }

Node NodeOf(const HarmonicTrack& track) {
  Node node;
  // A key that is none of the 24 (a tonic out of range from a damaged record) is not known.
  if (track.Key && track.Key->Tonic >= 0 && track.Key->Tonic < 12)
    node.keyClass = KeyClass(*track.Key);
  if (track.Bpm > 0 && std::isfinite(track.Bpm)) {
    node.timed = true;
    node.logBpm = std::log(track.Bpm);
  }
  return node;
}

constexpr double WheelStepCost(int keyClass, int otherClass) {
  const int apart =
      keyClass / 2 > otherClass / 2 ? keyClass / 2 - otherClass / 2 : otherClass / 2 - keyClass / 2;
  const int distance = apart < 12 - apart ? apart : 12 - apart;
  const bool otherLetter = keyClass % 2 != otherClass % 2;
  if (distance == 0 && !otherLetter) return 0;
  if (distance == 0 || (distance == 1 && !otherLetter)) return 1;
  return 2 + distance + (otherLetter ? 1 : 0);
}

using KeyCostTable = std::array<std::array<double, kKeyClasses + 1>, kKeyClasses + 1>;

constexpr KeyCostTable MakeKeyCosts() {
  KeyCostTable table{};
  for (int a = 0; a <= kKeyClasses; ++a)
    for (int b = 0; b <= kKeyClasses; ++b)
      table[a][b] = a == kUnknownKey || b == kUnknownKey ? kUnknownKeyCost : WheelStepCost(a, b);
  return table;
}

constexpr KeyCostTable kKeyCosts = MakeKeyCosts();

// |ln(b / a)| with half and double tempo taken as the same tempo.
double FoldedLogDistance(double logBpm, double otherLogBpm) {
  const double apart = std::abs(logBpm - otherLogBpm);
  return std::min(apart, std::abs(apart - std::numbers::ln2));
}

double Cost(const Node& last, const Node& next) {
  if (last.free || next.free) return 0;
  const double tempo = last.timed && next.timed
                           ? kTempoCostPerLog * FoldedLogDistance(last.logBpm, next.logBpm)
                           : kUnknownTempoCost;
  return kKeyCosts[last.keyClass][next.keyClass] + tempo;
}

// The tracks to order, with the one they follow at the end.
struct Problem {
  std::vector<Node> nodes;
  std::size_t start = 0;
  double cost(std::size_t last, std::size_t next) const { return Cost(nodes[last], nodes[next]); }
};

// The known tracks of `tracks` (their indices into it) and the unknown ones, in order.
struct Split {
  std::vector<std::size_t> known;
  std::vector<std::size_t> unknown;
};

Split SplitKnown(const std::vector<HarmonicTrack>& tracks) {
  Split split;
  for (std::size_t i = 0; i < tracks.size(); ++i)
    (tracks[i].Known() ? split.known : split.unknown).push_back(i);
  return split;
}

Problem ProblemOf(const std::optional<HarmonicTrack>& after,
                  const std::vector<HarmonicTrack>& tracks, const std::vector<std::size_t>& known) {
  Problem problem;
  for (std::size_t i : known) problem.nodes.push_back(NodeOf(tracks[i]));
  Node start;
  if (after && after->Known()) {
    start = NodeOf(*after);
  } else {
    start.free = true;
  }
  problem.start = problem.nodes.size();
  problem.nodes.push_back(start);
  return problem;
}

// Held-Karp: the cheapest path from the start through every track, over the subsets of tracks.
std::vector<std::size_t> ExactOrder(const Problem& problem) {
  const std::size_t count = problem.start;
  if (count == 0) return {};
  const std::size_t subsets = std::size_t{1} << count;
  constexpr double kNone = std::numeric_limits<double>::infinity();
  std::vector<double> best(subsets * count, kNone);
  std::vector<std::uint8_t> before(subsets * count, 0);
  for (std::size_t last = 0; last < count; ++last)
    best[(std::size_t{1} << last) * count + last] = problem.cost(problem.start, last);
  for (std::size_t subset = 1; subset < subsets; ++subset) {
    for (std::size_t last = 0; last < count; ++last) {
      const double here = best[subset * count + last];
      if (here == kNone) continue;
      for (std::size_t next = 0; next < count; ++next) {
        if (subset & (std::size_t{1} << next)) continue;
        const std::size_t grown = subset | (std::size_t{1} << next);
        const double cost = here + problem.cost(last, next);
        if (cost < best[grown * count + next]) {
          best[grown * count + next] = cost;
          before[grown * count + next] = static_cast<std::uint8_t>(last);
        }
      }
    }
  }
  const std::size_t all = subsets - 1;
  std::size_t last = 0;
  for (std::size_t end = 1; end < count; ++end)
    if (best[all * count + end] < best[all * count + last]) last = end;
  std::vector<std::size_t> order(count);
  std::size_t subset = all;
  for (std::size_t place = count; place-- > 0;) {
    order[place] = last;
    const std::size_t previous = before[subset * count + last];
    subset &= ~(std::size_t{1} << last);
    last = previous;
  }
  return order;
}

// Greedy by key class: for each class the tracks left, by tempo, so the cheapest next track is
// found near three tempos (the same, half and double) in each class rather than among all.
std::vector<std::size_t> NearestNeighbourOrder(const Problem& problem) {
  const std::size_t count = problem.start;
  struct ClassTracks {
    std::set<std::pair<double, std::size_t>> timed;
    std::set<std::size_t> untimed;
  };
  std::array<ClassTracks, kKeyClasses + 1> classes;
  for (std::size_t i = 0; i < count; ++i) {
    const Node& node = problem.nodes[i];
    if (node.timed) {
      classes[node.keyClass].timed.insert({node.logBpm, i});
    } else {
      classes[node.keyClass].untimed.insert(i);
    }
  }
  std::vector<std::size_t> order;
  order.reserve(count);
  std::size_t last = problem.start;
  while (order.size() < count) {
    double bestCost = std::numeric_limits<double>::infinity();
    std::size_t best = count;
    const auto consider = [&](std::size_t candidate) {
      const double cost = problem.cost(last, candidate);
      if (cost < bestCost || (cost == bestCost && candidate < best)) {
        bestCost = cost;
        best = candidate;
      }
    };
    const Node& from = problem.nodes[last];
    for (ClassTracks& tracks : classes) {
      if (!tracks.untimed.empty()) consider(*tracks.untimed.begin());
      if (tracks.timed.empty()) continue;
      if (from.free || !from.timed) {
        consider(tracks.timed.begin()->second);
        continue;
      }
      for (double tempo :
           {from.logBpm, from.logBpm - std::numbers::ln2, from.logBpm + std::numbers::ln2}) {
        const auto above = tracks.timed.lower_bound({tempo, 0});
        if (above != tracks.timed.end()) consider(above->second);
        if (above != tracks.timed.begin()) consider(std::prev(above)->second);
      }
    }
    const Node& chosen = problem.nodes[best];
    if (chosen.timed) {
      classes[chosen.keyClass].timed.erase({chosen.logBpm, best});
    } else {
      classes[chosen.keyClass].untimed.erase(best);
    }
    order.push_back(best);
    last = best;
  }
  return order;
}

// Each track's few cheapest next tracks, looked for in its own key class and the three compatible
// ones, near its tempo and its half and double.
std::vector<std::vector<std::size_t>> NearestTracks(const Problem& problem) {
  constexpr std::size_t kNearest = 8;
  constexpr std::ptrdiff_t kAround = 3;
  const std::size_t count = problem.start;
  std::array<std::vector<std::pair<double, std::size_t>>, kKeyClasses + 1> timed;
  std::array<std::vector<std::size_t>, kKeyClasses + 1> untimed;
  for (std::size_t i = 0; i < count; ++i) {
    const Node& node = problem.nodes[i];
    if (node.timed) {
      timed[node.keyClass].push_back({node.logBpm, i});
    } else {
      untimed[node.keyClass].push_back(i);
    }
  }
  for (auto& tracks : timed) std::sort(tracks.begin(), tracks.end());
  std::vector<std::vector<std::size_t>> nearest(count);
  std::vector<std::pair<double, std::size_t>> candidates;
  for (std::size_t i = 0; i < count; ++i) {
    const Node& node = problem.nodes[i];
    std::vector<int> keyClasses = {node.keyClass};
    if (node.keyClass != kUnknownKey) {
      const int number = node.keyClass / 2;
      const int letter = node.keyClass % 2;
      keyClasses.push_back(node.keyClass ^ 1);
      keyClasses.push_back((number + 1) % 12 * 2 + letter);
      keyClasses.push_back((number + 11) % 12 * 2 + letter);
    }
    candidates.clear();
    const auto consider = [&](std::size_t other) {
      if (other != i) candidates.push_back({problem.cost(i, other), other});
    };
    for (int keyClass : keyClasses) {
      const auto& byTempo = timed[keyClass];
      const auto& unknown = untimed[keyClass];
      for (std::size_t k = 0; k < unknown.size() && k < kNearest; ++k) consider(unknown[k]);
      if (!node.timed) {
        for (std::size_t k = 0; k < byTempo.size() && k < kNearest; ++k)
          consider(byTempo[k].second);
        continue;
      }
      for (double tempo :
           {node.logBpm, node.logBpm - std::numbers::ln2, node.logBpm + std::numbers::ln2}) {
        const std::ptrdiff_t at =
            std::lower_bound(byTempo.begin(), byTempo.end(), std::pair{tempo, std::size_t{0}}) -
            byTempo.begin();
        const std::ptrdiff_t size = static_cast<std::ptrdiff_t>(byTempo.size());
        for (std::ptrdiff_t k = std::max<std::ptrdiff_t>(at - kAround, 0);
             k < std::min(at + kAround, size); ++k)
          consider(byTempo[static_cast<std::size_t>(k)].second);
      }
    }
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    for (std::size_t k = 0; k < candidates.size() && nearest[i].size() < kNearest; ++k)
      nearest[i].push_back(candidates[k].second);
  }
  return nearest;
}

// 2-opt and or-opt on a path whose first place holds the start and never moves. The costs are
// symmetric, so a reversed stretch costs what it did inside; only its two ends change. Moves are
// weighed within a window of places around each place, and next to each track's nearest tracks
// wherever they are (what a greedy order leaves to its end finds its place there).
class Improvement {
 public:
  Improvement(const Problem& problem, std::vector<std::size_t> order)
      : problem_(problem), nearest_(NearestTracks(problem)), placeOf_(problem.nodes.size()) {
    path_.push_back(problem.start);
    path_.insert(path_.end(), order.begin(), order.end());
    last_ = path_.size() - 1;
    renumber(0, last_);
    window_ = std::min(kWindow, last_);
  }

  std::vector<std::size_t> run() {
    bool improved = true;
    while (improved && budget_ > 0) {
      improved = false;
      for (std::size_t first = 1; first < last_ && budget_ > 0; ++first)
        improved = twoOpt(first) || improved;
      for (std::size_t length = 1; length <= 3; ++length)
        for (std::size_t first = 1; first + length - 1 <= last_ && budget_ > 0; ++first)
          improved = orOpt(first, length) || improved;
    }
    return {path_.begin() + 1, path_.end()};
  }

 private:
  static constexpr double kGain = 1e-9;
  // How many places away from where it stands a move is weighed, besides next to the nearest
  // tracks.
  static constexpr std::size_t kWindow = 150;

  double cost(std::size_t place, std::size_t next) const {
    return problem_.cost(path_[place], path_[next]);
  }
  // The cost from place `place` on to the next place; nothing past the end.
  double costOn(std::size_t place) const { return place < last_ ? cost(place, place + 1) : 0; }
  bool spend() {
    if (budget_ == 0) return false;
    --budget_;
    return true;
  }
  void renumber(std::size_t from, std::size_t to) {
    for (std::size_t place = from; place <= to; ++place) placeOf_[path_[place]] = place;
  }

  // Reverses places first to end when that makes the path cheaper.
  bool twoOpt(std::size_t first) {
    bool improved = false;
    for (std::size_t end = first + 1; end <= std::min(last_, first + window_); ++end) {
      if (!spend()) break;
      const double before = cost(first - 1, first) + costOn(end);
      const double after = problem_.cost(path_[first - 1], path_[end]) +
                           (end < last_ ? problem_.cost(path_[first], path_[end + 1]) : 0);
      if (after < before - kGain) {
        std::reverse(path_.begin() + first, path_.begin() + end + 1);
        renumber(first, end);
        improved = true;
      }
    }
    return improved;
  }

  // Moves the `length` places from `first` (turned round or not) to after another place near
  // it or next to one of its ends' nearest tracks, when that makes the path cheaper.
  bool orOpt(std::size_t first, std::size_t length) {
    const std::size_t end = first + length - 1;
    const double taken = cost(first - 1, first) + costOn(end) -
                         (end < last_ ? problem_.cost(path_[first - 1], path_[end + 1]) : 0);
    const std::size_t from = first > window_ ? first - window_ : 0;
    const std::size_t to = std::min(last_, end + window_);
    for (std::size_t place = from; place <= to; ++place)
      if (tryMove(first, end, taken, place)) return true;
    for (std::size_t track : {path_[first], path_[end]}) {
      for (std::size_t near : nearest_[track]) {
        const std::size_t at = placeOf_[near];
        if (tryMove(first, end, taken, at) || (at > 0 && tryMove(first, end, taken, at - 1)))
          return true;
      }
    }
    return false;
  }

  // Moves places first to end after `place` when that makes the path cheaper by more than
  // `taken`, the cost saved by taking them out.
  bool tryMove(std::size_t first, std::size_t end, double taken, std::size_t place) {
    if (place + 1 >= first && place <= end) return false;
    for (bool turned : {false, true}) {
      if (!spend()) return false;
      const std::size_t enters = turned ? path_[end] : path_[first];
      const std::size_t leaves = turned ? path_[first] : path_[end];
      const bool atEnd = place == last_;
      const double put =
          problem_.cost(path_[place], enters) +
          (atEnd ? 0 : problem_.cost(leaves, path_[place + 1]) - cost(place, place + 1));
      if (put < taken - kGain) {
        move(first, end, place, turned);
        return true;
      }
    }
    return false;
  }

  void move(std::size_t first, std::size_t end, std::size_t place, bool turned) {
    const auto begin = path_.begin();
    if (place > end) {
      std::rotate(begin + first, begin + end + 1, begin + place + 1);
      if (turned) std::reverse(begin + place - (end - first), begin + place + 1);
      renumber(first, place);
    } else {
      std::rotate(begin + place + 1, begin + first, begin + end + 1);
      if (turned) std::reverse(begin + place + 1, begin + place + 2 + (end - first));
      renumber(place + 1, end);
    }
  }

  const Problem& problem_;
  const std::vector<std::vector<std::size_t>> nearest_;
  std::vector<std::size_t> path_;
  // The place of each track on the path.
  std::vector<std::size_t> placeOf_;
  std::size_t last_ = 0;
  std::size_t window_ = 0;
  std::size_t budget_ = kImprovementBudget;
};

// The known tracks' order (`ordered`, over their problem's places) in `tracks`' indices, and
// the unknown tracks after them.
std::vector<std::size_t> Joined(const Split& split, const std::vector<std::size_t>& ordered) {
  std::vector<std::size_t> order;
  order.reserve(split.known.size() + split.unknown.size());
  for (std::size_t place : ordered) order.push_back(split.known[place]);
  order.insert(order.end(), split.unknown.begin(), split.unknown.end());
  return order;
}

}  // namespace

bool HarmonicTrack::Known() const {
  const Node node = NodeOf(*this);
  return node.keyClass != kUnknownKey || node.timed;
}

HarmonicTrack HarmonicTrackOf(const std::optional<TrackAnalysis>& analysis) {
  if (!analysis) return {};
  return HarmonicTrack{analysis->Key, analysis->Bpm > 0 ? analysis->Bpm : 0};
}

bool KeysCompatible(MusicalKey last, MusicalKey next) {
  return WheelStepCost(KeyClass(last), KeyClass(next)) <= 1;
}

double TempoDistancePercent(double bpm, double other) {
  return 100 * FoldedLogDistance(std::log(bpm), std::log(other));
}

double TransitionCost(const HarmonicTrack& last, const HarmonicTrack& next) {
  return Cost(NodeOf(last), NodeOf(next));
}

double HarmonicOrderCost(const std::optional<HarmonicTrack>& after,
                         const std::vector<HarmonicTrack>& tracks,
                         const std::vector<std::size_t>& order) {
  double total = 0;
  std::optional<HarmonicTrack> last = after && after->Known() ? after : std::nullopt;
  for (std::size_t i : order) {
    if (last) total += TransitionCost(*last, tracks[i]);
    last = tracks[i];
  }
  return total;
}

std::vector<std::size_t> GreedyHarmonicOrder(const std::optional<HarmonicTrack>& after,
                                             const std::vector<HarmonicTrack>& tracks) {
  const Split split = SplitKnown(tracks);
  return Joined(split, NearestNeighbourOrder(ProblemOf(after, tracks, split.known)));
}

std::vector<std::size_t> HarmonicOrder(const std::optional<HarmonicTrack>& after,
                                       const std::vector<HarmonicTrack>& tracks) {
  const Split split = SplitKnown(tracks);
  const Problem problem = ProblemOf(after, tracks, split.known);
  if (split.known.size() <= kExactOrderLimit) return Joined(split, ExactOrder(problem));
  return Joined(split, Improvement(problem, NearestNeighbourOrder(problem)).run());
}

std::vector<std::size_t> HarmonicOrderOfPaths(const TrackAnalysisSource& source,
                                              const std::optional<std::string>& after,
                                              const std::vector<std::string>& paths) {
  std::optional<HarmonicTrack> followed;
  if (after) followed = HarmonicTrackOf(source.Lookup(*after));
  std::vector<HarmonicTrack> tracks;
  tracks.reserve(paths.size());
  for (const std::string& path : paths) tracks.push_back(HarmonicTrackOf(source.Lookup(path)));
  return HarmonicOrder(followed, tracks);
}

}  // namespace turnova
