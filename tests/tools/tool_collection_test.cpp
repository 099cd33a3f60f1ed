// turnova-tool collection from outside: what scan and list print, and a scan killed midway
// that loses nothing it committed and goes on from there the next time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/wave_file.h"
#include "tests/engine/reader_test_support.h"
#include "tests/tools/tool_process.h"

// Runs the real tool as a child process on audio files made in a temporary directory, and judges
// it by its output, its exit status and the SQLite database it leaves. Each test has its own
// directory and database, so its first scan starts from nothing and later scans build on what
// earlier ones stored. Two tests go through RunTool, which waits for the tool to end; the kill
// test needs the process id while the scan is running, so it spawns the tool itself and watches
// the database over a separate connection.
extern char** environ;

namespace turnova {
namespace {

// Writes a mono 16-bit file at 44100 Hz, so the default 441 frames last 10 ms. Calling it again on
// the same path replaces the file, which is how a changed track is made.
void MakeWav(const std::string& path, std::uint32_t frames = 441) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  const std::vector<std::int16_t> samples(frames, 500);
  WriteWaveFile(path, PcmFormat(44100, 1, 16), samples.data(), samples.size() * 2);
}

// A final newline adds no empty last line, so the size is the number of rows, header included.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The tracks the collection at `path` has committed, read as another program would.
int CommittedTracks(const std::string& path) {
  sqlite3* db = nullptr;
  // Stays -1 while the database or its table cannot be read yet, which a caller can tell from a
  // table with 0 rows.
  int count = -1;
  // Read-only also means that polling before the tool has made its database does not create an
  // empty one in its place.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM tracks", -1, &statement, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
      count = sqlite3_column_int(statement, 0);
    // The statement has to go before the connection, or sqlite3_close refuses with a busy error.
    // Finalizing null, after a failed prepare, does nothing.
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return count;
}

TEST(ToolCollection, ScanPrintsItsCountsAndListPrintsOneTabSeparatedRowPerTrack) {
  const test::TempDir dir;
  const std::string music = dir.File("música");
  // The name holds a Latin-1 byte that is not valid UTF-8; the list must print it back unchanged.
  MakeWav(music + "/B/b\xe9.wav", 44100);
  MakeWav(music + "/A/a.wav", 22050);
  const std::string db = dir.File("c.sqlite");

  const test::ToolRun scan = test::RunTool({"collection", "--db", db, "scan", music});
  ASSERT_EQ(scan.status, 0) << scan.err;
  EXPECT_EQ(scan.out, "tracks=2 added=2 updated=0 removed=0\n");
  // Standard error is no terminal here: no progress.
  EXPECT_EQ(scan.err, "");
  // The new length takes a.wav from 500 ms to 100 ms, so the rescan has one track to update and
  // one to remove.
  MakeWav(music + "/A/a.wav", 4410);
  std::filesystem::remove(music + "/B/b\xe9.wav");
  EXPECT_EQ(test::RunTool({"collection", "--db", db, "scan", music}).out,
            "tracks=1 added=0 updated=1 removed=1\n");
  MakeWav(music + "/B/b\xe9.wav", 44100);
  test::RunTool({"collection", "--db", db, "scan", music});

  const test::ToolRun list =
      test::RunTool({"collection", "--db", db, "list", "--sort", "duration"});
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(Lines(list.out), (std::vector<std::string>{
                                 "file\tartist\ttitle\talbum\tgenre\tyear\tduration_ms\tbpm\tkey",
                                 music + "/A/a.wav\t\t\t\t\t\t100\t\t",
                                 music + "/B/b\xe9.wav\t\t\t\t\t\t1000\t\t",
                             }));
  // The UTF-8 capital É must find the lower-case Latin-1 byte in the name: two lines are the
  // header and that one track.
  const test::ToolRun found = test::RunTool({"collection", "--db", db, "list", "--search", "BÉ"});
  EXPECT_EQ(Lines(found.out).size(), 2u) << found.out;

  // Status 2 is for a command line the tool cannot accept, 1 for a well-formed scan of a folder
  // that does not exist.
  const struct {
    std::vector<std::string> args;
    int status;
  } wrong[] = {
      {{"collection", "--db", db, "list", "--sort", "size"}, 2},
      {{"collection", "--db", db, "scan"}, 2},
      {{"collection", "--db", db, "scan", "--search", "x", music}, 2},
      {{"collection", "--db", db, "sweep"}, 2},
      {{"collection", "--db", db, "scan", dir.File("missing")}, 1},
  };
  for (const auto& c : wrong) EXPECT_EQ(test::RunTool(c.args).status, c.status) << c.args[4];
}

TEST(ToolCollection, ListsTheTagsOfEveryFormatTheReaderPlays) {
  const test::TempDir dir;
  const std::string music = dir.File("music");
  std::filesystem::create_directories(music);
  // ffmpeg tags an AIFF only when asked, in an ID3v2 chunk.
  const struct {
    const char* name;
    // Goes into the shell command unquoted, so an entry can carry further options after the codec,
    // as the AIFF one does.
    const char* codec;
  } formats[] = {{"a.mp3", "libmp3lame"},
                 {"b.flac", "flac"},
                 {"c.ogg", "libvorbis"},
                 {"d.opus", "libopus"},
                 {"e.m4a", "aac"},
                 {"f.m4a", "alac"},
                 {"g.aiff", "pcm_s16be -write_id3v2 1"}};
  for (const auto& format : formats) {
    const std::string command =
        std::string("ffmpeg -v error -nostdin -y -f lavfi -i sine=duration=1 -c:a ") +
        format.codec +
        " -metadata artist='Zé Ramalho' -metadata title='Avôhai' -metadata album='Álbum' "
        "-metadata genre=MPB -metadata date=1976 '" +
        music + "/" + format.name + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  const std::string db = dir.File("c.sqlite");
  ASSERT_EQ(test::RunTool({"collection", "--db", db, "scan", music}).out,
            "tracks=7 added=7 updated=0 removed=0\n");
  // Sorted by file, the names a to g come back in the order of the table, so row k belongs to
  // formats[k - 1] and row 0 is the header.
  const std::vector<std::string> rows =
      Lines(test::RunTool({"collection", "--db", db, "list", "--sort", "file"}).out);
  ASSERT_EQ(rows.size(), 8u);
  for (std::size_t k = 1; k < rows.size(); ++k) {
    const std::string prefix =
        music + "/" + formats[k - 1].name + "\tZé Ramalho\tAvôhai\tÁlbum\tMPB\t1976\t";
    EXPECT_EQ(rows[k].substr(0, prefix.size()), prefix) << rows[k];
    // The number ends at the next tab, so the columns after the duration do not matter.
    const std::size_t duration = std::stoul(rows[k].substr(prefix.size()));
    EXPECT_NEAR(static_cast<double>(duration), 1000, 60) << rows[k];
  }
}

TEST(ToolCollection, AScanKilledMidwayKeepsWhatItCommittedAndTheNextOneGoesOn) {
  const test::TempDir dir;
  const std::string music = dir.File("music");
  constexpr int kFiles = 8000;
  for (int k = 0; k < kFiles; ++k)
    MakeWav(music + "/" + std::to_string(k / 200) + "/" + std::to_string(k) + ".wav", 64);
  const std::string db = dir.File("c.sqlite");

  std::vector<std::string> args = {TURNOVA_TOOL_PATH, "collection", "--db", db, "scan", music};
  std::vector<char*> argv;
  // These pointers lead into the strings of args, which must stay unchanged until the spawn.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // Killed as soon as a first batch is committed, well before the last.
  int committed = -1;
  // Both -1 and 0 mean nothing is committed yet. The limit gives up after at least 20 seconds.
  for (int poll = 0; poll < 20000 && committed <= 0; ++poll) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    committed = CommittedTracks(db);
  }
  // SIGKILL cannot be caught, so the tool gets no chance to finish or tidy up its work.
  kill(pid, SIGKILL);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  ASSERT_TRUE(WIFSIGNALED(wstatus)) << "the scan ended before it was killed";

  const int kept = CommittedTracks(db);
  // Further batches may be committed between the last poll and the kill, so the count can have
  // grown.
  EXPECT_GE(kept, committed);
  EXPECT_LT(kept, kFiles);
  const test::ToolRun again = test::RunTool({"collection", "--db", db, "scan", music});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.err, "");
  // With 500 tracks kept, say, the second scan must add exactly 7500 and update none.
  EXPECT_EQ(again.out, "tracks=" + std::to_string(kFiles) +
                           " added=" + std::to_string(kFiles - kept) + " updated=0 removed=0\n");
}

}  // namespace
}  // namespace turnova
