/*
 * Synthesizes a stereo WAV, has lame turn it into an MP3 and hands out the path. Each accessor
 * builds its own file on the first call and keeps it until static destruction. If the directory or
 * the encoding fails, the path stays empty, which callers must check.
 */
#include "bench/bench_media.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "engine/wave_file.h"

namespace turnova::bench {

namespace {

// An MP3 of `seconds` in a temporary directory that goes with it, encoded by lame with `flags`.
class TempMedia {
 public:
  TempMedia(double seconds, const std::string& flags) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "turnova-bench.XXXXXX").string();
    // mkdtemp replaces the X's in place, so `dir_` is set only once the directory exists.
    if (mkdtemp(pattern.data()) == nullptr) return;
    dir_ = pattern;
    const std::string wav = dir_ + "/tones.wav";
    // Two tones that glide, so the encoder has real work and no frame is silent.
    const std::uint32_t frames = static_cast<std::uint32_t>(44100 * seconds);
    std::vector<std::int16_t> samples(std::size_t{frames} * 2);
    double left = 0;
    double right = 0;
    for (std::uint32_t i = 0; i < frames; ++i) {
      const double t = i / 44100.0;
      // Summing phase steps keeps the wave continuous while its pitch glides, here between 110 and
      // 330 Hz.
      left += 2 * M_PI * (220 + 110 * std::sin(t / 7)) / 44100;
      right += 2 * M_PI * (330 + 165 * std::sin(t / 11)) / 44100;
      samples[2 * i] = static_cast<std::int16_t>(12000 * std::sin(left));
      samples[2 * i + 1] = static_cast<std::int16_t>(12000 * std::sin(right));
    }
    // The size is in bytes: 300 s gives 26,460,000 samples, 52,920,000 bytes.
    WriteWaveFile(wav, PcmFormat(44100, 2, 16), samples.data(), samples.size() * 2);
    const std::string mp3 = dir_ + "/tones.mp3";
    const std::string command = "lame --quiet " + flags + " -b 192 '" + wav + "' '" + mp3 + "'";
    if (std::system(command.c_str()) == 0) mp3_ = mp3;
    std::filesystem::remove(wav);
  }
  ~TempMedia() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }
  TempMedia(const TempMedia&) = delete;
  TempMedia& operator=(const TempMedia&) = delete;

  const std::string& mp3() const { return mp3_; }

 private:
  std::string dir_;
  std::string mp3_;
};

}  // namespace

const std::string& FiveMinuteMp3WithoutTag() {
  static const TempMedia media(kFiveMinutesSeconds, "-t");
  return media.mp3();
}

const std::string& ThreeMinuteMp3() {
  static const TempMedia media(kThreeMinutesSeconds, "");
  return media.mp3();
}

}  // namespace turnova::bench
