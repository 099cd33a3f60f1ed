/*
 * Renders sound files with turnova-tool and compares the recording it writes with what should be
 * heard. Most tests follow one path: write an input, run the tool, check its status, then read the
 * recording back through the shared fixture. Plain playback, loops and FLACs are compared sample
 * for sample. The EQ and filter tests measure a tone's peak instead, as filtering changes the
 * samples. Other tests feed the tool values, headers and outputs it must refuse, and check the
 * exit status and the message.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/tools/heard_noise_fixture.h"
#include "tests/tools/tool_process.h"

namespace turnova {
namespace {

using test::RunTool;

// Plays noise, so that a frame lost, repeated or shifted on the way makes the comparison with
// samples_ fail.
class ToolRender : public test::HeardNoiseTest {
 protected:
  ToolRender() : HeardNoiseTest(48510, 11) {}  // 1.1 s
};

TEST_F(ToolRender, PlaysToTheEndAndWritesWhatWasHeard) {
  const test::ToolRun run = RunTool({"render", wav_, "--out", out_});
  ASSERT_EQ(run.status, 0) << run.err;
  // The mixer stops a channel up to 20 ms before its end is heard.
  EXPECT_THAT(run.out,
              testing::MatchesRegex("stopped_ms=(108[0-9]|109[0-9]|1100)\nduration_ms=1100\n"));
  const std::vector<std::uint8_t> heard = Heard();
  // The number after the first "=" is stopped_ms; stoul ends at the line break that follows it.
  const std::size_t stoppedMs = std::stoul(run.out.substr(run.out.find('=') + 1));
  // The recording ends exactly where the mixer stopped. A stop at 1090 ms makes 1090 * 441 / 10 =
  // 48069 frames; dividing first would turn 44.1 into 44 and come out short.
  ASSERT_EQ(heard.size(), stoppedMs * 441 / 10 * kFrameBytes);
  EXPECT_TRUE(std::equal(heard.begin(), heard.end(), samples_.begin()));
}

TEST_F(ToolRender, LoopPlaysOnSeamlesslyForTheGivenTime) {
  const test::ToolRun run = RunTool({"render", wav_, "--out", out_, "--loop-ms", "2500"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "stopped_ms=2500\nduration_ms=1100\n");
  const std::vector<std::uint8_t> heard = Heard();
  // 2500 ms at 44100 Hz is 110250 frames: two whole passes of 48510 and the first 13230 frames of
  // a third.
  ASSERT_EQ(heard.size(), 110250 * kFrameBytes);
  // The index wraps at the end of the noise, so a gap or a doubled frame at the seam fails at its
  // first byte. ASSERT ends the test there instead of reporting every later byte.
  for (std::size_t i = 0; i < heard.size(); ++i) {
    ASSERT_EQ(heard[i], samples_[i % samples_.size()]) << "byte " << i;
  }
}

TEST_F(ToolRender, DoubleFrequencyEndsInHalfTheTime) {
  const test::ToolRun run = RunTool({"render", wav_, "--out", out_, "--frequency", "88200"});
  ASSERT_EQ(run.status, 0) << run.err;
  // 1100 ms at twice the file's rate is 550 ms, less up to the 20 ms the stop may come early. The
  // duration stays that of the file at its own rate.
  EXPECT_THAT(run.out, testing::MatchesRegex("stopped_ms=(5[3-4][0-9]|550)\nduration_ms=1100\n"));
}

TEST_F(ToolRender, EngineRefusalIsReportedWithExitOne) {
  // DirectSound's pan runs from -10000 to 10000, so this is one past the end. The engine refuses
  // it, not the command line, hence 1 and no usage.
  const test::ToolRun run = RunTool({"render", wav_, "--out", out_, "--pan", "10001"});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, testing::StartsWith("DirectSound call failed: 80070057\n"));
  EXPECT_EQ(run.out, "");
}

TEST_F(ToolRender, AnOutputThatIsNotARegularFileIsRefusedBeforeAnythingPlays) {
  // A FIFO nobody reads would hold the tool at the end for ever.
  const std::string fifo = out_ + ".fifo.wav";
  // The name still ends in .wav, so it is the kind of file that is refused and not its extension.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const test::ToolRun run = RunTool({"render", wav_, "--out", fifo});
  std::remove(fifo.c_str());
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, testing::HasSubstr("não é um arquivo comum"));
  EXPECT_EQ(run.out, "");
}

// A tool killed by a signal would give the status -1 of ToolRun, which matches no row here.
TEST_F(ToolRender, HeadersNoBufferCanPlayEndWithAMessageNeverASignal) {
  struct Header {
    std::uint32_t rate;
    std::uint16_t channels;
    std::uint16_t bits;
    std::size_t bytes;
    int status;
    const char* error;
  };
  const char* const invalid = "DirectSound call failed: 80070057\n";
  // The first row is chosen for its size: 32 channels of 4 bytes at 11184812 Hz are 1431655936
  // bytes a second, and three seconds of that are 4294967808, 512 more than 32 bits can count. The
  // prefix tells who refuses: DirectShow is the reading of the file, DirectSound the buffer it
  // would play from.
  for (const Header& header : {
           Header{11184812, 32, 32, 1400 * 1024, 1, invalid},
           Header{0, 2, 16, 40000, 1, "DirectShow call failed: "},
           Header{1, 2, 16, 40000, 1, invalid},
           Header{4000000, 2, 16, 40000, 1, invalid},
           Header{44100, 2, 64, 16 * 4410, 1, "DirectShow call failed: "},
           // A real file with that many channels: folded to stereo and played.
           Header{44100, 255, 16, 255 * 2 * 4410, 0, ""},
       }) {
    SCOPED_TRACE(testing::Message()
                 << header.rate << " Hz " << header.channels << " x " << header.bits << " bits");
    const std::vector<std::uint8_t> data = test::NoiseBytes(header.bytes, 3);
    // Replaces the fixture's noise in each pass; the header is what is tested, and the data only
    // has to be there.
    WriteWaveFile(wav_, PcmFormat(header.rate, header.channels, header.bits), data.data(),
                  data.size());
    const test::ToolRun run = RunTool({"render", wav_, "--out", out_});
    EXPECT_EQ(run.status, header.status) << run.err;
    // Every text starts with the empty string, so for the 255-channel file the status alone
    // decides.
    EXPECT_THAT(run.err, testing::StartsWith(header.error));
  }
}

// A FLAC is heard as the samples it codes, never as its coded bytes: rendered, a quiet tone
// written here comes out sample for sample, and so does a mix the console recorded itself.
class ToolRenderFlac : public test::HeardNoiseTest {
 protected:
  // Asks the fixture for no noise, as these tests write their own input.
  ToolRenderFlac() : HeardNoiseTest(0, 0) {}

  // Writes interleaved 44100 Hz stereo samples as a FLAC of `subformat`'s width.
  static void WriteFlac(const std::string& path, const std::vector<std::int16_t>& samples,
                        int subformat) {
    // libsndfile takes the 16-bit samples for either width: in a 24-bit file they fill the upper
    // bits, and reading them back as 16-bit gives the same values.
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_FLAC | subformat;
    SNDFILE* out = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(out, nullptr) << sf_strerror(nullptr);
    // libsndfile counts frames here, and a stereo frame is two of the vector's samples.
    const auto frames = static_cast<sf_count_t>(samples.size() / 2);
    EXPECT_EQ(sf_writef_short(out, samples.data(), frames), frames);
    sf_close(out);
  }
  // The reference decoding, made with libsndfile and not with the tool. It counts two samples to a
  // frame, so the file must be stereo. A file that can't be opened gives an empty vector, which
  // the caller has to check.
  static std::vector<std::int16_t> ReadFlac(const std::string& path) {
    SF_INFO info{};
    SNDFILE* in = sf_open(path.c_str(), SFM_READ, &info);
    if (in == nullptr) return {};
    std::vector<std::int16_t> samples(static_cast<std::size_t>(info.frames) * 2);
    // The vector is sized by the frame count the file states, then cut to the frames really read.
    samples.resize(static_cast<std::size_t>(sf_readf_short(in, samples.data(), info.frames)) * 2);
    sf_close(in);
    return samples;
  }
  // Renders `flac` and expects to hear its samples from the start to where the mixer stopped.
  void ExpectHeardAsDecoded(const std::string& flac) {
    const std::vector<std::int16_t> samples = ReadFlac(flac);
    ASSERT_FALSE(samples.empty());
    const test::ToolRun run = RunTool({"render", flac, "--out", out_});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::uint8_t> heard = Heard();
    // Sizes are in bytes, two to a sample. For one second, 176400 bytes, more than 158760 must be
    // heard, which leaves ample room for the mixer's early stop.
    ASSERT_GT(heard.size(), samples.size() * 2 * 9 / 10) << run.out;
    // Nothing may follow the end of the song; this also keeps the index into `samples` below
    // within range.
    ASSERT_LE(heard.size(), samples.size() * 2);
    for (std::size_t i = 0; i < heard.size() / 2; ++i) {
      std::int16_t sample;
      std::memcpy(&sample, &heard[2 * i], 2);
      ASSERT_EQ(sample, samples[i]) << "sample " << i << " of " << heard.size() / 2;
    }
  }
};

TEST_F(ToolRenderFlac, AToneIsHeardAsItsSamples) {
  // Whatever the width of a FLAC's samples, they come decoded to 16 bits.
  for (const int subformat : {SF_FORMAT_PCM_16, SF_FORMAT_PCM_24}) {
    SCOPED_TRACE(subformat);
    const std::string flac = dir_.File("tone.flac");
    WriteFlac(flac, test::SineFrames(441, 44100, 44100, 2, 0.1), subformat);
    const test::ToolRun info = RunTool({"info", flac});
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(info.out,
              "channels=2\nrate=44100\nbits=16\nblock_align=4\nframes=44100\nduration_ms=1000\n");
    ExpectHeardAsDecoded(flac);
  }
}

TEST_F(ToolRenderFlac, AMixTheConsoleRecordedIsHeardAsItsSamples) {
  // Two seconds of stereo. The vector from SineFrames is a temporary, but it lives until the call
  // has returned, so its data() is valid throughout.
  WriteWaveFile(wav_, PcmFormat(44100, 2, 16), test::SineFrames(441, 44100, 88200, 2, 0.1).data(),
                88200 * kFrameBytes);
  const std::string a = dir_.File("a.IPK");
  const std::string b = dir_.File("b.IPK");
  std::ofstream(a, std::ios::binary) << wav_ << "\r\n";
  // The second list is left empty, so the tone in the first is the only song to mix.
  std::ofstream(b, std::ios::binary) << "";
  const std::string mix = dir_.File("mix.flac");
  const test::ToolRun automix = RunTool({"automix", a, b, "--out", mix});
  ASSERT_EQ(automix.status, 0) << automix.err;
  // The comparison is with the recorded mix as decoded, not with the tone that went into it.
  ExpectHeardAsDecoded(mix);
}

// --eq and --filter: the file heard through a deck's EQ and filter.
class ToolRenderEq : public test::HeardNoiseTest {
 protected:
  ToolRenderEq() : HeardNoiseTest(0, 0) {}

  // The peak of what a render of a one-second tone at `hz` with `options` writes, past the
  // first tenth of a second.
  int HeardPeak(double hz, const std::vector<std::string>& options) {
    WriteWaveFile(wav_, PcmFormat(44100, 2, 16), test::SineFrames(hz, 44100, 44100, 2, 0.5).data(),
                  44100 * kFrameBytes);
    std::vector<std::string> args = {"render", wav_, "--out", out_};
    args.insert(args.end(), options.begin(), options.end());
    const test::ToolRun run = RunTool(args);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<std::uint8_t> heard = Heard();
    int peak = 0;
    // Starts 4410 frames in, so the first moments of a filter at work don't count as its peak, and
    // steps by two bytes to take in both channels.
    for (std::size_t i = 4410 * kFrameBytes; i + 1 < heard.size(); i += 2) {
      std::int16_t sample;
      std::memcpy(&sample, &heard[i], 2);
      // Widened to int before abs, as the positive of -32768 doesn't fit in 16 bits.
      peak = std::max(peak, std::abs(int{sample}));
    }
    return peak;
  }
};

TEST_F(ToolRenderEq, TheFileIsHeardThroughTheDecksEqAndFilter) {
  struct Case {
    double hz;
    std::vector<std::string> options;
    int lowest;
    int highest;
  };
  // The peak of a tone at amplitude 0.5: half of 32768.
  constexpr int kFull = 16384;
  // The tones at 63, 800 and 10000 Hz lie in the low, middle and high band. A killed band may
  // leave 163 of 16384, about 40 dB down, and a kill of the lows must leave 1000 Hz within 2%. A
  // gain of 6 dB is a factor of 1.995, so about 32690 is expected, just under the 16-bit limit;
  // -6.02 dB halves the peak to 8192. The filter silences 1000 Hz at both ends of its range but
  // hardly touches it at 0.2.
  for (const Case& c : {
           Case{63, {}, kFull - 2, kFull + 2},
           Case{63, {"--eq", "0,0,0", "--filter", "0"}, kFull - 2, kFull + 2},
           Case{63, {"--eq", "kill,0,0"}, 0, kFull / 100},
           Case{63, {"--eq", "-inf,0,0"}, 0, kFull / 100},
           Case{1000, {"--eq", "kill,0,0"}, kFull * 98 / 100, kFull * 102 / 100},
           Case{800, {"--eq", "0,kill,0"}, 0, kFull / 100},
           Case{10000, {"--eq", "0,0,kill"}, 0, kFull / 100},
           Case{800, {"--eq", "0,6,0"}, kFull * 19 / 10, kFull * 21 / 10},
           Case{800, {"--eq", "0,-6.02,0"}, kFull * 48 / 100, kFull * 52 / 100},
           Case{1000, {"--filter", "-1"}, 0, kFull / 100},
           Case{1000, {"--filter", "1"}, 0, kFull / 100},
           Case{1000, {"--filter", "0.2"}, kFull * 97 / 100, kFull * 102 / 100},
       }) {
    SCOPED_TRACE(testing::Message() << c.hz << " Hz " << testing::PrintToString(c.options));
    const int peak = HeardPeak(c.hz, c.options);
    EXPECT_GE(peak, c.lowest);
    EXPECT_LE(peak, c.highest);
  }
}

TEST_F(ToolRenderEq, ValuesOutsideTheKnobsAreRefusedWithTheUsage) {
  // --eq takes exactly three values, and 7 is past the 6 dB accepted above. "nan" needs rows of
  // its own: it parses as a number, yet compares false with both ends of a range, so a plain test
  // for too low or too high would let it through.
  for (const std::vector<std::string>& options : std::vector<std::vector<std::string>>{
           {"--eq", "7,0,0"},
           {"--eq", "0,0"},
           {"--eq", "0,0,0,0"},
           {"--eq", "loud,0,0"},
           {"--eq", "nan,0,0"},
           {"--eq", "0,,0"},
           {"--filter", "1.5"},
           {"--filter", "-2"},
           {"--filter", "nan"},
           {"--filter", "left"},
       }) {
    SCOPED_TRACE(testing::PrintToString(options));
    std::vector<std::string> args = {"render", wav_, "--out", out_};
    args.insert(args.end(), options.begin(), options.end());
    const test::ToolRun run = RunTool(args);
    // These ranges belong to the command line, so the status is 2 with the usage, unlike the pan
    // that the engine itself refuses with 1.
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, testing::HasSubstr("usage: turnova-tool render"));
  }
}

}  // namespace
}  // namespace turnova
