// Recording files by extension, through libsndfile, and the paths a recording refuses.
#include "recording/sound_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "tests/engine/reader_test_support.h"
#include "tests/recording/decoded_sound.h"

namespace turnova {
namespace {

TEST(SoundFile, WritesEachFormatByItsExtension) {
  struct Case {
    const char* name;
    int major;
    bool lossless;
  };
  // The mixed-case "set.FLAC" also checks that the extension is matched without regard to case.
  const Case cases[] = {{"set.wav", SF_FORMAT_WAV, true},
                        {"set.FLAC", SF_FORMAT_FLAC, true},
                        {"set.ogg", SF_FORMAT_OGG, false},
                        {"set.mp3", SF_FORMAT_MPEG, false}};
  test::TempDir dir;
  // Two seconds of stereo: 88200 frames, or 176400 interleaved samples. Write is given the number
  // of frames, not samples.
  const auto tone = test::SineFrames(440, 44100, 44100 * 2, 2, 0.5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    auto file = CreateSoundFile(dir.File(c.name), 44100, error);
    ASSERT_NE(file, nullptr) << error;
    ASSERT_TRUE(file->Write(tone.data(), 44100 * 2));
    // The file must be closed before it is decoded, because a container's header and an encoder's
    // last block may only be complete then.
    ASSERT_TRUE(file->Close()) << file->Error();
    const auto read = test::DecodeSoundFile(dir.File(c.name));
    // libsndfile packs the container and the sample encoding into one format value, so the mask
    // leaves just the container to compare.
    EXPECT_EQ(read.info.format & SF_FORMAT_TYPEMASK, c.major);
    EXPECT_EQ(read.info.channels, 2);
    EXPECT_EQ(read.info.samplerate, 44100);
    if (c.lossless) {
      EXPECT_EQ(read.samples, tone);
    } else {
      // An encoder adds a little at either end; the tone comes through at its pitch.
      EXPECT_NEAR(static_cast<double>(read.samples.size()) / 2, 88200, 4410);
      // Frame counts may differ by 4410, a tenth of a second, so the content is checked by its
      // frequency instead of sample by sample.
      EXPECT_NEAR(test::LeftFrequency(read.samples, 44100), 440, 1);
    }
  }
}

// A disk that fills up: a child process whose files may not grow past 200 kB writes a second of
// noise at a time, as a recording's writer does, until the file says it took no more.
TEST(SoundFile, AFileThatCannotGrowSaysSoInEveryFormat) {
  test::TempDir dir;
  const auto noise = test::NoiseBytes(44100 * 4, 5);
  for (const char* name : {"set.wav", "set.flac", "set.ogg", "set.mp3"}) {
    SCOPED_TRACE(name);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const rlimit limit{200000, 200000};
      setrlimit(RLIMIT_FSIZE, &limit);
      signal(SIGXFSZ, SIG_IGN);
      std::string error;
      auto file = CreateSoundFile(dir.File(name), 44100, error);
      int seconds = 0;
      // Ogg and MP3 take about 24 kB a second: the limit comes within half a minute.
      while (seconds < 30 &&
             file->Write(reinterpret_cast<const std::int16_t*>(noise.data()), 44100)) {
        ++seconds;
      }
      const std::string said = seconds < 30 ? file->Error() : "took everything";
      test::WriteBytes(dir.File("said.txt"), {said.begin(), said.end()});
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    const auto said = test::ReadBytes(dir.File("said.txt"));
    EXPECT_EQ(std::string(said.begin(), said.end()), "o arquivo chegou ao maior tamanho permitido");
    EXPECT_LE(std::filesystem::file_size(dir.File(name)), 200000u);
  }
}

// A FLAC recording that never finished: killed, or stopped by a full disk. Either opens with a
// length in its header, and holds that many frames, every one as it was written.
TEST(SoundFile, AFlacThatNeverFinishedOpensWithEveryWholeFrameAndItsLength) {
  test::TempDir dir;
  const auto noise = test::NoiseBytes(44100 * 4, 6);
  const auto* frames = reinterpret_cast<const std::int16_t*>(noise.data());
  for (const bool killed : {true, false}) {
    SCOPED_TRACE(killed ? "killed" : "full disk");
    const std::string path = dir.File(killed ? "killed.flac" : "full.flac");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const rlimit limit{killed ? RLIM_INFINITY : 300000, killed ? RLIM_INFINITY : 300000};
      setrlimit(RLIMIT_FSIZE, &limit);
      signal(SIGXFSZ, SIG_IGN);
      std::string error;
      auto file = CreateSoundFile(path, 44100, error);
      // As the recorder writes: a tenth of a second at a time, committing every half second.
      for (int tenth = 1; tenth <= 30 && file->Write(frames + tenth % 10 * 8820, 4410); ++tenth) {
        if (tenth % 5 == 0) file->Commit();
      }
      if (killed) kill(getpid(), SIGKILL);
      file->Close();
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const auto read = test::DecodeSoundFile(path);
    ASSERT_GT(read.info.frames, 44100);
    EXPECT_EQ(static_cast<std::size_t>(read.info.frames) * 2, read.samples.size());
    for (std::size_t frame = 0; frame < read.samples.size() / 2; frame += 4410) {
      const std::size_t from = (frame / 4410 + 1) % 10 * 8820;
      const std::size_t count = std::min<std::size_t>(8820, read.samples.size() - frame * 2);
      ASSERT_TRUE(std::equal(read.samples.begin() + static_cast<std::ptrdiff_t>(frame * 2),
                             read.samples.begin() + static_cast<std::ptrdiff_t>(frame * 2 + count),
                             frames + from))
          << "at frame " << frame;
    }
  }
}

TEST(SoundFile, RefusesWhatCannotBeRecordedBeforeCreatingAnything) {
  test::TempDir dir;
  test::WriteBytes(dir.File("plain"), {1, 2, 3});
  ASSERT_EQ(mkfifo(dir.File("fifo.wav").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.File("folder.wav"));
  struct Case {
    std::string path;
    const char* says;
  };
  const Case cases[] = {
      {dir.File("set.xyz"), "Formato de gravação desconhecido"},
      {dir.File("set"), "Formato de gravação desconhecido"},
      {dir.File("missing/set.wav"), "Não é possível gravar na pasta"},
      {dir.File("plain/set.wav"), "Não é possível gravar na pasta"},
      // A folder whose name the system refuses as too long is one more that cannot be written.
      {dir.File(std::string(300, 'p') + "/set.wav"), "Não é possível gravar na pasta"},
      // A FIFO would hold the writer until someone reads it: before anything plays, it is refused.
      {dir.File("fifo.wav"), "não é um arquivo comum"},
      {dir.File("folder.wav"), "não é um arquivo comum"},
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

TEST(SoundFile, AnOutputIsARegularFileStandardOutputOrACharacterDevice) {
  test::TempDir dir;
  test::WriteBytes(dir.File("old.wav"), {1, 2, 3});
  ASSERT_EQ(mkfifo(dir.File("fifo.wav").c_str(), 0600), 0);
  struct Case {
    std::string path;
    bool taken;
  };
  const Case cases[] = {
      {dir.File("new.wav"), true}, {dir.File("old.wav"), true},   {"-", true},
      {"/dev/null", true},         {dir.File("fifo.wav"), false}, {dir.path(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(OutputFileProblem(c.path) == std::nullopt, c.taken);
  }
}

TEST(SoundFile, ARecordingNeverReplacesAFileThatIsThere) {
  test::TempDir dir;
  EXPECT_EQ(FreeRecordingPath(dir.File("set.wav")), dir.File("set.wav"));
  test::WriteBytes(dir.File("set.wav"), {1});
  EXPECT_EQ(FreeRecordingPath(dir.File("set.wav")), dir.File("set-2.wav"));
  test::WriteBytes(dir.File("set-2.wav"), {1});
  ASSERT_EQ(mkfifo(dir.File("set-3.wav").c_str(), 0600), 0);
  EXPECT_EQ(FreeRecordingPath(dir.File("set.wav")), dir.File("set-4.wav"));
  // A device is written to, not replaced.
  EXPECT_EQ(FreeRecordingPath("/dev/null"), "/dev/null");
}

}  // namespace
}  // namespace turnova
