// Recording files by extension, through libsndfile, and the paths a recording refuses.
#include "recording/sound_file.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>

#include "tests/engine/reader_test_support.h"

namespace turnova {
namespace {

struct Read {
  SF_INFO info{};
  std::vector<std::int16_t> samples;
};

Read ReadAll(const std::string& path) {
  Read read;
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &read.info);
  EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
  if (file == nullptr) return read;
  read.samples.resize(static_cast<std::size_t>(read.info.frames * read.info.channels));
  read.samples.resize(static_cast<std::size_t>(
      sf_readf_short(file, read.samples.data(), read.info.frames) * read.info.channels));
  sf_close(file);
  return read;
}

// The frequency of the left side from its rising zero crossings.
double LeftFrequency(const std::vector<std::int16_t>& stereo, std::uint32_t rate) {
  int crossings = 0;
  std::size_t first = 0, last = 0;
  for (std::size_t i = 2; i < stereo.size(); i += 2) {
    if (stereo[i - 2] < 0 && stereo[i] >= 0) {
      if (crossings++ == 0) first = i / 2;
      last = i / 2;
    }
  }
  return crossings < 2 ? 0 : (crossings - 1) * static_cast<double>(rate) / (last - first);
}

TEST(SoundFile, WritesEachFormatByItsExtension) {
  struct Case {
    const char* name;
    int major;
    bool lossless;
  };
  const Case cases[] = {{"set.wav", SF_FORMAT_WAV, true},
                        {"set.FLAC", SF_FORMAT_FLAC, true},
                        {"set.ogg", SF_FORMAT_OGG, false},
                        {"set.mp3", SF_FORMAT_MPEG, false}};
  test::TempDir dir;
  const auto tone = test::SineFrames(440, 44100, 44100 * 2, 2, 0.5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    auto file = CreateSoundFile(dir.File(c.name), 44100, error);
    ASSERT_NE(file, nullptr) << error;
    ASSERT_TRUE(file->Write(tone.data(), 44100 * 2));
    ASSERT_TRUE(file->Close()) << file->Error();
    const Read read = ReadAll(dir.File(c.name));
    EXPECT_EQ(read.info.format & SF_FORMAT_TYPEMASK, c.major);
    EXPECT_EQ(read.info.channels, 2);
    EXPECT_EQ(read.info.samplerate, 44100);
    if (c.lossless) {
      EXPECT_EQ(read.samples, tone);
    } else {
      // An encoder adds a little at either end; the tone comes through at its pitch.
      EXPECT_NEAR(static_cast<double>(read.samples.size()) / 2, 88200, 4410);
      EXPECT_NEAR(LeftFrequency(read.samples, 44100), 440, 1);
    }
  }
}

TEST(SoundFile, RefusesWhatCannotBeRecordedBeforeCreatingAnything) {
  test::TempDir dir;
  test::WriteBytes(dir.File("plain"), {1, 2, 3});
  struct Case {
    std::string path;
    const char* says;
  };
  const Case cases[] = {
      {dir.File("set.xyz"), "Formato de gravação desconhecido"},
      {dir.File("set"), "Formato de gravação desconhecido"},
      {dir.File("missing/set.wav"), "Não é possível gravar na pasta"},
      {dir.File("plain/set.wav"), "Não é possível gravar na pasta"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto problem = RecordingPathProblem(c.path);
    ASSERT_TRUE(problem.has_value());
    EXPECT_NE(problem->find(c.says), std::string::npos) << *problem;
    std::string error;
    EXPECT_EQ(CreateSoundFile(c.path, 44100, error), nullptr);
    EXPECT_EQ(error, *problem);
  }
  EXPECT_EQ(RecordingPathProblem(dir.File("set.wav")), std::nullopt);
}

}  // namespace
}  // namespace turnova
