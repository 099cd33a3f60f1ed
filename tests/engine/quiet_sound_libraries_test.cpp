/*
 * Checks a stdio stream that passes on what is printed to it but leaves out the lines PortAudio
 * prints when one of its internal checks fails. Each test prints on such a stream over the write
 * end of a pipe, closes it, and compares what comes out of the read end with the text expected to
 * pass. The table covers whole lines, mixed writes and text without a line end; a separate test
 * prints through format arguments.
 */
#include "engine/quiet_sound_libraries.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace turnova {
namespace {

// What reaches the file descriptor once `write` has printed on the stream.
template <typename Write>
std::string Passed(Write write) {
  // The text is written in full before anything is read, so it must fit in the pipe's buffer or
  // the write would block.
  int ends[2];
  EXPECT_EQ(pipe(ends), 0);
  FILE* stream = OpenWithoutPortAudioChecks(ends[1]);
  EXPECT_NE(stream, nullptr);
  write(stream);
  // Closing the stream flushes what it still holds, including a last line without an end. The
  // pipe's write end must be closed as well before reading, since read() returns 0 only when no
  // write end is open; otherwise the loop below would wait forever.
  std::fclose(stream);
  close(ends[1]);
  std::string passed;
  char chunk[256];
  for (ssize_t got; (got = read(ends[0], chunk, sizeof chunk)) > 0;) passed.append(chunk, got);
  close(ends[0]);
  return passed;
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores.
struct Printed {
  const char* name;
  const char* text;
  const char* passed;
};

class StderrWithoutPortAudioChecks : public testing::TestWithParam<Printed> {};

TEST_P(StderrWithoutPortAudioChecks, PassesAllButPortAudiosFailedChecks) {
  EXPECT_EQ(Passed([](FILE* stream) { std::fputs(GetParam().text, stream); }), GetParam().passed);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, StderrWithoutPortAudioChecks,
    testing::Values(
        Printed{"AlsaHostCheck",
                "Expression 'ret' failed in 'src/hostapi/alsa/pa_linux_alsa.c', line: 1736\n", ""},
        Printed{"UnixThreadCheck",
                "Expression 'PaUnixThread_New( &stream->thread, &CallbackThreadFunc, stream, 1., "
                "stream->rtSched )' failed in 'src/os/unix/pa_unix_util.c', line: 4\n",
                ""},
        Printed{"OwnMessage", "sorvelo-turnova: no output device is named 'Fone'\n",
                "sorvelo-turnova: no output device is named 'Fone'\n"},
        // Lines of the program's own among them, in one write.
        Printed{"OwnLinesAroundACheck",
                "first\nExpression 'err' failed in 'src/hostapi/alsa/pa_linux_alsa.c', line: 9\n"
                "last\n",
                "first\nlast\n"},
        // Only PortAudio's own sources are left out, and only whole lines.
        Printed{"CheckOfAnotherSource", "Expression 'x' failed in 'main.cpp', line: 3\n",
                "Expression 'x' failed in 'main.cpp', line: 3\n"},
        Printed{"CheckWithoutLineEnd",
                "Expression 'ret' failed in 'src/hostapi/alsa/pa_linux_alsa.c'",
                "Expression 'ret' failed in 'src/hostapi/alsa/pa_linux_alsa.c'"},
        Printed{"TextWithoutLineEnd", "no line end", "no line end"}),
    [](const testing::TestParamInfo<Printed>& info) { return std::string(info.param.name); });

TEST(StderrWithoutPortAudioChecks, LeavesOutAFormattedCheckAsPortAudioPrintsIt) {
  const std::string passed = Passed([](FILE* stream) {
    // The line exists only once the arguments are filled in, so the filter has to judge the
    // finished text and not the format string.
    std::fprintf(stream, "Expression '%s' failed in '%s', line: %d\n", "ret",
                 "src/hostapi/alsa/pa_linux_alsa.c", 1736);
    std::fprintf(stream, "%s: %d\n", "kept", 1);
  });
  EXPECT_EQ(passed, "kept: 1\n");
}

}  // namespace
}  // namespace turnova
