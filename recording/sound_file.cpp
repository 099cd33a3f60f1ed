#include "recording/sound_file.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <utility>

#include "recording/flac_length.h"
#include "recording/sndfile_encoding.h"

namespace turnova {

namespace {

// Why the system refused a write, as the console says it.
std::string WriteFailure(int error) {
  switch (error) {
    case ENOSPC:
      return "o disco está cheio";
    case EFBIG:
      return "o arquivo chegou ao maior tamanho permitido";
    case EDQUOT:
      return "a cota de disco do usuário acabou";
    case EIO:
      return "o disco falhou ao gravar";
    default:
      return "o arquivo não pôde ser gravado";
  }
}

class SndfileSink : public SoundFileSink {
 public:
  SndfileSink(SNDFILE* file, int format, std::string path)
      : file_(file), format_(format), path_(std::move(path)), writer_(format) {}
  ~SndfileSink() override { Close(); }

  bool Write(const std::int16_t* stereo, std::uint64_t frames) override {
    const auto count = static_cast<sf_count_t>(frames);
    errno = 0;
    const bool whole = writer_.Write(file_, stereo, count) == count;
    // libsndfile's MPEG writer counts every frame as written even when the disk took none of
    // them; its error state tells.
    if (whole && sf_error(file_) == SF_ERR_NO_ERROR) {
      framesTaken_ += frames;
      if (Flac()) KeepWholeFlacFrames();
      return true;
    }
    error_ = WriteFailure(errno);
    return false;
  }

  void Commit() override {
    // A WAV file's sizes stand in its header, and so does a FLAC file's length; Ogg and MP3
    // are readable as they come.
    if ((format_ & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV) {
      sf_command(file_, SFC_UPDATE_HEADER_NOW, nullptr, 0);
    }
    if (Flac()) WriteFlacLength(path_, wholeFrames_);
  }

  bool Close() override {
    if (file_ == nullptr) return error_.empty();
    const int result = sf_close(std::exchange(file_, nullptr));
    if (result != 0 && error_.empty()) error_ = "o fim do arquivo não pôde ser gravado";
    // A FLAC file whose last frame was cut (a full disk) ends at its last whole frame.
    if (!error_.empty() && Flac() && truncate(path_.c_str(), wholeBytes_) == 0) {
      WriteFlacLength(path_, wholeFrames_);
    }
    return error_.empty();
  }

  std::string Error() const override { return error_; }

 private:
  bool Flac() const { return (format_ & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC; }

  // A write the disk took whole ends with a whole frame: the encoder writes every block of
  // frames it has filled, and keeps the rest for the next.
  void KeepWholeFlacFrames() {
    if (blockSize_ == 0) blockSize_ = FlacBlockSize(path_);
    if (blockSize_ == 0) return;
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(path_, error);
    if (error) return;
    wholeBytes_ = static_cast<off_t>(bytes);
    wholeFrames_ = framesTaken_ - framesTaken_ % blockSize_;
  }

  SNDFILE* file_;
  const int format_;
  const std::string path_;
  std::string error_;
  StereoFrameWriter writer_;
  std::uint64_t framesTaken_ = 0;
  std::uint32_t blockSize_ = 0;
  // Where the file's whole frames end, and the frames they hold.
  off_t wholeBytes_ = 0;
  std::uint64_t wholeFrames_ = 0;
};

}  // namespace

std::optional<std::string> OutputFileProblem(const std::string& path) {
  if (path == "-") return std::nullopt;
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (status.type() == std::filesystem::file_type::not_found ||
      status.type() == std::filesystem::file_type::regular ||
      status.type() == std::filesystem::file_type::character) {
    return std::nullopt;
  }
  return "Não é possível gravar em " + path + ": não é um arquivo comum.";
}

std::optional<std::string> RecordingPathProblem(const std::string& path) {
  if (auto problem = OutputFileProblem(path)) return problem;
  if (SndfileFormatFor(LowerExtension(path)) == 0) {
    return "Formato de gravação desconhecido: " + path + " (use .wav, .flac, .ogg ou .mp3).";
  }
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (folder.empty()) folder = ".";
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error) || access(folder.c_str(), W_OK) != 0) {
    return "Não é possível gravar na pasta " + folder.string() + ".";
  }
  return std::nullopt;
}

std::string FreeRecordingPath(const std::string& path) {
  const std::filesystem::path taken(path);
  if (!std::filesystem::is_regular_file(taken)) return path;
  for (int number = 2;; ++number) {
    std::filesystem::path next = taken;
    next.replace_filename(taken.stem().string() + "-" + std::to_string(number) +
                          taken.extension().string());
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(next, error))) {
      return next.string();
    }
  }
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
  info.format = SndfileFormatFor(LowerExtension(path));
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) {
    error = "Não é possível criar " + path + ": " + sf_strerror(nullptr);
    return nullptr;
  }
  SetEncodingQuality(file, info.format, DefaultEncodingQuality(info.format));
  return std::make_unique<SndfileSink>(file, info.format, path);
}

}  // namespace turnova
