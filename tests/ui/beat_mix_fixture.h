#pragma once

// The console with click tracks of known tempo, what is known of them in a table, and the
// beats and sound each deck's device was heard playing.

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "analysis/track_analysis.h"
#include "tests/ui/deck_fixture.h"

namespace turnova {

// What is known of tracks, by path, as a test says it.
class AnalysisTable : public TrackAnalysisSource {
 public:
  void Set(const std::string& path, const TrackAnalysis& analysis) { table_[path] = analysis; }
  std::optional<TrackAnalysis> Lookup(const std::string& path) const override {
    const auto found = table_.find(path);
    if (found == table_.end()) return std::nullopt;
    return found->second;
  }

 private:
  std::map<std::string, TrackAnalysis> table_;
};

class BeatMixTest : public DeckTest {
 protected:
  void SetUp() override {
    DeckTest::SetUp();
    form->UseAnalyses(&analyses);
  }

  // A 44100 Hz 16-bit stereo click track: a 3 ms click on every beat from `firstBeatMs`, with
  // `silentStartMs` and `silentEndMs` of silence around the clicks; its analysis goes into the
  // table.
  std::string clicks(const std::string& name, double bpm, std::uint32_t ms, double firstBeatMs = 0,
                     double silentStartMs = 0, double silentEndMs = 0, std::int16_t level = 12000) {
    const std::size_t frames = std::size_t{ms} * 441 / 10;
    std::vector<std::int16_t> samples(frames * 2, 0);
    const double period = 60.0 * 44100 / bpm;
    const double audibleEnd = (ms - silentEndMs) * 44.1;
    for (double beat = firstBeatMs * 44.1; beat + 132 < audibleEnd; beat += period) {
      if (beat < silentStartMs * 44.1) continue;
      const auto start = static_cast<std::size_t>(std::llround(beat));
      for (std::size_t i = 0; i < 132; ++i) {
        const auto value = static_cast<std::int16_t>(i < 66 ? level : -level);
        samples[2 * (start + i)] = value;
        samples[2 * (start + i) + 1] = value;
      }
    }
    const std::string path = dir.File(name);
    WriteWaveFile(path, PcmFormat(44100, 2, 16), samples.data(), samples.size() * 2);
    TrackAnalysis analysis;
    analysis.Bpm = bpm;
    analysis.FirstBeatMs = firstBeatMs;
    analysis.StartMs = std::max(silentStartMs, firstBeatMs);
    analysis.EndMs = ms - silentEndMs;
    analysis.Lufs = -10;
    analysis.PeakDbtp = -8;
    analyses.Set(path, analysis);
    return path;
  }

  // Runs virtual time in 10 ms steps until `done` holds, at most `limitMs`.
  bool runUntil(const std::function<bool()>& done, std::uint64_t limitMs) {
    const std::uint64_t start = scheduler.elapsedMs();
    while (!done()) {
      if (scheduler.elapsedMs() - start >= limitMs) return false;
      scheduler.advance(10);
    }
    return true;
  }
  bool playing(char name) {
    const DeckRecord& d = deck(name);
    return d.channel != nullptr && d.channel->Playing();
  }
  void check(MenuItem* item, bool on) {
    if (item->isChecked() != on) item->trigger();
  }

  // The moments (ms of virtual time) at which a recording's clicks begin: a sample above a
  // quarter of the click's level after at least 20 ms below it.
  static std::vector<double> onsets(const VirtualSoundBackend::Recording& recording,
                                    double threshold = 3000) {
    std::vector<double> found;
    const auto* samples = reinterpret_cast<const std::int16_t*>(recording.bytes.data());
    const std::size_t frames = recording.bytes.size() / 4;
    std::optional<std::size_t> lastLoud;
    for (std::size_t frame = 0; frame < frames; ++frame) {
      if (std::abs(static_cast<int>(samples[2 * frame])) <= threshold) continue;
      if (!lastLoud || frame - *lastLoud >= 882) {
        found.push_back(static_cast<double>(recording.startMs) +
                        static_cast<double>(recording.drainedFrames + frame) / 44.1);
      }
      lastLoud = frame;
    }
    return found;
  }
  // For each of `beats` within `from` .. `until`, how far (ms) it lies from the nearest of
  // `reference`.
  static std::vector<double> distances(const std::vector<double>& beats,
                                       const std::vector<double>& reference, double from,
                                       double until) {
    std::vector<double> result;
    for (const double beat : beats) {
      if (beat < from || beat > until) continue;
      double nearest = 1e9;
      for (const double other : reference) nearest = std::min(nearest, std::abs(other - beat));
      result.push_back(nearest);
    }
    return result;
  }
  static double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
  }
  // The median time between successive beats within `from` .. `until`.
  static double beatPeriod(const std::vector<double>& beats, double from, double until) {
    std::vector<double> gaps;
    for (std::size_t i = 1; i < beats.size(); ++i) {
      if (beats[i - 1] >= from && beats[i] <= until) gaps.push_back(beats[i] - beats[i - 1]);
    }
    return median(gaps);
  }

  AnalysisTable analyses;
};

}  // namespace turnova
