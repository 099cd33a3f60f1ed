// The audio file reader against libmpg123 used directly, measured side by side in one run.
#include <benchmark/benchmark.h>
#include <mpg123.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_media.h"
#include "engine/audioio.h"

namespace turnova::bench {

namespace {

using Clock = std::chrono::steady_clock;

// One 250 ms segment of 44100 Hz 16-bit stereo, the block a mixer channel reads.
constexpr std::size_t kBlockBytes = 44100;

struct HandleDeleter {
  void operator()(mpg123_handle* handle) const { mpg123_delete(handle); }
};
using Mpg123 = std::unique_ptr<mpg123_handle, HandleDeleter>;

Mpg123 OpenRaw(const std::string& file) {
  Mpg123 handle(mpg123_new(nullptr, nullptr));
  mpg123_param(handle.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  mpg123_open(handle.get(), file.c_str());
  return handle;
}

double Seconds(Clock::duration span) { return std::chrono::duration<double>(span).count(); }

// Decoding the whole file in segment-sized blocks, through the reader and through libmpg123
// alone. reader_vs_raw is the reader's speed as a fraction of libmpg123's (1.0: no overhead).
void BM_Mp3DecodeReaderVsRaw(benchmark::State& state) {
  const std::string& file = FiveMinuteMp3WithoutTag();
  if (file.empty()) return state.SkipWithError("lame is needed to make the test file");
  std::vector<unsigned char> block(kBlockBytes);
  double rawSeconds = 0;
  double readerSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Mpg123 raw = OpenRaw(file);
    TAudioFileReader reader(file);
    state.ResumeTiming();

    // Alternate which goes first, so neither always finds the caches warmed by the other.
    const bool rawFirst = state.iterations() % 2 == 0;
    for (int pass = 0; pass < 2; ++pass) {
      const Clock::time_point start = Clock::now();
      if ((pass == 0) == rawFirst) {
        std::size_t done = 0;
        int result = MPG123_OK;
        while (result == MPG123_OK || result == MPG123_NEW_FORMAT) {
          result = mpg123_read(raw.get(), block.data(), block.size(), &done);
          benchmark::DoNotOptimize(block.data());
        }
        rawSeconds += Seconds(Clock::now() - start);
      } else {
        while (reader.Read(block.data(), kBlockBytes) != 0) benchmark::DoNotOptimize(block.data());
        readerSeconds += Seconds(Clock::now() - start);
      }
    }
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["reader_vs_raw"] = rawSeconds / readerSeconds;
  state.counters["reader_x_realtime"] = kFiveMinutesSeconds * iterations / readerSeconds;
  state.counters["raw_x_realtime"] = kFiveMinutesSeconds * iterations / rawSeconds;
}
BENCHMARK(BM_Mp3DecodeReaderVsRaw)->Unit(benchmark::kMillisecond)->Iterations(5);

// Opening the 5-minute MP3 without a length tag: the reader counts every frame to know the
// exact length. open_share_of_decode is the opening's cost as a fraction of decoding the file;
// open_vs_raw_scan compares it with libmpg123 alone opening the file and scanning it.
void BM_Mp3OpenWithoutLengthTag(benchmark::State& state) {
  const std::string& file = FiveMinuteMp3WithoutTag();
  if (file.empty()) return state.SkipWithError("lame is needed to make the test file");
  std::vector<unsigned char> block(kBlockBytes);
  double openSeconds = 0;
  double rawOpenSeconds = 0;
  double decodeSeconds = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    TAudioFileReader reader(file);
    const Clock::time_point opened = Clock::now();
    {
      Mpg123 raw = OpenRaw(file);
      long rate = 0;
      int channels = 0;
      int encoding = 0;
      mpg123_getformat(raw.get(), &rate, &channels, &encoding);
      mpg123_scan(raw.get());
    }
    const Clock::time_point rawOpened = Clock::now();
    state.PauseTiming();
    while (reader.Read(block.data(), kBlockBytes) != 0) benchmark::DoNotOptimize(block.data());
    const Clock::time_point decoded = Clock::now();
    state.ResumeTiming();

    openSeconds += Seconds(opened - start);
    rawOpenSeconds += Seconds(rawOpened - opened);
    decodeSeconds += Seconds(decoded - rawOpened);
  }
  state.counters["open_share_of_decode"] = openSeconds / decodeSeconds;
  state.counters["open_vs_raw_scan"] = openSeconds / rawOpenSeconds;
  state.counters["open_x_realtime"] =
      kFiveMinutesSeconds * static_cast<double>(state.iterations()) / openSeconds;
}
BENCHMARK(BM_Mp3OpenWithoutLengthTag)->Unit(benchmark::kMillisecond)->Iterations(5);

// A file in a temporary directory that goes with it.
class TempFile {
 public:
  explicit TempFile(const std::vector<char>& bytes) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "turnova-bench.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    dir_ = pattern;
    path_ = dir_ + "/damaged";
    std::ofstream(path_, std::ios::binary).write(bytes.data(), std::ssize(bytes));
  }
  ~TempFile() {
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string dir_;
  std::string path_;
};

void PutBigEndian(std::vector<char>& bytes, std::uint32_t value, int size) {
  for (int shift = 8 * (size - 1); shift >= 0; shift -= 8) {
    bytes.push_back(static_cast<char>(value >> shift));
  }
}

void PutText(std::vector<char>& bytes, const std::string& text) {
  bytes.insert(bytes.end(), text.begin(), text.end());
}

// The 3-minute MP3 with a megabyte of zeros in the middle, as a download cut short and resumed
// leaves it: every frame is counted at the opening, across the damaged stretch byte by byte.
std::vector<char> Mp3WithDamagedStretch() {
  std::ifstream in(ThreeMinuteMp3(), std::ios::binary);
  std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
  bytes.insert(bytes.begin() + std::ssize(bytes) / 2, std::size_t{1} << 20, '\0');
  return bytes;
}

// A short AIFF whose comment chunk claims 65535 comments in 26 bytes: libsndfile reads on past
// the end of the file for each one it expects, then refuses the file.
std::vector<char> AiffWithRunawayComments() {
  std::vector<char> body;
  PutText(body, "AIFFCOMT");
  PutBigEndian(body, 26, 4);
  PutBigEndian(body, 0xFFFF, 2);
  PutBigEndian(body, 0, 4);   // time stamp
  PutBigEndian(body, 0, 2);   // marker
  PutBigEndian(body, 16, 2);  // length of the text
  PutText(body, "Processed by SoX");
  PutText(body, "COMM");
  PutBigEndian(body, 18, 4);
  PutBigEndian(body, 2, 2);           // channels
  PutBigEndian(body, 882, 4);         // frames
  PutBigEndian(body, 16, 2);          // bits
  PutBigEndian(body, 0x400EAC44, 4);  // 44100 Hz as an 80-bit float
  PutBigEndian(body, 0, 4);
  PutBigEndian(body, 0, 2);
  PutText(body, "SSND");
  PutBigEndian(body, 8 + 882 * 4, 4);
  PutBigEndian(body, 0, 4);
  PutBigEndian(body, 0, 4);
  body.resize(body.size() + 882 * 4, '\0');
  std::vector<char> bytes;
  PutText(bytes, "FORM");
  PutBigEndian(bytes, static_cast<std::uint32_t>(body.size()), 4);
  bytes.insert(bytes.end(), body.begin(), body.end());
  return bytes;
}

// Opening damaged files: the decoders read a few bytes at a time, again and again.
void BM_OpenDamagedFile(benchmark::State& state, std::vector<char> (*make)()) {
  if (ThreeMinuteMp3().empty()) return state.SkipWithError("lame is needed to make the test file");
  const TempFile file(make());
  for (auto _ : state) {
    try {
      TAudioFileReader reader(file.path());
      benchmark::DoNotOptimize(reader.MediaDuration());
    } catch (const std::runtime_error&) {
      // Refused with its message: the time to refuse it is what counts.
    }
  }
}
BENCHMARK_CAPTURE(BM_OpenDamagedFile, mp3_damaged_stretch, Mp3WithDamagedStretch)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_OpenDamagedFile, aiff_runaway_comments, AiffWithRunawayComments)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

}  // namespace turnova::bench

BENCHMARK_MAIN();
