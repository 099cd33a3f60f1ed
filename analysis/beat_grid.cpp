#include "analysis/beat_grid.h"

#include <dsp/tempotracking/TempoTrackV2.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

namespace turnova {

namespace {

// Beat n of a grid lies at Start + n * Period, in steps of the onset function.
struct Grid {
  double Start = 0;
  double Period = 0;
};

double Median(std::vector<double> values) {
  auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

Grid FitNumbered(const std::vector<double>& beats, const std::vector<double>& numbers) {
  double n = static_cast<double>(beats.size()), sumX = 0, sumY = 0, sumXX = 0, sumXY = 0;
  for (std::size_t i = 0; i < beats.size(); ++i) {
    sumX += numbers[i];
    sumY += beats[i];
    sumXX += numbers[i] * numbers[i];
    sumXY += numbers[i] * beats[i];
  }
  double period = (n * sumXY - sumX * sumY) / (n * sumXX - sumX * sumX);
  return {(sumY - period * sumX) / n, period};
}

// Least squares of the beats against their numbers; only beats within `tolerance` periods of
// `guess` count when a guess is given.
Grid FitLine(const std::vector<double>& beats, const Grid& guess, double tolerance) {
  double n = 0, sumX = 0, sumY = 0, sumXX = 0, sumXY = 0;
  for (double beat : beats) {
    double number = std::round((beat - guess.Start) / guess.Period);
    double residual = beat - (guess.Start + number * guess.Period);
    if (std::fabs(residual) > tolerance * guess.Period) continue;
    n += 1;
    sumX += number;
    sumY += beat;
    sumXX += number * number;
    sumXY += number * beat;
  }
  double denominator = n * sumXX - sumX * sumX;
  if (n < 2 || denominator <= 0) return guess;
  double period = (n * sumXY - sumX * sumY) / denominator;
  return {(sumY - period * sumX) / n, period};
}

// The constant grid that the most tracked beats lie on.
Grid FitConstantGrid(const std::vector<double>& beats) {
  std::vector<double> intervals;
  for (std::size_t i = 1; i < beats.size(); ++i) intervals.push_back(beats[i] - beats[i - 1]);
  const double median = Median(intervals);
  // Each beat numbered first by the whole periods since the beat before it, then by the fitted
  // line itself.
  std::vector<double> numbers = {0};
  for (double interval : intervals)
    numbers.push_back(numbers.back() + std::max(1.0, std::round(interval / median)));
  Grid grid = FitNumbered(beats, numbers);
  for (double tolerance : {0.25, 0.15, 0.1}) grid = FitLine(beats, grid, tolerance);
  return grid;
}

// The onset function with its slow swell taken away: only how far each step rises above the
// second around it.
std::vector<double> Emphasised(const std::vector<double>& onsets, double stepsPerSecond) {
  const auto half = static_cast<std::ptrdiff_t>(stepsPerSecond / 2);
  const auto count = static_cast<std::ptrdiff_t>(onsets.size());
  std::vector<double> prefix(onsets.size() + 1, 0);
  std::partial_sum(onsets.begin(), onsets.end(), prefix.begin() + 1);
  std::vector<double> emphasised(onsets.size());
  for (std::ptrdiff_t i = 0; i < count; ++i) {
    std::ptrdiff_t from = std::max<std::ptrdiff_t>(0, i - half);
    std::ptrdiff_t to = std::min(count, i + half + 1);
    double mean = (prefix[to] - prefix[from]) / static_cast<double>(to - from);
    emphasised[i] = std::max(0.0, onsets[i] - mean);
  }
  return emphasised;
}

// How much the two lowest bands rise at each step: where bass notes and kicks start.
std::vector<double> BassOnsets(const std::vector<std::uint8_t>& bands) {
  const std::size_t steps = bands.size() / OnsetFunction::kBands;
  std::vector<double> onsets(steps, 0);
  for (std::size_t step = 1; step < steps; ++step) {
    for (int band = 0; band < 2; ++band) {
      int rise = bands[step * OnsetFunction::kBands + band] -
                 bands[(step - 1) * OnsetFunction::kBands + band];
      onsets[step] += std::max(0, rise);
    }
  }
  return onsets;
}

double At(const std::vector<double>& values, double step) {
  if (step < 0) return 0;
  auto index = static_cast<std::size_t>(step);
  if (index + 1 >= values.size()) return 0;
  double fraction = step - static_cast<double>(index);
  return values[index] * (1 - fraction) + values[index + 1] * fraction;
}

// How much onset the grid's beats meet.
double Score(const std::vector<double>& emphasised, const Grid& grid) {
  double score = 0;
  double first = grid.Start - std::floor(grid.Start / grid.Period) * grid.Period;
  for (double step = first; step < static_cast<double>(emphasised.size()); step += grid.Period)
    score += At(emphasised, step);
  return score;
}

// How much onset the grid's beats meet, each taking the strongest within two steps.
double PeakScore(const std::vector<double>& emphasised, const Grid& grid) {
  double score = 0;
  double first = grid.Start - std::floor(grid.Start / grid.Period) * grid.Period;
  for (double step = first; step < static_cast<double>(emphasised.size()); step += grid.Period) {
    double peak = 0;
    for (double near = -2; near <= 2; near += 1) peak = std::max(peak, At(emphasised, step + near));
    score += peak;
  }
  return score;
}

// The period within `spread` of the grid's that the onsets repeat at most strongly, and its phase:
// the onsets are folded onto one period for each candidate, in bins of half a step, and the
// strongest place of the fold is where its beats lie. Mends the line fitted to tracked beats
// when the tracker strayed over long stretches.
Grid FoldPeriod(const std::vector<double>& emphasised, Grid grid, double spread) {
  constexpr int kCandidates = 60;
  constexpr double kBinSteps = 0.5;
  double best = -1;
  Grid bestGrid = grid;
  std::vector<double> fold;
  for (int i = -kCandidates; i <= kCandidates; ++i) {
    double period = grid.Period * (1 + spread * i / kCandidates);
    auto bins = static_cast<std::size_t>(std::ceil(period / kBinSteps));
    fold.assign(bins, 0);
    double place = 0;
    for (double value : emphasised) {
      if (value > 0) fold[std::min(bins - 1, static_cast<std::size_t>(place / kBinSteps))] += value;
      place += 1;
      if (place >= period) place -= period;
    }
    for (std::size_t bin = 0; bin < bins; ++bin) {
      // A beat's onset spreads over a step or two.
      double score = fold[bin] + 0.5 * (fold[(bin + 1) % bins] + fold[(bin + bins - 1) % bins]);
      if (score > best) {
        best = score;
        bestGrid = {(static_cast<double>(bin) + 0.5) * kBinSteps, period};
      }
    }
  }
  return bestGrid;
}

// The period and phase fitted together to the onsets, within `spread` of the period around the
// middle of the track: the tracked beats of drumless stretches lag those with drums, and a line
// fitted to both leans.
Grid FitPeriod(const std::vector<double>& emphasised, Grid grid, double spread) {
  constexpr int kPeriods = 30;
  constexpr double kResolution = 0.05;
  const double middle = static_cast<double>(emphasised.size()) / 2;
  const double beatAtMiddle =
      grid.Start + std::round((middle - grid.Start) / grid.Period) * grid.Period;
  double best = -1;
  Grid bestGrid = grid;
  for (int i = -kPeriods; i <= kPeriods; ++i) {
    double period = grid.Period * (1 + spread * i / kPeriods);
    for (double shift = -1.5; shift <= 1.5; shift += kResolution) {
      Grid candidate{beatAtMiddle + shift, period};
      double score = Score(emphasised, candidate);
      if (score > best) {
        best = score;
        bestGrid = candidate;
      }
    }
  }
  return bestGrid;
}

// The tempo's octave: halved or doubled into the range, and doubled within it when the
// half-beats carry nearly as much onset as the beats, or bass notes start on them as on the
// beats (half-time drums over a bass that walks on every beat).
Grid ChooseOctave(const std::vector<double>& emphasised, const std::vector<double>& bass, Grid grid,
                  double stepsPerMinute, TempoRange range) {
  constexpr double kHalfBeatRatio = 0.7;
  constexpr double kBassHalfBeatRatio = 0.5;
  auto bpm = [&](const Grid& g) { return stepsPerMinute / g.Period; };
  while (bpm(grid) < range.MinBpm) grid.Period /= 2;
  while (bpm(grid) > range.MaxBpm) grid.Period *= 2;
  if (bpm(grid) * 2 <= range.MaxBpm) {
    double beats = PeakScore(emphasised, grid);
    double halfBeats = PeakScore(emphasised, {grid.Start + grid.Period / 2, grid.Period});
    double bassBeats = PeakScore(bass, grid);
    double bassHalfBeats = PeakScore(bass, {grid.Start + grid.Period / 2, grid.Period});
    if (halfBeats > kHalfBeatRatio * beats || bassHalfBeats > kBassHalfBeatRatio * bassBeats)
      grid.Period /= 2;
  }
  return grid;
}

// The first step where the music is heard: a band within 60 dB of the loudest.
double FirstSoundStep(const std::vector<std::uint8_t>& bands) {
  constexpr int kRange = static_cast<int>(60 / OnsetFunction::kBandStepDb);
  int loudest = 0;
  for (std::uint8_t level : bands) loudest = std::max<int>(loudest, level);
  for (std::size_t i = 0; i < bands.size(); ++i) {
    if (bands[i] > 0 && bands[i] >= loudest - kRange)
      return static_cast<double>(i / OnsetFunction::kBands);
  }
  return 0;
}

// Which of the four beats of a bar comes first: the one where the bands' levels change most
// from the beat before (chords change on the bar) and where bass notes and kicks start hardest.
int DownbeatOfBar(const std::vector<std::uint8_t>& bands, const std::vector<double>& bass,
                  const Grid& grid, double firstStep) {
  // A step's bands come from a frame that starts before its onset value's time.
  constexpr double kBandLag = 1;
  // A band that falls counts less than one that rises: the beat after an accent changes as much
  // as the accent, but only by falling.
  constexpr double kFallWeight = 0.5;
  const std::size_t steps = bands.size() / OnsetFunction::kBands;
  std::vector<double> previous;
  double change[4] = {}, accent[4] = {};
  int counted[4] = {};
  for (int beat = 0;; ++beat) {
    double from = firstStep + beat * grid.Period - kBandLag, to = from + grid.Period;
    if (to >= static_cast<double>(steps)) break;
    std::vector<double> mean(OnsetFunction::kBands, 0);
    auto first = static_cast<std::size_t>(std::max(0.0, std::ceil(from)));
    auto last = static_cast<std::size_t>(std::max(0.0, std::ceil(to)));
    for (std::size_t step = first; step < last; ++step) {
      for (int band = 0; band < OnsetFunction::kBands; ++band)
        mean[band] += bands[step * OnsetFunction::kBands + band];
    }
    for (double& level : mean) level /= static_cast<double>(std::max<std::size_t>(1, last - first));
    if (!previous.empty()) {
      double distance = 0;
      for (int band = 0; band < OnsetFunction::kBands; ++band) {
        double rise = mean[band] - previous[band];
        distance += rise > 0 ? rise : -kFallWeight * rise;
      }
      change[beat % 4] += distance;
      double peak = 0;
      for (double near = -2; near <= 2; near += 1)
        peak = std::max(peak, At(bass, firstStep + beat * grid.Period + near));
      accent[beat % 4] += peak;
      ++counted[beat % 4];
    }
    previous = mean;
  }
  double changeSum = 0, accentSum = 0;
  for (int beat = 0; beat < 4; ++beat) {
    if (counted[beat] == 0) return 0;
    change[beat] /= counted[beat];
    accent[beat] /= counted[beat];
    changeSum += change[beat];
    accentSum += accent[beat];
  }
  // Weighed by measurement on rendered songs.
  constexpr double kChangeWeight = 0.7;
  int best = 0;
  double bestScore = -1;
  for (int beat = 0; beat < 4; ++beat) {
    double score = kChangeWeight * change[beat] / std::max(changeSum, 1e-9) +
                   (1 - kChangeWeight) * accent[beat] / std::max(accentSum, 1e-9);
    if (score > bestScore) {
      bestScore = score;
      best = beat;
    }
  }
  return best;
}

// Where the sound of the beat near `seconds` begins, within `reach`, in seconds: at the steepest
// climb of the envelope there, where it first rises a tenth of the way (in dB, and by
// kLeastStepDb at least) from the quietest hop of the 10 ms before to the loudest of the 10 ms
// after. So little is heard at once above what sounded before, and is reached within a hop by a
// click and within a few by a slow attack. None when nothing rises there by kLeastRiseDb.
std::optional<double> SoundStartNear(const OnsetFunction& function, double seconds, double reach) {
  constexpr std::ptrdiff_t kAround = 5, kSpan = 1;
  constexpr double kLeastRiseDb = 6, kLeastStepDb = 1.5, kShareOfRise = 0.1;
  const std::deque<std::uint8_t>& envelope = function.Envelope();
  const double hop = function.EnvelopeHopSeconds();
  const auto size = static_cast<std::ptrdiff_t>(envelope.size());
  const auto centre = static_cast<std::ptrdiff_t>(std::lround(seconds / hop));
  const auto reachHops = static_cast<std::ptrdiff_t>(std::lround(reach / hop));
  const std::ptrdiff_t from = std::max(centre - reachHops, kAround + kSpan);
  const std::ptrdiff_t to = std::min(centre + reachHops, size - kAround - kSpan - 1);
  if (from > to) return std::nullopt;
  auto level = [&](std::ptrdiff_t i) { return envelope[i] * OnsetFunction::kEnvelopeStepDb; };
  std::ptrdiff_t steepest = from;
  for (std::ptrdiff_t i = from; i <= to; ++i) {
    if (level(i + kSpan) - level(i - kSpan) > level(steepest + kSpan) - level(steepest - kSpan))
      steepest = i;
  }
  std::ptrdiff_t quiet = steepest - kAround;
  for (std::ptrdiff_t i = quiet; i <= steepest; ++i) {
    if (level(i) <= level(quiet)) quiet = i;
  }
  double loud = level(steepest);
  for (std::ptrdiff_t i = steepest; i <= steepest + kAround; ++i) loud = std::max(loud, level(i));
  const double rise = loud - level(quiet);
  if (rise < kLeastRiseDb) return std::nullopt;
  const double threshold = level(quiet) + std::max(kLeastStepDb, kShareOfRise * rise);
  std::ptrdiff_t start = quiet + 1;
  while (level(start) < threshold) ++start;
  // A hop's level is mostly that of its end while the sound rises: the level is taken to climb
  // from the end of the hop before to the end of this one.
  const double climbed = (threshold - level(start - 1)) / (level(start) - level(start - 1));
  return (static_cast<double>(start) + climbed) * hop;
}

// A grid in seconds: beat n lies at First + n * Period.
struct TimedGrid {
  double First = 0;
  double Period = 0;
};

// The grid moved onto where its beats' sounds begin: a line fitted by least squares to the sound
// starts near its beats, first those within kLooseSeconds of the offset from the grid most of
// them share, then those within kTightSeconds of that line. The onset function alone places a
// beat where its notes are loudest in their first steps, later for a slow attack than for a
// click. The grid stays where it is when fewer than kAgreeing of the starts share an offset:
// then what starts near the beats (a note under a held one, noise) does not mark them.
TimedGrid AlignToSoundStarts(const OnsetFunction& function, TimedGrid grid) {
  constexpr double kLooseSeconds = 0.008, kTightSeconds = 0.004, kAgreeing = 0.4;
  const double reach = std::min(0.04, grid.Period / 4);
  const double end =
      static_cast<double>(function.Envelope().size()) * function.EnvelopeHopSeconds();
  std::vector<double> numbers, offsets;
  for (double n = std::ceil(-grid.First / grid.Period); grid.First + n * grid.Period < end; ++n) {
    const double beat = grid.First + n * grid.Period;
    if (std::optional<double> start = SoundStartNear(function, beat, reach)) {
      numbers.push_back(n);
      offsets.push_back(*start - beat);
    }
  }
  if (offsets.size() < 4) return grid;
  // The offset that most starts lie within kTightSeconds of.
  std::vector<double> sorted = offsets;
  std::sort(sorted.begin(), sorted.end());
  std::size_t most = 0, mostFrom = 0;
  for (std::size_t from = 0, to = 0; from < sorted.size(); ++from) {
    while (to < sorted.size() && sorted[to] - sorted[from] <= 2 * kTightSeconds) ++to;
    if (to - from > most) {
      most = to - from;
      mostFrom = from;
    }
  }
  if (static_cast<double>(most) < kAgreeing * static_cast<double>(offsets.size())) return grid;
  Grid line{sorted[mostFrom + most / 2], 0};
  for (double tolerance : {kLooseSeconds, kTightSeconds}) {
    std::vector<double> keptNumbers, keptOffsets;
    for (std::size_t i = 0; i < offsets.size(); ++i) {
      if (std::fabs(offsets[i] - (line.Start + line.Period * numbers[i])) > tolerance) continue;
      keptNumbers.push_back(numbers[i]);
      keptOffsets.push_back(offsets[i]);
    }
    if (keptOffsets.size() < 4 || keptNumbers.front() == keptNumbers.back()) break;
    line = FitNumbered(keptOffsets, keptNumbers);
  }
  return {grid.First + line.Start, grid.Period + line.Period};
}

// The beat of the bar, counted from the grid's first, that is louder than each of the others by
// kClearAccentDb on average (a metronome's or a drum machine's accent), or none: the envelope's
// loudest hop in the 20 ms from each beat.
std::optional<int> AccentedBeat(const OnsetFunction& function, const TimedGrid& grid) {
  constexpr double kClearAccentDb = 6, kAttackSeconds = 0.02;
  const std::deque<std::uint8_t>& envelope = function.Envelope();
  const double hop = function.EnvelopeHopSeconds();
  double loudness[4] = {};
  int counted[4] = {};
  for (int beat = 0;; ++beat) {
    const double seconds = grid.First + beat * grid.Period;
    const auto from = static_cast<std::size_t>(std::max(0.0, seconds / hop));
    const auto to = static_cast<std::size_t>(std::max(0.0, (seconds + kAttackSeconds) / hop));
    if (to >= envelope.size()) break;
    const std::uint8_t loudest =
        *std::max_element(envelope.begin() + static_cast<std::ptrdiff_t>(from),
                          envelope.begin() + static_cast<std::ptrdiff_t>(to) + 1);
    loudness[beat % 4] += loudest * OnsetFunction::kEnvelopeStepDb;
    ++counted[beat % 4];
  }
  for (int beat = 0; beat < 4; ++beat) {
    if (counted[beat] < 2) return std::nullopt;
    loudness[beat] /= counted[beat];
  }
  const int loudest = static_cast<int>(std::max_element(loudness, loudness + 4) - loudness);
  for (int beat = 0; beat < 4; ++beat) {
    if (beat != loudest && loudness[loudest] - loudness[beat] < kClearAccentDb) return std::nullopt;
  }
  return loudest;
}

// The tempo changes when many tracked beats stray from the constant grid by more than a tenth
// of a beat without being half a beat off (a tracker that briefly followed the off-beats).
bool StraysFromGrid(const std::vector<double>& beats, const Grid& grid) {
  std::size_t strays = 0;
  for (double beat : beats) {
    double offset = (beat - grid.Start) / grid.Period;
    double fraction = std::fabs(offset - std::round(offset));
    if (fraction > 0.1 && std::fabs(fraction - 0.5) > 0.1) ++strays;
  }
  return strays > beats.size() / 5;
}

}  // namespace

std::vector<double> TrackedBeats(const std::vector<double>& onsets, const OnsetFunction& function) {
  TempoTrackV2 tracker(static_cast<float>(function.StepRate()), function.Step());
  // The tracker fills a period for each step into a vector of that size.
  std::vector<double> periods(onsets.size(), 0), tempi, beats;
  tracker.calculateBeatPeriod(onsets, periods, tempi, 120, false);
  tracker.calculateBeats(onsets, periods, beats);
  return beats;
}

BeatGrid FindBeatGrid(const OnsetFunction& function, TempoRange range) {
  const std::vector<double> onsets = function.Values();
  const std::vector<std::uint8_t> bands = function.Bands();
  const double stepsPerSecond = function.StepRate() / static_cast<double>(function.Step());
  BeatGrid result;
  if (onsets.size() < 4 * stepsPerSecond || *std::max_element(onsets.begin(), onsets.end()) <= 1e-9)
    return result;
  std::vector<double> beats = TrackedBeats(onsets, function);
  if (beats.size() < 4) return result;
  Grid grid = FitConstantGrid(beats);
  if (grid.Period <= 0) return result;
  std::vector<double> emphasised = Emphasised(onsets, stepsPerSecond);
  grid = FoldPeriod(emphasised, grid, 0.03);
  std::vector<double> bass = BassOnsets(bands);
  grid = ChooseOctave(emphasised, bass, grid, 60 * stepsPerSecond, range);
  grid = FitPeriod(emphasised, grid, 0.003);
  result.Variable = StraysFromGrid(beats, grid);
  // The grid's beats from the first one where the music is heard.
  double firstSound = FirstSoundStep(bands);
  double first = grid.Start +
                 std::ceil((firstSound - grid.Period / 2 - grid.Start) / grid.Period) * grid.Period;
  first += DownbeatOfBar(bands, bass, grid, first) * grid.Period;
  const double stepSeconds = static_cast<double>(function.Step()) / function.StepRate();
  TimedGrid timed =
      AlignToSoundStarts(function, {function.StepSeconds(first), grid.Period * stepSeconds});
  if (std::optional<int> accented = AccentedBeat(function, timed))
    timed.First += *accented * timed.Period;
  // The downbeat found may lie a bar or more on: the first is the earliest one of the grid
  // where the music is already heard.
  const double bar = 4 * timed.Period;
  const double heardFrom = function.StepSeconds(firstSound) - timed.Period / 2;
  while (timed.First - bar >= heardFrom) timed.First -= bar;
  result.Bpm = 60 / timed.Period;
  result.FirstDownbeatSeconds = timed.First;
  return result;
}

}  // namespace turnova
