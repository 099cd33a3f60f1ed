#include "recording/sound_file.h"

#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <utility>
#include <vector>

namespace turnova {

namespace {

std::string Extension(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

// libsndfile's format for an extension, or 0.
int FormatFor(const std::string& extension) {
  if (extension == ".wav") return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  if (extension == ".flac") return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
  if (extension == ".ogg") return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
  if (extension == ".mp3") return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
  return 0;
}

class SndfileSink : public SoundFileSink {
 public:
  SndfileSink(SNDFILE* file, int format) : file_(file), format_(format) {}
  ~SndfileSink() override { Close(); }

  bool Write(const std::int16_t* stereo, std::uint64_t frames) override {
    const auto count = static_cast<sf_count_t>(frames);
    if (Written(stereo, count) == count) return true;
    error_ = sf_strerror(file_);
    return false;
  }

  void Commit() override {
    // Only a WAV file's sizes stand in its header; the other formats are readable as they come.
    if ((format_ & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV) {
      sf_command(file_, SFC_UPDATE_HEADER_NOW, nullptr, 0);
    }
  }

  bool Close() override {
    if (file_ == nullptr) return error_.empty();
    const int result = sf_close(std::exchange(file_, nullptr));
    if (result != 0 && error_.empty()) error_ = sf_error_number(result);
    return error_.empty();
  }

  std::string Error() const override { return error_; }

 private:
  sf_count_t Written(const std::int16_t* stereo, sf_count_t frames) {
    if ((format_ & SF_FORMAT_TYPEMASK) != SF_FORMAT_MPEG) {
      return sf_writef_short(file_, stereo, frames);
    }
    // libsndfile 1.2.0's MPEG encoder garbles 16-bit input (a 440 Hz tone comes out as noise)
    // but takes floats correctly, so MP3 gets floats.
    floats_.resize(static_cast<std::size_t>(frames) * 2);
    std::transform(stereo, stereo + floats_.size(), floats_.begin(),
                   [](std::int16_t sample) { return sample * (1.0f / 32768.0f); });
    return sf_writef_float(file_, floats_.data(), frames);
  }

  SNDFILE* file_;
  const int format_;
  std::string error_;
  std::vector<float> floats_;
};

}  // namespace

std::optional<std::string> RecordingPathProblem(const std::string& path) {
  if (FormatFor(Extension(path)) == 0) {
    return "Formato de gravação desconhecido: " + path + " (use .wav, .flac, .ogg ou .mp3).";
  }
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (folder.empty()) folder = ".";
  if (!std::filesystem::is_directory(folder) || access(folder.c_str(), W_OK) != 0) {
    return "Não é possível gravar na pasta " + folder.string() + ".";
  }
  return std::nullopt;
}

std::unique_ptr<SoundFileSink> CreateSoundFile(const std::string& path, std::uint32_t rate,
                                               std::string& error) {
  if (const auto problem = RecordingPathProblem(path)) {
    error = *problem;
    return nullptr;
  }
  SF_INFO info{};
  info.samplerate = static_cast<int>(rate);
  info.channels = 2;
  info.format = FormatFor(Extension(path));
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) {
    error = "Não é possível criar " + path + ": " + sf_strerror(nullptr);
    return nullptr;
  }
  if ((info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_VORBIS) {
    double quality = 0.6;
    sf_command(file, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
  }
  if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG) {
    int mode = SF_BITRATE_MODE_CONSTANT;
    sf_command(file, SFC_SET_BITRATE_MODE, &mode, sizeof mode);
    // libsndfile maps the compression level linearly from 320 kbit/s (0) down to 32 (1).
    double level = (320.0 - 192.0) / (320.0 - 32.0);
    sf_command(file, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level);
  }
  return std::make_unique<SndfileSink>(file, info.format);
}

}  // namespace turnova
