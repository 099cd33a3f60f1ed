// The capture without its window: masks, the lists it walks, the two-level drive walk, the
// directory capture, the catalog's limit and what it skips.

#include "library/capture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "library/drives.h"
#include "library/file_mask.h"
#include "tests/library/library_test_support.h"

namespace turnova {
namespace {

using test::MakeFile;

// The clips box wins over the other two: with all three set the mask is just "*.avi;*.mpg". Each
// sound box adds its pattern with a semicolon in front, so those masks start with an empty
// pattern, and no box at all gives an empty mask.
TEST(CaptureMask, FollowsTheMediaBoxes) {
  const struct {
    bool wav, mp3, clips;
    const char* mask;
  } cases[] = {
      {false, false, false, ""},           {true, false, false, ";*.wav"},
      {false, true, false, ";*.Mp3"},      {true, true, false, ";*.wav;*.Mp3"},
      {false, false, true, "*.avi;*.mpg"}, {true, true, true, "*.avi;*.mpg"},
  };
  for (const auto& c : cases) EXPECT_EQ(capture_mask(c.wav, c.mp3, c.clips), c.mask);
}

TEST(CaptureMask, MatchesNamesWithoutRegardToCase) {
  // An empty pattern matches nothing, which the leading semicolon of the sound masks relies on. A
  // "?" stands for exactly one character: in "a?c*.mp3" it takes the "b" of "abcdef.mp3", while
  // "ac.mp3" has nothing to give it. The last case makes several stars compete over a long run of
  // "a" with no "b" to end on.
  const struct {
    const char* mask;
    const char* name;
    bool matches;
  } cases[] = {
      {";*.Mp3", "SONG.MP3", true},
      {";*.Mp3", "song.mp3", true},
      {";*.Mp3", "song.mp3x", false},
      {";*.Mp3", "song.wav", false},
      {";*.wav;*.Mp3", "a.WAV", true},
      {";", "anything", false},
      {"", "anything", false},
      {"*.avi;*.mpg", "clip.MPG", true},
      {"a?c*.mp3", "abcdef.mp3", true},
      {"a?c*.mp3", "ac.mp3", false},
      {"*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mask) + " ~ " + c.name);
    EXPECT_EQ(FileMask(c.mask).Matches(c.name), c.matches);
  }
}

// The root already ends in a slash, so joining without a check would give "//song.mp3".
TEST(CatalogAddress, PutsOneSlashBetweenFolderAndName) {
  EXPECT_EQ(catalog_address("/", "song.mp3"), "/song.mp3");
  EXPECT_EQ(catalog_address("/media/usb", "song.mp3"), "/media/usb/song.mp3");
  EXPECT_EQ(catalog_address("/media/usb/Music", "a b.mp3"), "/media/usb/Music/a b.mp3");
}

// Only the last three characters count, with no dot required: "avi" and "/v/avi" are clips.
// "/v/e.mpeg" ends in "peg", "vi" is too short, and the blank after "f.avi " makes its ending "vi
// ".
TEST(CatalogAddress, AClipIsAnAddressEndingInAviOrMpgInAnyCase) {
  const struct {
    const char* address;
    bool clip;
  } cases[] = {{"/v/a.avi", true},   {"/v/B.MPG", true},   {"/v/c.Mpg", true}, {"avi", true},
               {"/v/d.mp3", false},  {"/v/e.mpeg", false}, {"/v/avi", true},   {"vi", false},
               {"/v/f.avi ", false}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(is_clip_address(c.address), c.clip) << c.address;
}

TEST(CatalogStore, ClearsTheRangeAskedForWithinItsCapacity) {
  Catalog catalog;
  for (int number : {1, 5, 9999, kCatalogCapacity}) catalog[number].DisplayName = "x";
  // Number 5 lies outside this range and has to survive, though the second argument is smaller
  // than the first.
  catalog.Clear(6, 4);
  EXPECT_EQ(catalog[5].DisplayName, "x");
  catalog.Clear(2, 5);
  EXPECT_EQ(catalog[1].DisplayName, "x");
  EXPECT_EQ(catalog[5].DisplayName, "");
  // A range reaching far past the last entry is cut at the capacity instead of throwing, unlike
  // the direct accesses below.
  catalog.Clear(9999, 65535);
  EXPECT_EQ(catalog[9999].DisplayName, "");
  EXPECT_EQ(catalog[kCatalogCapacity].DisplayName, "");
  // Entries are numbered from 1 to kCatalogCapacity, both included, so 0 is as much out of range
  // as one past the end.
  EXPECT_THROW(catalog[kCatalogCapacity + 1], std::out_of_range);
  EXPECT_THROW(catalog[0], std::out_of_range);
}

TEST(CaptureDrives, ListFileSystemsWithFilesRootFirst) {
  // The type alone does not decide: "/tmp" is kept while "/run" and "/dev/shm", also tmpfs, are
  // dropped. The root stands ninth here and "/home" twice, so the expected list also shows the
  // sorting and the removal of duplicates.
  const std::vector<Mount> mounts = {
      {"/proc", "proc"},
      {"/sys", "sysfs"},
      {"/run", "tmpfs"},
      {"/run/user/1000", "tmpfs"},
      {"/dev/shm", "tmpfs"},
      {"/dev", "devtmpfs"},
      {"/sys/fs/cgroup", "cgroup2"},
      {"/media/usb", "vfat"},
      {"/", "ext4"},
      {"/tmp", "tmpfs"},
      {"/home", "ext4"},
      {"/home", "ext4"},
      {"/snap/core/1", "squashfs"},
  };
  EXPECT_EQ(capture_drives({}, mounts),
            (std::vector<std::string>{"/", "/home", "/media/usb", "/tmp"}));
}

// A whole-drive capture reaches two levels below its drive, so the places where the user keeps
// media come first: ~/Música/Artist/Album is in reach from the music folder.
TEST(CaptureDrives, ListTheUserFoldersBeforeTheFileSystems) {
  const std::vector<Mount> mounts = {{"/home", "ext4"}, {"/", "ext4"}, {"/media/usb", "vfat"}};
  // User folders keep the order they are given in. A folder that is also a mount point appears
  // once, at its earlier place: "/home" comes second in the third case and is not repeated after
  // "/".
  const struct {
    const char* name;
    std::vector<std::string> folders;
    std::vector<std::string> drives;
  } cases[] = {
      {"music and home",
       {"/home/dj/Música", "/home/dj"},
       {"/home/dj/Música", "/home/dj", "/", "/home", "/media/usb"}},
      {"home only", {"/home/dj"}, {"/home/dj", "/", "/home", "/media/usb"}},
      {"home is a mount point",
       {"/home/dj/Música", "/home"},
       {"/home/dj/Música", "/home", "/", "/media/usb"}},
      {"empty folder left out", {"", "/root"}, {"/root", "/", "/home", "/media/usb"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(capture_drives(c.folders, mounts), c.drives);
  }
}

// The root's own file system only: /proc and /sys, mounted on it, are not its directories.
TEST(DirectoryListOnTheRoot, LeavesOutOtherFileSystemsMountedOnIt) {
  // The device number of the root is the yardstick: an entry with another st_dev belongs to a file
  // system mounted there.
  struct stat root {};
  ASSERT_EQ(stat("/", &root), 0);
  DirectoryList list;
  list.SetDirectory("/");
  // Without at least one entry below the root, the loop would check nothing and the test would
  // pass empty.
  ASSERT_GT(list.Count(), 1);
  std::vector<std::string> listed;
  // Index 0 is the root itself, so its subdirectories start at 1.
  for (int i = 1; i < list.Count(); ++i) {
    struct stat status {};
    ASSERT_EQ(lstat(list.Path(i).c_str(), &status), 0) << list.Path(i);
    EXPECT_EQ(status.st_dev, root.st_dev) << list.Path(i);
    listed.push_back(list.Path(i));
  }
  EXPECT_EQ(std::count(listed.begin(), listed.end(), "/proc"), 0);
}

// Gives each test an empty directory tree and a capture wired to lists and a catalog the test can
// inspect afterwards.
class CaptureTree : public ::testing::Test {
 protected:
  std::string at(const std::string& relative) const { return tree.path() + "/" + relative; }
  void files(std::initializer_list<const char*> names) {
    for (const char* name : names) MakeFile(at(name));
  }
  // Reads the catalog from entry 1, since it has no entry 0.
  std::vector<std::string> addresses(int count) const {
    std::vector<std::string> all;
    for (int k = 1; k <= count; ++k) all.push_back(catalog[k].Address);
    return all;
  }

  test::ScratchTree tree;
  DirectoryList directories;
  FileList fileList;
  Catalog catalog;
  std::vector<std::string> skipped;
  // Members are built in the order they are declared, so the lists and the catalog handed over
  // here must stay above this one. The first event is left unset; the second records each skipped
  // directory and ignores the text that comes with it.
  Capture capture{directories, fileList, catalog,
                  CaptureEvents{{}, [this](const std::string& dir, const std::string&) {
                                  skipped.push_back(dir);
                                }}};
  // The capture functions update this; after a capture from zero it is also the number of the last
  // entry filled.
  std::int32_t count = 0;
};

TEST_F(CaptureTree, DirectoryListShowsTheWayDownThenSubdirectoriesInNameOrder) {
  for (const char* dir : {"Music/rock", "Music/Blues", "Music/jazz", "Music/.hidden"})
    std::filesystem::create_directories(at(dir));
  std::filesystem::create_directory_symlink(at("Music/rock"), at("Music/link"));
  // The drive is where the way down begins: the list starts at the scratch tree, not at the file
  // system's root.
  directories.SetDrive(tree.path());
  directories.SetDirectory(at("Music"));
  std::vector<std::string> paths;
  for (int i = 0; i < directories.Count(); ++i) paths.push_back(directories.Path(i));
  EXPECT_EQ(paths, (std::vector<std::string>{tree.path(), at("Music"), at("Music/Blues"),
                                             at("Music/jazz"), at("Music/rock")}));
  // The index points at the current directory within the list: the drive is 0 and "Music" is 1,
  // with the subdirectories following.
  EXPECT_EQ(directories.DirectoryIndex(), 1);
  // An index past the end gives an empty path, and an empty directory name leaves the current one
  // in place.
  EXPECT_EQ(directories.Path(directories.Count()), "");
  directories.SetDirectory("");
  EXPECT_EQ(directories.Directory(), at("Music"));
}

TEST_F(CaptureTree, DriveCaptureVisitsTwoLevelsBelowTheRootAndNoDeeper) {
  // Of these eight files, two lie three levels down and one is no MP3, which leaves five. The
  // expected order shows the walk: a directory's own files, then each subdirectory with everything
  // below it before the next one, so "A/B" comes before "b".
  files({"root.mp3", "A/song.mp3", "A/B/song.mp3", "A/B/C/song.mp3", "b/x.mp3", "b/c/y.MP3",
         "b/c/d/z.mp3", "A/notes.txt"});
  capture_drive(capture, tree.path(), ";*.Mp3", count);
  ASSERT_EQ(count, 5);
  EXPECT_EQ(addresses(count),
            (std::vector<std::string>{at("root.mp3"), at("A/song.mp3"), at("A/B/song.mp3"),
                                      at("b/x.mp3"), at("b/c/y.MP3")}));
  const CatalogEntry& last = catalog[5];
  EXPECT_EQ(last.Counter, "5");
  EXPECT_EQ(last.Folder, at("b/c"));
  EXPECT_EQ(last.DisplayName, "y.MP3");
  // The entry after the last one captured stays empty.
  EXPECT_EQ(catalog[6].Address, "");
  EXPECT_TRUE(skipped.empty());
}

// Links are treated by what they lead to: a linked directory is not entered, but a linked file is
// captured under the link's own name.
TEST_F(CaptureTree, HiddenEntriesAndLinkedDirectoriesAreLeftOut) {
  files({"A/song.mp3", "A/.secret.mp3", ".cache/c.mp3", "A/.git/g.mp3"});
  std::filesystem::create_directory_symlink(tree.path(), at("A/loop"));
  std::filesystem::create_symlink(at("A/song.mp3"), at("A/linked.mp3"));
  capture_drive(capture, tree.path(), ";*.Mp3", count);
  EXPECT_EQ(addresses(count), (std::vector<std::string>{at("A/linked.mp3"), at("A/song.mp3")}));
}

// Accented capitals sort beside their lower case, not after "Z"; names that differ only in case
// keep a fixed order.
TEST_F(CaptureTree, FilesAndDirectoriesSortByCollationWithoutRegardToCase) {
  const std::vector<std::string> songs = {"abacaxi.mp3", "Ábaco.mp3", "Bola.mp3",
                                          "eco.mp3",     "ema.mp3",   "Éter.mp3",
                                          "Samba.mp3",   "samba.mp3", "Zebra.mp3"};
  // Files are made in reverse of the expected order, so creation order cannot pass for sorting.
  for (auto song = songs.rbegin(); song != songs.rend(); ++song) MakeFile(at("s/" + *song));
  capture_directory(capture, at("s"), ";*.Mp3", count);
  std::vector<std::string> captured;
  for (int k = 1; k <= count; ++k) captured.push_back(catalog[k].DisplayName);
  EXPECT_EQ(captured, songs);

  for (const char* dir : {"d/ouro", "d/Noite", "d/Ópera", "d/nada"})
    std::filesystem::create_directories(at(dir));
  directories.SetDirectory(at("d"));
  std::vector<std::string> listed;
  // Starting after the current directory leaves the way down out of the comparison.
  for (int i = directories.DirectoryIndex() + 1; i < directories.Count(); ++i)
    listed.push_back(directories.Path(i));
  EXPECT_EQ(listed,
            (std::vector<std::string>{at("d/nada"), at("d/Noite"), at("d/Ópera"), at("d/ouro")}));
}

// One sort covers all patterns of the mask: the WAV file lands between the two MP3 files instead
// of ahead of them.
TEST_F(CaptureTree, WavAndMp3ComeInOneAlphabeticalOrder) {
  files({"d/b.wav", "d/A.mp3", "d/c.MP3", "d/a.wma"});
  capture_directory(capture, at("d"), ";*.wav;*.Mp3", count);
  EXPECT_EQ(addresses(count),
            (std::vector<std::string>{at("d/A.mp3"), at("d/b.wav"), at("d/c.MP3")}));
}

TEST_F(CaptureTree, DirectoryCaptureFindsOnlyThatDirectorysFiles) {
  files({"Music/one.mp3", "Music/two.mp3", "Music/sub/three.mp3", "other.mp3"});
  capture_directory(capture, at("Music"), ";*.Mp3", count);
  EXPECT_EQ(addresses(count), (std::vector<std::string>{at("Music/one.mp3"), at("Music/two.mp3")}));
}

// Blanks belong to a folder's name: each of these is a folder of its own.
TEST_F(CaptureTree, DirectoryCaptureTakesTheFoldersNameAsItIs) {
  const std::string folders[] = {"Music", "Music ", " Music", "Music\t"};
  for (const std::string& folder : folders) MakeFile(at(folder + "/in " + folder + ".mp3"));
  for (const std::string& folder : folders) {
    SCOPED_TRACE("[" + folder + "]");
    // Each folder is captured from zero, so entry 1 below belongs to this folder and not to the
    // one before.
    count = 0;
    capture_directory(capture, at(folder), ";*.Mp3", count);
    EXPECT_EQ(addresses(count), (std::vector<std::string>{at(folder + "/in " + folder + ".mp3")}));
    EXPECT_EQ(catalog[1].Folder, at(folder));
  }
}

TEST_F(CaptureTree, FileSystemRootAddressesHaveOneSlash) {
  directories.SetDirectory("/");
  EXPECT_EQ(directories.Path(0), "/");
  // The mask is meant to match nothing, so the outcome does not depend on what the machine's root
  // holds.
  procura_files(capture, count, "*.no-such-extension-here", "/");
  EXPECT_EQ(fileList.Directory(), "/");
  EXPECT_EQ(count, 0);
}

TEST_F(CaptureTree, NamesAreCapturedAsTheyAre) {
  const std::vector<std::string> names = {"água fria.mp3", "it's \"live\".mp3", "two\nlines.mp3",
                                          "  blanks  .mp3"};
  for (const std::string& name : names) MakeFile(at("odd/" + name));
  capture_directory(capture, at("odd"), ";*.Mp3", count);
  ASSERT_EQ(count, 4);
  std::vector<std::string> captured;
  for (int k = 1; k <= count; ++k) captured.push_back(catalog[k].DisplayName);
  std::vector<std::string> expected = names;
  // Both sides are sorted by plain byte order because this test is about the names' content, not
  // the order of capture.
  std::sort(expected.begin(), expected.end());
  std::sort(captured.begin(), captured.end());
  EXPECT_EQ(captured, expected);
  EXPECT_EQ(catalog[1].Address, at("odd/" + catalog[1].DisplayName));
}

TEST_F(CaptureTree, StopsAddingWhenTheCatalogIsFull) {
  // The loop makes one file more than fits. Names of six digits sort as their numbers do, so entry
  // n holds 99999 + n: entry 10000 is "109999.mp3", and "110000.mp3" is left out.
  for (int i = 0; i <= kCatalogCapacity; ++i)
    MakeFile(at("many/" + std::to_string(100000 + i) + ".mp3"));
  MakeFile(at("zzz/later.mp3"));
  capture_drive(capture, tree.path(), ";*.Mp3", count);
  EXPECT_EQ(count, kCatalogCapacity);
  EXPECT_TRUE(capture.catalogFull);
  EXPECT_EQ(catalog[kCatalogCapacity].DisplayName, "109999.mp3");
  EXPECT_EQ(catalog[kCatalogCapacity].Counter, "10000");
}

TEST_F(CaptureTree, StopsListingDirectoriesWhenTheScanListIsFull) {
  // 101 top-level directories of 99 each: 1 + 101 * 100 = 10101 to visit.
  for (int top = 100; top <= 200; ++top) {
    // mkdir makes one level at a time, so the parent has to exist before its 99 children.
    mkdir(at(std::to_string(top)).c_str(), 0755);
    for (int sub = 10; sub <= 108; ++sub)
      mkdir(at(std::to_string(top) + "/" + std::to_string(sub)).c_str(), 0755);
  }
  MakeFile(at("100/10/first.mp3"));
  // Folders 100 to 199 with their children, plus the root, make 1 + 100 * 100 = 10001 directories
  // ahead of "200", so this file lies past the limit while the first one is well within it.
  MakeFile(at("200/108/beyond.mp3"));
  capture_drive(capture, tree.path(), ";*.Mp3", count);
  // The two limits have separate flags: here the scan list fills while the catalog holds a single
  // file.
  EXPECT_TRUE(capture.scanListFull);
  EXPECT_FALSE(capture.catalogFull);
  EXPECT_EQ(addresses(count), (std::vector<std::string>{at("100/10/first.mp3")}));
}

TEST_F(CaptureTree, UnreadableDirectoriesAreSkippedAndTheRestCaptured) {
  files({"A/song.mp3", "locked/hidden.mp3", "locked/inner/deep.mp3", "Z/last.mp3"});
  // The ordinary user must be able to enter the tree itself, so that only "locked" refuses.
  chmod(tree.path().c_str(), 0755);
  chmod(at("locked").c_str(), 0);
  {
    // Root reads directories whatever their mode, so the capture runs as an ordinary user, for
    // this block only.
    const test::AsOrdinaryUser ordinary;
    capture_drive(capture, tree.path(), ";*.Mp3", count);
  }
  // Permissions are given back so that the scratch tree can be removed.
  chmod(at("locked").c_str(), 0755);
  EXPECT_EQ(addresses(count), (std::vector<std::string>{at("A/song.mp3"), at("Z/last.mp3")}));
  // Only "locked" is reported: "locked/inner" was never listed, so it cannot be skipped in its own
  // right.
  EXPECT_EQ(skipped, (std::vector<std::string>{at("locked")}));
}

// A drive that does not exist is reported through the same event as an unreadable directory, and
// the count stays at zero.
TEST_F(CaptureTree, AMissingDriveIsSkipped) {
  capture_drive(capture, at("gone"), ";*.Mp3", count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(skipped, (std::vector<std::string>{at("gone")}));
}

}  // namespace
}  // namespace turnova
