// turnova-tool capture and playlist: the window's capture and playlist reading from the
// command line.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/analysis/chord_signal.h"
#include "tests/engine/reader_test_support.h"
#include "tests/tools/tool_process.h"

namespace turnova {
namespace {

using test::RunTool;

// Makes the missing parent folders first, since an ofstream opens no file in a folder that isn't
// there. Without `bytes` the file is empty, which is enough for the capture tests: they expect
// rows for files with nothing in them.
void Touch(const std::string& path, const std::string& bytes = {}) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

class ToolCapture : public testing::Test {
 protected:
  // Builds the tree that the drive and folder tests count on: one sound at the root, two in A, one
  // in A/B and one in A/B/C, with a film clip apart in v.
  void SetUp() override {
    for (const char* name :
         {"top.mp3", "A/song.MP3", "A/B/deep.mp3", "A/B/C/deeper.mp3", "A/one.wav", "v/clip.avi"})
      Touch(dir.File(name));
  }
  test::TempDir dir;
};

// The rows come from the shallower folders first and by name within A, so one.wav precedes
// song.MP3, and the numbering runs on across folders. The upper-case extension still counts as an
// MP3. Two files must stay out: deeper.mp3, which lies three folders down, and clip.avi, since
// --clips isn't given.
TEST_F(ToolCapture, PrintsOneRowPerEntryOfAWholeDriveCapture) {
  const test::ToolRun run = RunTool({"capture", "--drive", dir.path(), "--mp3", "--wav"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "000001\ttop.mp3\t" + dir.File("top.mp3") + "\n" + "000002\tone.wav\t" +
                         dir.File("A/one.wav") + "\n" + "000003\tsong.MP3\t" +
                         dir.File("A/song.MP3") + "\n" + "000004\tdeep.mp3\t" +
                         dir.File("A/B/deep.mp3") + "\n");
  EXPECT_EQ(run.err, "");
}

TEST_F(ToolCapture, CapturesOneDirectoryAndClips) {
  // A folder capture stays in the folder named: A/B/C/deeper.mp3 gives no row here.
  EXPECT_EQ(RunTool({"capture", "--dir", dir.File("A/B"), "--mp3"}).out,
            "000001\tdeep.mp3\t" + dir.File("A/B/deep.mp3") + "\n");
  EXPECT_EQ(RunTool({"capture", "--dir", dir.File("v"), "--clips", "--mp3"}).out,
            "000001\tclip.avi\t" + dir.File("v/clip.avi") + "\n");
}

// Names may hold any byte but "/" and NUL: escaped, every entry stays one row of three fields.
TEST_F(ToolCapture, EscapesTabsLineBreaksAndBackslashesInItsRows) {
  const test::TempDir odd;
  // The last name holds a real backslash followed by the letter n. Its backslash must come out
  // doubled, or its row would read like that of a name with a line break.
  for (const char* name : {"a\tb.mp3", "c\nd.mp3", "e\rf.mp3", "g\\h.mp3", "i\\n.mp3"})
    Touch(odd.File(std::string("x\ty/") + name));
  const test::ToolRun run = RunTool({"capture", "--dir", odd.File("x\ty"), "--mp3"});
  EXPECT_EQ(run.status, 0) << run.err;
  // The folder's own tab is escaped too, as the path is the third field of the row and a raw tab
  // would split it.
  const std::string folder = odd.path() + "/x\\ty/";
  EXPECT_EQ(run.out, "000001\ta\\tb.mp3\t" + folder + "a\\tb.mp3\n" + "000002\tc\\nd.mp3\t" +
                         folder + "c\\nd.mp3\n" + "000003\te\\rf.mp3\t" + folder + "e\\rf.mp3\n" +
                         "000004\tg\\\\h.mp3\t" + folder + "g\\\\h.mp3\n" + "000005\ti\\\\n.mp3\t" +
                         folder + "i\\\\n.mp3\n");
}

TEST_F(ToolCapture, ReportsSkippedFoldersOnStandardErrorAndSucceeds) {
  // A folder that can't be read is only a note on standard error: the exit status stays 0 and the
  // list is empty.
  const test::ToolRun run = RunTool({"capture", "--dir", dir.File("gone"), "--mp3"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "skipped " + dir.File("gone") + ": No such file or directory\n");
}

TEST_F(ToolCapture, WithoutAMediaTypeSaysWhichOptionsGiveOne) {
  const test::ToolRun run = RunTool({"capture", "--dir", dir.path()});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err,
            "turnova-tool: capture needs --wav, --mp3 or --clips\n"
            "usage: turnova-tool capture (--drive MOUNT | --dir DIR) [--wav] [--mp3] [--clips]\n");
  EXPECT_EQ(run.out, "");
}

TEST_F(ToolCapture, NeedsExactlyOnePlaceToCapture) {
  // No place, two places and a stray word beside a valid --dir: each is a wrong command line, so
  // it ends in 2 rather than 1.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"capture", "--mp3"},
                                               {"capture", "--drive", "/", "--dir", "/", "--mp3"},
                                               {"capture", "extra", "--dir", "/", "--mp3"}}) {
    const test::ToolRun run = RunTool(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("usage:"), std::string::npos) << run.err;
  }
}

TEST(ToolPlaylist, PrintsThePathsADeckListWouldHold) {
  const test::TempDir dir;
  // Mixes a CRLF ending, a bare LF and a last line with no ending. The carriage return must go,
  // the space inside a name must stay, and the last entry counts like the others. The test creates
  // none of the three songs.
  Touch(dir.File("set.IPK"), "/m/a.mp3\r\n/m/b c.mp3\n/m/last.wav");
  const test::ToolRun run = RunTool({"playlist", dir.File("set.IPK")});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "/m/a.mp3\n/m/b c.mp3\n/m/last.wav\n");
}

TEST(ToolPlaylist, FailsWithTheOpensMessage) {
  const test::TempDir dir;
  const test::ToolRun missing = RunTool({"playlist", dir.File("none.IPK")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "Arquivo não Localizado - Verifique !!\n");
  // A folder is there but can't be read as a file, so it gets another message than a missing list,
  // with the system's reason on a second line.
  const test::ToolRun folder = RunTool({"playlist", dir.path()});
  EXPECT_EQ(folder.status, 1);
  EXPECT_EQ(folder.err,
            "Não foi possível ler o Arquivo de Seleção - Verifique !!\nIs a directory\n");
}

// The tool opens a playlist as a deck list does: up to 100,000 entries, saying where it stopped,
// and never a file that is not text.
TEST(ToolPlaylist, StopsWhereADeckListIsFullAndRefusesASoundFile) {
  const test::TempDir dir;
  Touch(dir.File("blank.IPK"), std::string(100002, '\n'));
  const test::ToolRun full = RunTool({"playlist", dir.File("blank.IPK")});
  EXPECT_EQ(full.status, 0);
  EXPECT_EQ(full.out, std::string(100000, '\n'));
  EXPECT_EQ(full.err,
            "Seleção cheia - cada canal guarda até 100000 músicas\nA abertura parou na linha "
            "100001 de " +
                dir.File("blank.IPK") + ".\n");
  // The length is given because the literal holds NUL bytes: built from the pointer alone, the
  // string would end after its fourth byte.
  Touch(dir.File("song.mp3"), std::string("ID3\x04\0\0\0\0\x01\x17TIT2", 14));
  const test::ToolRun song = RunTool({"playlist", dir.File("song.mp3")});
  EXPECT_EQ(song.status, 1);
  EXPECT_EQ(song.err, "Não foi possível ler o Arquivo de Seleção - Verifique !!\n" +
                          dir.File("song.mp3") + " não é uma lista de seleção: não é texto\n");
}

// Steady minor chords: the analysis hears their keys (and no tempo). After the first song, the
// one a deck loads, each next key is one step round the wheel from the last where it can be.
TEST(ToolPlaylist, PrintsTheHarmonicOrderOfTheSongsAfterTheFirst) {
  const test::TempDir dir;
  // The notes are MIDI numbers, so 57, 60 and 64 are A, C and E. An entry without notes stands for
  // a song whose file isn't there.
  const struct {
    const char* name;
    std::vector<int> notes;
  } songs[] = {{"8A-a-minor.wav", {57, 60, 64}},
               {"2A-d-sharp-minor.wav", {51, 54, 58}},
               {"10A-b-minor.wav", {59, 62, 66}},
               {"9A-e-minor.wav", {52, 55, 59}},
               {"missing.wav", {}}};
  std::string list;
  for (const auto& song : songs) {
    if (!song.notes.empty())
      test::WriteChordWave(dir.File(song.name), song.notes, 22050, 1, 0.5, 6.0);
    // The missing song is listed as well, though no wave is written for it.
    list += dir.File(song.name) + "\r\n";
  }
  Touch(dir.File("set.IPK"), list);
  const test::ToolRun run = RunTool({"playlist", dir.File("set.IPK"), "--harmonic"});
  EXPECT_EQ(run.status, 0) << run.err;
  // From 8A the order steps to 9A and then 10A. 2A is no neighbour of any of these and follows
  // them, and the song that can't be analysed is kept at the end instead of being dropped.
  std::string expected;
  for (const char* name : {"8A-a-minor.wav", "9A-e-minor.wav", "10A-b-minor.wav",
                           "2A-d-sharp-minor.wav", "missing.wav"})
    expected += dir.File(name) + "\n";
  EXPECT_EQ(run.out, expected);
}

}  // namespace
}  // namespace turnova
