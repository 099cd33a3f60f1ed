// Playlist files: the format read and written, M3U lists of other players, the save name, and
// saves that fail without harming the old file.

#include "library/playlist_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>

#include "tests/engine/reader_test_support.h"
#include "tests/library/library_test_support.h"

namespace turnova {
namespace {

using test::MakeFile;
using test::ReadText;
using test::TempDir;
using Paths = std::vector<std::string>;

// The table runs each case through parse_playlist. CR LF counts as one end, while LF CR gives two,
// so "a\n\rb" has an empty entry in the middle.
TEST(PlaylistParse, AcceptsEveryLineEndAndStopsAtTheFirstNul) {
  const struct {
    const char* name;
    // A std::string and not a const char*, because one case holds a NUL inside; its explicit
    // length 9 keeps the bytes after the NUL, which must not show up in the result.
    std::string bytes;
    Paths paths;
  } cases[] = {
      {"CR LF", "/m/a.mp3\r\n/m/b.mp3\r\n", {"/m/a.mp3", "/m/b.mp3"}},
      {"LF only", "/m/a.mp3\n/m/b.mp3\n", {"/m/a.mp3", "/m/b.mp3"}},
      {"CR only", "/m/a.mp3\r/m/b.mp3\r", {"/m/a.mp3", "/m/b.mp3"}},
      {"mixed", "/m/a.mp3\r\n/m/b.mp3\n/m/c.mp3\r", {"/m/a.mp3", "/m/b.mp3", "/m/c.mp3"}},
      {"last line without end", "/m/a.mp3\r\n/m/b.mp3", {"/m/a.mp3", "/m/b.mp3"}},
      {"empty file", "", {}},
      {"empty lines inside", "a\r\n\r\n\nb\r\n", {"a", "", "", "b"}},
      {"LF CR is two ends", "a\n\rb", {"a", "", "b"}},
      {"NUL ends the text", std::string("a\r\nb\0c\r\nd", 9), {"a", "b"}},
      {"blanks kept", "  /m/a b.mp3 \r\n", {"  /m/a b.mp3 "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_playlist(c.bytes), c.paths);
  }
}

TEST(PlaylistFormat, EndsEveryLineWithCrLfWithoutHeader) {
  // An empty path still gets its own CR LF, so it reads back as an empty entry and the positions
  // of the others stay the same.
  EXPECT_EQ(format_playlist({"/m/a.mp3", "/m/Ação.mp3", ""}), "/m/a.mp3\r\n/m/Ação.mp3\r\n\r\n");
  EXPECT_EQ(format_playlist({}), "");
}

// Ten lines go in and five entries come out: the comments, the blank line, the file address on
// another host and the http address give none.
TEST(PlaylistM3u, SkipsCommentsResolvesRelativePathsAndDecodesFileAddresses) {
  const std::string bytes =
      "\xEF\xBB\xBF#EXTM3U\r\n"
      "#EXTINF:123,Artist - Title\r\n"
      "rock/one.mp3\n"
      "\n"
      "  ../two.mp3  \n"
      "/abs/three.mp3\n"
      "file:///abs/%C3%A1gua%20fria.mp3\n"
      "file://localhost/abs/four.mp3\n"
      "file://otherhost/abs/five.mp3\n"
      "http://radio.example/stream\n";
  // The second argument is the folder that relative entries start from, so "../two.mp3" climbs
  // from /home/dj/lists to /home/dj/two.mp3. The blanks around that entry are dropped, unlike in
  // parse_playlist, which keeps them.
  EXPECT_EQ(parse_m3u(bytes, "/home/dj/lists"),
            (Paths{"/home/dj/lists/rock/one.mp3", "/home/dj/two.mp3", "/abs/three.mp3",
                   "/abs/água fria.mp3", "/abs/four.mp3"}));
}

// An .ipk ending stays as typed in either case, and other endings such as .txt, .ab or .m3u8 give
// way to .IPK. The dot in the folder My.Lists must not be taken for the start of an extension.
TEST(PlaylistSaveName, TakesTheExtensionFromTheFilesOwnName) {
  const struct {
    const char* accepted;
    const char* saved;
  } cases[] = {
      {"/home/dj/Listas/rock", "/home/dj/Listas/rock.IPK"},
      {"  /home/dj/Listas/rock  ", "/home/dj/Listas/rock.IPK"},
      {"/home/dj/Listas/rock.txt", "/home/dj/Listas/rock.IPK"},
      {"/home/dj/Listas/rock.ipk", "/home/dj/Listas/rock.ipk"},
      {"/home/dj/Listas/rock.IPK", "/home/dj/Listas/rock.IPK"},
      {"/home/dj/Listas/rock.Ipk.old", "/home/dj/Listas/rock.Ipk.old"},
      {"/home/dj/My.Lists/rock", "/home/dj/My.Lists/rock.IPK"},
      {"/home/dj/My.Lists/rock.txt", "/home/dj/My.Lists/rock.IPK"},
      {"/home/dj/Listas/rock.ab", "/home/dj/Listas/rock.IPK"},
      {"/home/dj/Listas/rock.m3u8", "/home/dj/Listas/rock.IPK"},
      {"rock", "rock.IPK"},
  };
  for (const auto& c : cases) EXPECT_EQ(playlist_save_name(c.accepted), c.saved) << c.accepted;
}

TEST(PlaylistFile, SavedListsReadBackAsTheyWere) {
  const TempDir dir;
  const Paths paths = {"/m/one.mp3", "/m/Canção nº 2.mp3", "/m/it's \"three\".wav"};
  // An empty string means the list was saved; a failure returns the message to show.
  ASSERT_EQ(write_playlist(dir.File("set.IPK"), paths), "");
  EXPECT_EQ(ReadText(dir.File("set.IPK")),
            "/m/one.mp3\r\n/m/Canção nº 2.mp3\r\n/m/it's \"three\".wav\r\n");
  const PlaylistRead read = read_playlist(dir.File("set.IPK"));
  EXPECT_EQ(read.result, PlaylistRead::Result::Ok);
  EXPECT_EQ(read.paths, paths);
  // Only the list itself is left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// A name of 255 bytes, the longest a file system takes, is saved all the same.
TEST(PlaylistFile, ANameAtTheLengthLimitIsSaved) {
  const TempDir dir;
  // 251 letters and the 4 of ".IPK" make 255 bytes, so a helper file named by adding even one
  // character to this name could not be created.
  const std::string name = std::string(251, 'n') + ".IPK";
  for (int round = 0; round < 2; ++round) {  // created, then replaced
    SCOPED_TRACE(round);
    ASSERT_EQ(write_playlist(dir.File(name), {"/m/" + std::to_string(round) + ".mp3"}), "");
    EXPECT_EQ(ReadText(dir.File(name)), "/m/" + std::to_string(round) + ".mp3\r\n");
    // One entry after both rounds shows that neither creating nor replacing leaves a helper file
    // behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  }
}

TEST(PlaylistFile, ReplacingKeepsTheOldFilesPermissionsAndLinks) {
  const TempDir dir;
  MakeFile(dir.File("real.IPK"), "/old.mp3\r\n");
  // 0640 differs from the 0644 a new file gets under the common umask 022, so the check at the end
  // does not pass by chance.
  chmod(dir.File("real.IPK").c_str(), 0640);
  std::filesystem::create_symlink(dir.File("real.IPK"), dir.File("link.IPK"));
  // The save goes through the link: renaming a new file over link.IPK itself would turn the link
  // into a plain file and leave real.IPK old.
  ASSERT_EQ(write_playlist(dir.File("link.IPK"), {"/new.mp3"}), "");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.IPK")));
  EXPECT_EQ(ReadText(dir.File("real.IPK")), "/new.mp3\r\n");
  struct stat status {};
  stat(dir.File("real.IPK").c_str(), &status);
  // The mask drops the file type bits from st_mode and keeps the permission bits.
  EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST(PlaylistFile, ReadingTellsMissingFromUnreadable) {
  const TempDir dir;
  MakeFile(dir.File("list.m3u"), "#EXTM3U\nsub/a.mp3\n");
  // Relative entries of an M3U are resolved against the folder the list lies in.
  EXPECT_EQ(read_playlist(dir.File("list.m3u")).paths, (Paths{dir.File("sub/a.mp3")}));

  const PlaylistRead missing = read_playlist(dir.File("none.IPK"));
  EXPECT_EQ(missing.result, PlaylistRead::Result::NotFound);
  EXPECT_EQ(missing.message, "Arquivo não Localizado - Verifique !!");

  // The ordinary user must be able to pass through this folder, or each path in it would fail for
  // the folder's sake and not for its own reason.
  chmod(dir.path().c_str(), 0755);
  MakeFile(dir.File("locked.IPK"), "/a.mp3\r\n");
  chmod(dir.File("locked.IPK").c_str(), 0);
  // Opening a pipe for reading normally waits until a writer comes, so a reader that did not look
  // at the kind of file first could hang here.
  mkfifo(dir.File("pipe.IPK").c_str(), 0666);
  const struct {
    std::string path;
    const char* reason;
  } unreadable[] = {{dir.File("locked.IPK"), "Permission denied"},
                    {dir.path(), "Is a directory"},
                    {dir.File("pipe.IPK"), "not a regular file"}};
  // Root would be able to read the locked file in spite of its mode 0. Declared after dir, this
  // object is destroyed first, so the thread has its own rights back by the time dir goes.
  const test::AsOrdinaryUser ordinary;
  for (const auto& c : unreadable) {
    const PlaylistRead read = read_playlist(c.path);
    EXPECT_EQ(read.result, PlaylistRead::Result::Unreadable) << c.path;
    EXPECT_EQ(read.message,
              std::string("Não foi possível ler o Arquivo de Seleção - Verifique !!\r") + c.reason);
  }
}

// A sound file or another binary file opened as a playlist is refused by name, not read as
// lines; a text padded with NULs at its end is still a playlist.
TEST(PlaylistFile, AFileThatIsNotTextIsRefusedByName) {
  const TempDir dir;
  // The length 14 is needed because the literal holds NULs, at which a plain conversion would
  // stop.
  const std::string id3Mp3 = std::string("ID3\x04\0\0\0\0\x01\x17TIT2", 14) + "\xFF\xFB\x90\x64";
  const std::string wav = std::string("RIFF$\x08\0\0WAVEfmt ", 16);
  MakeFile(dir.File("song.mp3"), id3Mp3);
  // The same WAV bytes under .IPK and .m3u show that a playlist extension does not get binary
  // content accepted.
  MakeFile(dir.File("song.IPK"), wav);
  MakeFile(dir.File("tone.m3u"), wav);
  for (const char* name : {"song.mp3", "song.IPK", "tone.m3u"}) {
    SCOPED_TRACE(name);
    const PlaylistRead read = read_playlist(dir.File(name));
    EXPECT_EQ(read.result, PlaylistRead::Result::Unreadable);
    EXPECT_EQ(read.message, "Não foi possível ler o Arquivo de Seleção - Verifique !!\r" +
                                dir.File(name) + " não é uma lista de seleção: não é texto");
    EXPECT_TRUE(read.paths.empty());
  }
  // 10 bytes of text and 3 NULs: with nothing but NULs after the first one, the list is still
  // text.
  MakeFile(dir.File("padded.IPK"), std::string("/m/a.mp3\r\n\0\0\0", 13));
  const PlaylistRead padded = read_playlist(dir.File("padded.IPK"));
  EXPECT_EQ(padded.result, PlaylistRead::Result::Ok);
  EXPECT_EQ(padded.paths, (Paths{"/m/a.mp3"}));
}

// A deck list holds 100,000 songs: a longer list (blank lines count as entries in a .IPK, not in
// an M3U) opens up to there and says at which line it stopped.
TEST(PlaylistFile, ALongListOpensUpToTheDeckListsCapacity) {
  const TempDir dir;
  const std::string blanks(kDeckListCapacity + 5, '\n');
  MakeFile(dir.File("blank.IPK"), blanks);
  MakeFile(dir.File("comments.m3u"), "#EXTM3U\n" + blanks + "/m/a.mp3\n#end\n");
  std::string m3u = "#EXTM3U\n";
  for (std::size_t i = 0; i < kDeckListCapacity; ++i)
    m3u += "#c\n/m/" + std::to_string(i) + ".mp3\n";
  m3u += "\n/m/over.mp3\n";
  MakeFile(dir.File("long.m3u"), m3u);
  const struct {
    const char* name;
    std::size_t entries;
    // Counted from 1 over all lines of the file, comments and blanks included; 0 means the whole
    // list was read and no notice is expected.
    std::size_t stoppedAt;
  } cases[] = {
      {"blank.IPK", kDeckListCapacity, kDeckListCapacity + 1},
      {"comments.m3u", 1, 0},
      {"long.m3u", kDeckListCapacity, 2 * kDeckListCapacity + 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PlaylistRead read = read_playlist(dir.File(c.name));
    EXPECT_EQ(read.result, PlaylistRead::Result::Ok);
    EXPECT_EQ(read.paths.size(), c.entries);
    // The 100000 in the text is written out, so a change of kDeckListCapacity needs a change here
    // too.
    EXPECT_EQ(read.notice, c.stoppedAt == 0
                               ? std::string()
                               : "Seleção cheia - cada canal guarda até 100000 "
                                 "músicas\rA abertura parou na linha " +
                                     std::to_string(c.stoppedAt) + " de " + dir.File(c.name) + ".");
  }
}

// Each failed save says why and leaves the old list as it was, with nothing left beside it.
class FailedSave : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeFile(target, kOld);
    chmod(dir.path().c_str(), 0755);
  }
  // Counts the entries of folder, so it holds only while set.IPK is the sole file there.
  void expectOldFileIntact(const std::string& result, const char* reason) {
    EXPECT_EQ(result, std::string("Não foi possível gravar o Arquivo de Seleção - Verifique !!\r") +
                          reason);
    EXPECT_EQ(ReadText(target), kOld);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
  }

  static constexpr const char* kOld = "/music/old.mp3\r\n";
  // The first path alone is 204 bytes, so the 100-byte limit in DiskFullPartWay strikes inside the
  // first line.
  const Paths kNew = {std::string(200, 'x') + ".mp3", "/music/b.mp3"};
  TempDir dir;
  // Members are initialised in the order they are declared: folder needs dir, and target needs
  // folder.
  std::string folder = dir.File("lists");
  std::string target = folder + "/set.IPK";
};

TEST_F(FailedSave, ReadOnlyFile) {
  // Replacing a file by rename asks only for write permission on the folder, so this case pins
  // down that the list's own read-only mode is respected.
  chmod(target.c_str(), 0444);
  std::string result;
  {
    const test::AsOrdinaryUser ordinary;
    // The result is kept past the block so that the checks run with the test's own rights again.
    result = write_playlist(target, kNew);
  }
  expectOldFileIntact(result, "Permission denied");
}

TEST_F(FailedSave, ReadOnlyFolder) {
  chmod(folder.c_str(), 0555);
  std::string result;
  {
    const test::AsOrdinaryUser ordinary;
    result = write_playlist(target, kNew);
  }
  // Write permission comes back before the checks, as nothing can be removed from a folder without
  // it.
  chmod(folder.c_str(), 0755);
  expectOldFileIntact(result, "Permission denied");
}

TEST_F(FailedSave, DiskFullPartWay) {
  // A file-size limit makes the write stop part way, as a full disk does.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  // Only the soft limit is lowered. The hard one stays, so the old soft limit can be set again
  // without privileges.
  const rlimit small{100, limit.rlim_max};
  setrlimit(RLIMIT_FSIZE, &small);
  const std::string result = write_playlist(target, kNew);
  // The limit covers the whole process, so it is lifted before anything else is written, and the
  // signal's handling is restored only after that.
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, previous);
  expectOldFileIntact(result, "File too large");
}

// A line break in a path would read back as several entries: nothing is written, and the
// message names the entry.
TEST_F(FailedSave, APathWithALineBreak) {
  const struct {
    std::string path;
    const char* shown;
  } cases[] = {{"/m/two\nlines.mp3", "/m/two\\nlines.mp3"},
               {"/m/carriage\rreturn.mp3", "/m/carriage\\rreturn.mp3"},
               {"/m/both\r\n.mp3", "/m/both\\r\\n.mp3"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    const std::string refusal =
        std::string(
            "Não foi possível gravar o Arquivo de Seleção - Verifique !!\rA música 2 tem "
            "uma quebra de linha no nome (") +
        c.shown + "); nada foi gravado.";
    const Paths paths = {"/m/fine.mp3", c.path, "/m/after.mp3"};
    // The check alone and the save must give the same message. It counts songs from 1, so the bad
    // path between two good ones is number 2, and its break is shown escaped.
    EXPECT_EQ(unsavable_playlist(paths), refusal);
    EXPECT_EQ(write_playlist(target, paths), refusal);
    EXPECT_EQ(ReadText(target), kOld);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
    // With no old file at the target, the refusal must not leave a new one either.
    EXPECT_EQ(write_playlist(folder + "/new.IPK", paths), refusal);
    EXPECT_FALSE(std::filesystem::exists(folder + "/new.IPK"));
  }
  EXPECT_EQ(unsavable_playlist(kNew), "");
}

TEST_F(FailedSave, DirectoryAsTarget) {
  std::filesystem::create_directory(folder + "/box.IPK");
  const std::string result = write_playlist(folder + "/box.IPK", kNew);
  EXPECT_EQ(result, "Não foi possível gravar o Arquivo de Seleção - Verifique !!\rIs a directory");
  // The folder must also stay empty, with no helper file written into it.
  EXPECT_TRUE(std::filesystem::is_empty(folder + "/box.IPK"));
  EXPECT_EQ(ReadText(target), kOld);
}

}  // namespace
}  // namespace turnova
