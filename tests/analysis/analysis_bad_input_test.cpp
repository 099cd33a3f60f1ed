// Files and streams an analysis may meet that are not ordinary music: each gets results or a
// clear reason, never a crash (the sanitizer build also checks that nothing is read out of
// bounds).
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/analysis_run.h"
#include "analysis/track_analyser.h"
#include "engine/audioio.h"
#include "engine/wave_file.h"
#include "tests/analysis/chord_signal.h"
#include "tests/engine/reader_test_support.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TURNOVA_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TURNOVA_ASAN 1
#endif
#ifdef TURNOVA_ASAN
// The sanitizer's allocator's own count (its header does not come with every compiler).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace turnova {
namespace {

class AnalysisBadInput : public testing::Test {
 protected:
  static void SetUpTestSuite() { InitializeDecoders(); }
  static void TearDownTestSuite() { ReleaseDecoders(); }
  test::TempDir dir_;
};

TEST_F(AnalysisBadInput, FilesThatCannotBeReadGetAReason) {
  const std::string noise = dir_.File("noise.mp3");
  test::WriteBytes(noise, test::NoiseBytes(200000, 7));
  const std::string empty = dir_.File("empty.wav");
  WriteWaveFile(empty, PcmFormat(44100, 2, 16), nullptr, 0);
  for (const std::string& file : {noise, empty, dir_.File("missing.wav")}) {
    const TrackAnalysis analysis = AnalyseFile(file);
    EXPECT_FALSE(analysis.Failure.empty()) << file;
    EXPECT_FALSE(analysis.Key) << file;
    EXPECT_FALSE(analysis.Lufs) << file;
  }
}

TEST_F(AnalysisBadInput, ATruncatedFileIsAnalysedAsFarAsItGoes) {
  // A WAV whose header promises 20 s, cut after 1 s of silence and 5 s of the chord.
  const std::string whole = dir_.File("whole.wav");
  test::WriteChordWave(whole, test::kAMinorTriad, 44100, 2, 1.0, 19.0);
  std::vector<std::uint8_t> bytes = test::ReadBytes(whole);
  bytes.resize(44 + 6 * 44100 * 4);
  const std::string cut = dir_.File("cut.wav");
  test::WriteBytes(cut, bytes);

  const TrackAnalysis analysis = AnalyseFile(cut);
  EXPECT_EQ(analysis.Failure, "");
  ASSERT_TRUE(analysis.Key);
  EXPECT_EQ(KeyName(*analysis.Key), "A minor");
  EXPECT_TRUE(analysis.Lufs);
  EXPECT_NEAR(analysis.StartMs, 1000, 1);
  EXPECT_NEAR(analysis.EndMs, 6000, 1);
}

TEST_F(AnalysisBadInput, ASilentFileHasNoKeyNoLoudnessAndNoSpan) {
  const std::string silent = dir_.File("silent.wav");
  test::WriteChordWave(silent, test::kAMinorTriad, 44100, 2, 30.0, 0.0);
  const TrackAnalysis analysis = AnalyseFile(silent);
  EXPECT_EQ(analysis.Failure, "");
  EXPECT_EQ(analysis.Bpm, 0);
  EXPECT_FALSE(analysis.Key);
  EXPECT_FALSE(analysis.Lufs);
  EXPECT_FALSE(analysis.PeakDbtp);
  EXPECT_EQ(analysis.StartMs, 0);
  EXPECT_EQ(analysis.EndMs, 0);
}

TEST_F(AnalysisBadInput, UnusualRatesAndChannelCountsGetTheSameResults) {
  struct Case {
    std::uint32_t rate;
    std::uint16_t channels;
  };
  for (const Case c : {Case{8000, 1}, Case{22050, 1}, Case{44100, 2}, Case{192000, 8}}) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " channels");
    const std::string file = dir_.File("chord.wav");
    const std::vector<std::int16_t> frames =
        test::ChordFrames(test::kAMinorTriad, c.rate, c.channels, 0.5, 10.0, 0.5);
    WriteWaveFile(file, PcmFormat(c.rate, c.channels, 16), frames.data(), frames.size() * 2);
    int samplePeak = 0;
    for (const std::int16_t sample : frames) samplePeak = std::max(samplePeak, std::abs(sample));
    const double samplePeakDb = 20 * std::log10(samplePeak / 32768.0);
    const TrackAnalysis analysis = AnalyseFile(file);
    EXPECT_EQ(analysis.Failure, "");
    ASSERT_TRUE(analysis.Key);
    EXPECT_EQ(KeyName(*analysis.Key), "A minor");
    ASSERT_TRUE(analysis.Lufs);
    ASSERT_TRUE(analysis.PeakDbtp);
    // Between the samples a wave rises a little above its highest sample, never below it.
    EXPECT_GE(*analysis.PeakDbtp, samplePeakDb - 0.01);
    EXPECT_LT(*analysis.PeakDbtp, samplePeakDb + 0.3);
    EXPECT_NEAR(analysis.StartMs, 500, 1);
    EXPECT_NEAR(analysis.EndMs, 10500, 1);
  }
}

// Counts the frames it is fed and asks the reading to stop after the first block.
class StoppingPart : public StreamAnalyser {
 public:
  explicit StoppingPart(std::atomic<bool>& stop, std::size_t& frames)
      : stop_(stop), frames_(frames) {}
  void Start(double, int) override {}
  void Feed(const float*, const float*, std::size_t frames) override {
    frames_ += frames;
    stop_ = true;
  }
  void Finish(TrackAnalysis&) override {}

 private:
  std::atomic<bool>& stop_;
  std::size_t& frames_;
};

TEST_F(AnalysisBadInput, AnAnalysisToldToStopReadsNoFurther) {
  const std::string file = dir_.File("long.wav");
  const std::vector<std::int16_t> samples = test::SineFrames(440, 8000, 8000 * 60, 1, 0.5);
  WriteWaveFile(file, PcmFormat(8000, 1, 16), samples.data(), samples.size() * 2);

  std::atomic<bool> stop{false};
  std::size_t frames = 0;
  std::vector<std::unique_ptr<StreamAnalyser>> parts;
  parts.push_back(std::make_unique<StoppingPart>(stop, frames));
  AnalysisRun run(std::move(parts));
  EXPECT_EQ(FeedFile(file, run, &stop), kAnalysisStopped);
  EXPECT_EQ(frames, AnalysisRun::kBlockFrames);

  EXPECT_EQ(AnalyseFile(file, &stop).Failure, kAnalysisStopped);
  stop = false;
  EXPECT_EQ(AnalyseFile(file, &stop).Failure, "");
}

TEST(AnalysisRunFormat, RefusesWhatItCannotAnalyseWithAReason) {
  for (const WAVEFORMATEX format : {PcmFormat(1000, 2, 16), PcmFormat(44100, 64, 16),
                                    PcmFormat(44100, 2, 12), PcmFormat(2000000, 1, 16)}) {
    AnalysisRun run(MakeAnalysers());
    EXPECT_NE(run.Start(format), "")
        << format.nSamplesPerSec << " " << format.nChannels << " " << format.wBitsPerSample;
  }
}

// The bytes the heap holds for the program now, as its allocator counts them.
std::size_t HeapInUse() {
#ifdef TURNOVA_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

TEST(AnalysisRunLength, TwoHoursOfStreamKeepNothingThatGrowsWithTheFrames) {
  // Streamed without a file: a chord changing every 4 s for two hours, in blocks as a reader
  // gives them. The heap is looked at after each block. All that may grow after the first five
  // minutes is the tempo's onset function (86 values a second, whatever the rate, and the
  // vector's room to grow): less than a tenth of what keeping the frames as 16-bit samples
  // would take at this rate (22 kB a second).
  constexpr std::uint32_t kRate = 11025;
  constexpr double kAllowedBytesPerSecond = 2205;
  const std::vector<std::int16_t> chord =
      test::ChordFrames(test::kAMinorTriad, kRate, 1, 0.0, 4.0, 0.5);
  const std::vector<std::int16_t> other = test::ChordFrames({52, 56, 59}, kRate, 1, 0.0, 4.0, 0.5);
  AnalysisRun run(MakeAnalysers());
  ASSERT_EQ(run.Start(PcmFormat(kRate, 1, 16)), "");
  std::size_t fed = 0;
  std::size_t peakAtFiveMinutes = 0;
  std::size_t peak = 0;
  for (int block = 0; fed < std::size_t{2} * 3600 * kRate; ++block) {
    const std::vector<std::int16_t>& now = block % 2 == 0 ? chord : other;
    run.FeedPcm(reinterpret_cast<const std::uint8_t*>(now.data()), now.size() * 2);
    fed += now.size();
    peak = std::max(peak, HeapInUse());
    if (fed <= std::size_t{300} * kRate) peakAtFiveMinutes = peak;
  }
  const TrackAnalysis analysis = run.Finish();
  EXPECT_TRUE(analysis.Lufs);
  EXPECT_NEAR(analysis.EndMs, 2 * 3600 * 1000.0, 10);
  const double grownPerSecond =
      (static_cast<double>(peak) - static_cast<double>(peakAtFiveMinutes)) / (2 * 3600 - 300);
  std::printf("heap grew by %.0f bytes a second of stream\n", grownPerSecond);
  EXPECT_LT(grownPerSecond, kAllowedBytesPerSecond);
}

}  // namespace
}  // namespace turnova
