// The collection's scan over real folders: what it takes and leaves out, what a rescan reads
// again, what it keeps when a drive is gone, a full disk, and the background scan's reports on
// the main thread.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/wave_file.h"
#include "library/collection_scan.h"
#include "library/collection_store.h"
#include "platform/virtual_scheduler.h"
#include "tests/library/library_test_support.h"

namespace turnova {
namespace {

// A short WAV at `path` (its folders made), titled `title` in its tag when one is given.
void MakeTrack(const std::string& path, const std::string& title = {}) {
  // Missing parent folders are made and existing ones accepted, so a test can call this again for
  // a second file in the same folder or to overwrite a file.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // 882 mono samples at 44100 Hz last 882 / 44100 s = 20 ms, which is the DurationMs expected
  // where the tags are read back. Each sample takes two bytes, hence the doubled size in the next
  // call.
  const std::vector<std::int16_t> samples(882, 1000);
  WriteWaveFile(path, PcmFormat(44100, 1, 16), samples.data(), samples.size() * 2);
  if (title.empty()) return;
  TagLib::FileRef file(path.c_str());
  // A failed ASSERT leaves this helper but not the test that called it, so the path is printed to
  // show which file was at fault.
  ASSERT_FALSE(file.isNull()) << path;
  file.tag()->setTitle(TagLib::String(title, TagLib::String::UTF8));
  file.tag()->setArtist(TagLib::String("Artista", TagLib::String::UTF8));
  ASSERT_TRUE(file.save()) << path;
}

// Sets the file's modification time back to what `like` had.
void KeepModifiedTime(const std::string& path, const struct stat& like) {
  // utimensat takes the access time first and the modification time second. Swapping them would
  // give the file another modification time, and a rescan would read it again.
  const struct timespec times[2] = {like.st_atim, like.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Gathers what one scan returned and what it told its listener, in the order of the calls, so that
// a test can check the reports after the scan has ended.
struct Scan {
  ScanSummary summary;
  std::vector<std::string> notices;
  std::vector<ScanProgress> progress;
};

class CollectionScanTest : public ::testing::Test {
 protected:
  std::string database() const { return scratch_.path() + "/collection.sqlite"; }
  std::string music() const { return scratch_.path() + "/Música"; }

  // Scans through the overload that takes a path, so each call starts from what is stored on disk.
  // The callbacks write into a local without a lock, so they rely on being called one at a time
  // and not after ScanCollection has returned.
  Scan scan() {
    Scan result;
    ScanListener listener;
    listener.OnNotice = [&](const std::string& notice) { result.notices.push_back(notice); };
    listener.OnProgress = [&](const ScanProgress& p) { result.progress.push_back(p); };
    const std::atomic<bool> cancel{false};
    result.summary = ScanCollection(database(), cancel, listener);
    return result;
  }

  // Lists the stored tracks by file, with the music folder cut from the front: "<music>/A/a.wav"
  // becomes "/A/a.wav". This works only while the stored tracks lie below music(), because the cut
  // is made by length and does not look at what it removes.
  std::vector<std::string> paths() {
    CollectionStore store(database());
    std::vector<std::string> paths;
    for (const CollectionTrack& track : store.Query({"", CollectionColumn::File, false}))
      paths.push_back(track.Path.substr(music().size()));
    return paths;
  }

  // The store is closed again on return, so the folder is written before the next scan opens the
  // same database.
  void addFolder(const std::string& folder) {
    CollectionStore store(database());
    store.AddFolder(folder);
  }

  // Each test has a fixture of its own and so a fresh tree. The database lies beside the music
  // folder and not in it, so a scan of music() does not meet it.
  test::ScratchTree scratch_;
};

TEST_F(CollectionScanTest, TakesEveryPlayableFileBelowItsFoldersButHiddenOnes) {
  // Six playable names, two of them hidden: one by its own leading dot, one by its folder's. That
  // leaves the four tracks expected below. "02.WAV" shows that the case of the extension does not
  // matter.
  for (const char* name : {"/A/Álbum/01.wav", "/A/Álbum/02.WAV", "/B/x/y/z/deep.wav",
                           "/.hidden/h.wav", "/A/.h.wav", "/top.wav"})
    MakeTrack(music() + name);
  // "x.flac.part" has a playable extension in the middle of its name, but the last one decides, so
  // it is left out with the picture and the text.
  for (const char* name : {"/A/capa.jpg", "/A/notas.txt", "/A/x.flac.part"})
    test::MakeFile(music() + name, "not audio");
  addFolder(music());
  const Scan first = scan();
  EXPECT_EQ(first.summary.Tracks, 4);
  EXPECT_EQ(first.summary.Added, 4);
  EXPECT_TRUE(first.summary.Failure.empty()) << first.summary.Failure;
  EXPECT_EQ(paths(), (std::vector<std::string>{"/A/Álbum/01.wav", "/A/Álbum/02.WAV",
                                               "/B/x/y/z/deep.wav", "/top.wav"}));
  ASSERT_FALSE(first.progress.empty());
  // The last report must have Done equal to Total. Hidden and unplayable files are not part of
  // Total, or it would be above 4.
  EXPECT_EQ(first.progress.back().Done, 4);
  EXPECT_EQ(first.progress.back().Total, 4);
  EXPECT_EQ(ScanProgressText({1234, 20000}), "Lendo 1234 de 20000");
}

TEST_F(CollectionScanTest, FollowsSymbolicLinksWithoutLooping) {
  MakeTrack(music() + "/A/a.wav");
  MakeTrack(scratch_.path() + "/elsewhere/e.wav");
  // A relative link target is resolved from the folder that holds the link, so "up" in /A leads to
  // music(), the folder being scanned. "self" gets there by an absolute path. Following either
  // again and again would never end.
  std::filesystem::create_directory_symlink("..", music() + "/A/up");
  std::filesystem::create_directory_symlink(music(), music() + "/A/self");
  // This link leads out of the scanned folder to one not yet seen, so it is followed. Its track is
  // stored under the path through the link, "/link/e.wav".
  std::filesystem::create_directory_symlink(scratch_.path() + "/elsewhere", music() + "/link");
  // A link to a file is a track of its own, even though its target is in the collection too.
  // Repeats are dropped for folders, not for files.
  std::filesystem::create_symlink(music() + "/A/a.wav", music() + "/A/linked.wav");
  addFolder(music());
  const Scan result = scan();
  EXPECT_EQ(paths(), (std::vector<std::string>{"/A/a.wav", "/A/linked.wav", "/link/e.wav"}));
  EXPECT_TRUE(result.notices.empty());
}

TEST_F(CollectionScanTest, EveryFileKeepsItsOwnSizeTimeAndFormatAcrossManyFolders) {
  // Files of every length and time in many folders, so the folders are looked at side by side;
  // a folder and a link with playable names are walked as folders. None is a real stream: each
  // keeps the format of its name.
  struct Stamp {
    std::string format;
    std::int64_t size;
    std::int64_t modifiedNs;
  };
  // The extension as written on disk, then the format the store should report. "MP3" is in
  // capitals so that one of the five also tests the case of the extension.
  const char* const formats[][2] = {
      {"wav", "WAV"}, {"flac", "FLAC"}, {"MP3", "MP3"}, {"ogg", "OGG"}, {"m4a", "M4A"}};
  const std::string elsewhere = scratch_.path() + "/elsewhere";
  std::filesystem::create_directories(elsewhere);
  std::filesystem::create_directories(music());
  std::filesystem::create_directory_symlink(elsewhere, music() + "/Atalho.ogg");
  std::map<std::string, Stamp> made;
  for (int n = 0; n < 150; ++n) {
    // 5 and 13 share no factor, so the formats are mixed within the numbered folders. For n = 27
    // the file is "/Pasta 1/faixa 27.MP3", 28 bytes long.
    const char* const* format = formats[n % 5];
    std::string folder = music() + "/Pasta " + std::to_string(n % 13);
    std::string written = folder;
    // `folder` is where the store should see the file and `written` is where it really is. They
    // differ for n from 10 to 19, which are written to the link's target but expected under the
    // link's own path.
    if (n < 10) {
      folder = written = music() + "/Ao vivo.mp3";
    } else if (n < 20) {
      folder = music() + "/Atalho.ogg";
      written = elsewhere;
    }
    const std::string name = "/faixa " + std::to_string(n) + "." + format[0];
    test::MakeFile(written + name, std::string(n + 1, 'x'));
    // The access time is left alone. The odd 7 nanoseconds show up any rounding: for n = 2 the
    // fraction is 2007 ns, which would become 2000 if only microseconds were kept.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {1700000000 + n, 1000 * n + 7}};
    ASSERT_EQ(utimensat(AT_FDCWD, (written + name).c_str(), times, 0), 0);
    // The LL makes the sum 64 bits wide before it is multiplied by 1000000000; as a plain int it
    // would overflow. For n = 2 the result is 1700000002000002007.
    made[folder + name] = {format[1], n + 1, (1700000000LL + n) * 1000000000 + 1000 * n + 7};
  }
  addFolder(music());
  EXPECT_EQ(scan().summary.Added, 150);

  CollectionStore store(database());
  std::map<std::string, Stamp> stored;
  for (const CollectionTrack& track : store.Query({"", CollectionColumn::File, false}))
    stored[track.Path] = {track.Format, track.Size, track.ModifiedNs};
  // With equal sizes and each made path found below, the stored set can hold no extra path either.
  ASSERT_EQ(stored.size(), made.size());
  for (const auto& [path, stamp] : made) {
    ASSERT_EQ(stored.count(path), 1u) << path;
    EXPECT_EQ(stored[path].format, stamp.format) << path;
    EXPECT_EQ(stored[path].size, stamp.size) << path;
    EXPECT_EQ(stored[path].modifiedNs, stamp.modifiedNs) << path;
  }
  // Nothing changed between the scans, so none may count as updated, although none of these files
  // holds a real stream. A size or time stored even slightly wrong would show here.
  EXPECT_EQ(scan().summary.Updated, 0);
}

TEST_F(CollectionScanTest, AnUnreadableFolderIsToldOnceAndSkippedAndItsTracksAreKept) {
  MakeTrack(music() + "/open/a.wav");
  MakeTrack(music() + "/closed/b.wav");
  MakeTrack(music() + "/closed/inner/c.wav");
  addFolder(music());
  scan();
  // Made after the first scan, so that it would turn up in the collection if the closed folder
  // were read after all.
  MakeTrack(music() + "/closed/d.wav");
  // The scan below runs as an ordinary user, who must be able to pass through each folder on the
  // way. Opening these up leaves "closed" as the one folder that stops it.
  std::filesystem::permissions(scratch_.path(), std::filesystem::perms::all);
  std::filesystem::permissions(music(), std::filesystem::perms::all);
  std::filesystem::permissions(music() + "/open", std::filesystem::perms::all);
  std::filesystem::permissions(music() + "/closed", std::filesystem::perms::none);
  std::vector<std::string> notices;
  {
    // Opened before: only the folders are judged as an ordinary user's.
    CollectionStore store(database());
    ScanListener listener;
    listener.OnNotice = [&](const std::string& notice) { notices.push_back(notice); };
    const std::atomic<bool> cancel{false};
    // Declared last in the block, so it is destroyed first: the test has its own rights back
    // before the store closes and before the permissions are restored below.
    const test::AsOrdinaryUser ordinary;
    EXPECT_EQ(ScanCollection(store, cancel, listener).Removed, 0);
  }
  // The folder must be readable again before the scratch tree can be cleared away.
  std::filesystem::permissions(music() + "/closed", std::filesystem::perms::all);
  // What the folder held is not known: its tracks stay, and nothing new is taken from it.
  EXPECT_EQ(paths(),
            (std::vector<std::string>{"/closed/b.wav", "/closed/inner/c.wav", "/open/a.wav"}));
  // One notice for the folder itself. "closed/inner" is not reported as well, since the walk never
  // gets to it.
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find(music() + "/closed"), std::string::npos) << notices[0];
}

TEST_F(CollectionScanTest, ReadsTagsAndKeepsABrokenFileWithItsReason) {
  MakeTrack(music() + "/tagged.wav", "Canção");
  test::MakeFile(music() + "/broken.flac", "this is no FLAC stream at all");
  addFolder(music());
  const Scan result = scan();
  // A file that cannot be read still counts as added. It stays in the collection with ReadFailure
  // set and is told in a notice.
  EXPECT_EQ(result.summary.Added, 2);
  CollectionStore store(database());
  const std::optional<CollectionTrack> tagged = store.Track(music() + "/tagged.wav");
  ASSERT_TRUE(tagged.has_value());
  EXPECT_EQ(tagged->Title, "Canção");
  EXPECT_EQ(tagged->Artist, "Artista");
  EXPECT_EQ(tagged->DurationMs, 20);
  EXPECT_TRUE(tagged->ReadFailure.empty());
  const std::optional<CollectionTrack> broken = store.Track(music() + "/broken.flac");
  ASSERT_TRUE(broken.has_value());
  EXPECT_FALSE(broken->ReadFailure.empty());
  ASSERT_EQ(result.notices.size(), 1u);
  EXPECT_NE(result.notices[0].find("broken.flac"), std::string::npos);
}

TEST_F(CollectionScanTest, ARescanReadsOnlyWhatChangedAndDropsWhatWasRemoved) {
  for (const char* name : {"/same.wav", "/changed.wav", "/removed.wav", "/retagged.wav"})
    MakeTrack(music() + name, "Antes");
  addFolder(music());
  scan();

  // Same size and time: not opened again, so its new tag is not seen.
  struct stat before {};
  // Taken before the file is rewritten, because both its old times and the later time for
  // "/retagged.wav" are derived from it.
  ASSERT_EQ(stat((music() + "/same.wav").c_str(), &before), 0);
  // "Agora" has as many letters as "Antes", so the rewritten file keeps its size. With its time
  // put back as well, the scan has nothing to tell the two apart by.
  MakeTrack(music() + "/same.wav", "Agora");
  KeepModifiedTime(music() + "/same.wav", before);
  // The longer title changes the size of the file, so the change is seen even if both writes fall
  // on the same time stamp.
  MakeTrack(music() + "/changed.wav", "Depois, mais longo");
  MakeTrack(music() + "/retagged.wav", "Novo");
  struct timespec later[2] = {{0, UTIME_OMIT}, {before.st_mtim.tv_sec + 10, 0}};
  // Sets the time ten seconds ahead of the first file's, so the change does not depend on how fast
  // the test runs or how fine the file system's clock is.
  ASSERT_EQ(utimensat(AT_FDCWD, (music() + "/retagged.wav").c_str(), later, 0), 0);
  std::filesystem::remove(music() + "/removed.wav");
  MakeTrack(music() + "/new.wav");

  const Scan rescan = scan();
  // The four are same, changed, retagged and new. One was added, two were updated and one was
  // removed, while "/same.wav" appears in none of the three counts.
  EXPECT_EQ(rescan.summary.Tracks, 4);
  EXPECT_EQ(rescan.summary.Added, 1);
  EXPECT_EQ(rescan.summary.Updated, 2);
  EXPECT_EQ(rescan.summary.Removed, 1);
  CollectionStore store(database());
  EXPECT_EQ(store.Track(music() + "/same.wav")->Title, "Antes");
  EXPECT_EQ(store.Track(music() + "/changed.wav")->Title, "Depois, mais longo");
  EXPECT_EQ(store.Track(music() + "/retagged.wav")->Title, "Novo");
  EXPECT_FALSE(store.Track(music() + "/removed.wav").has_value());
}

TEST_F(CollectionScanTest, TracksOfAFolderWhoseDriveIsGoneAreKept) {
  // The collection's folder is reached through a link, as a drive's mount point is: first a
  // folder in memory, then an empty folder on another file system (the drive unplugged, its
  // mount point left), then nothing at all.
  const std::string drive = scratch_.path() + "/drive";
  MakeTrack(music() + "/a.wav");
  MakeTrack(music() + "/b.wav");
  std::filesystem::create_directory_symlink(music(), drive);
  addFolder(drive);
  EXPECT_EQ(scan().summary.Tracks, 2);

  test::ScratchTree emptyMountPoint;
  struct stat memory {};
  struct stat other {};
  ASSERT_EQ(stat(music().c_str(), &memory), 0);
  // mkdtemp replaces the six X's in place, so the string must be writable and must end with them.
  // Afterwards it holds the path of the new, empty folder.
  std::string elsewhere = std::filesystem::temp_directory_path().string() + "/turnova-mount.XXXXXX";
  ASSERT_NE(mkdtemp(elsewhere.data()), nullptr);
  ASSERT_EQ(stat(elsewhere.c_str(), &other), 0);
  // Removing a symbolic link takes away the link and not its target, so the two tracks in music()
  // stay on disk throughout.
  std::filesystem::remove(drive);
  std::filesystem::create_directory_symlink(elsewhere, drive);
  const Scan unplugged = scan();
  std::filesystem::remove(drive);
  const Scan gone = scan();
  std::filesystem::remove(elsewhere);

  // Whether the temporary folder is on another device depends on the machine. The unplugged scan
  // is checked only when it is, since the different device is what sets an empty mount point apart
  // from a folder that was emptied.
  if (memory.st_dev != other.st_dev) {
    EXPECT_EQ(unplugged.summary.Removed, 0);
    EXPECT_EQ(unplugged.summary.Tracks, 2);
    EXPECT_EQ(unplugged.notices.size(), 1u);
  }
  EXPECT_EQ(gone.summary.Removed, 0);
  EXPECT_EQ(gone.summary.Tracks, 2);
  ASSERT_EQ(gone.notices.size(), 1u);
  EXPECT_NE(gone.notices[0].find("não está disponível"), std::string::npos);
}

TEST_F(CollectionScanTest, AFullDiskStopsTheScanAndLeavesTheCollectionUsable) {
  // Puts a hundred files in each folder: k = 250 gives "/2/faixa com um nome longo 250.wav". The
  // long names make each track take more room in the database.
  const auto makeTracks = [&](int from, int to) {
    for (int k = from; k < to; ++k)
      MakeTrack(music() + "/" + std::to_string(k / 100) + "/faixa com um nome longo " +
                std::to_string(k) + ".wav");
  };
  makeTracks(0, 100);
  addFolder(music());
  ASSERT_EQ(scan().summary.Tracks, 100);
  makeTracks(100, 1500);
  ScanSummary summary;
  {
    // The page limit set below belongs to this connection and is not stored in the file, so the
    // scan has to run on this same store. The later scan() opens its own connection and is free of
    // it.
    CollectionStore store(database());
    // SQLite answers as on a full disk once the file would grow past this many pages: a few
    // more than it has, far fewer than the rest of the tracks need.
    sqlite3_stmt* pages = nullptr;
    sqlite3_prepare_v2(store.Connection(), "PRAGMA page_count", -1, &pages, nullptr);
    sqlite3_step(pages);
    const int now = sqlite3_column_int(pages, 0);
    // The statement is finalized before the limit is changed, so no read is left open on the
    // connection when the scan begins to write.
    sqlite3_finalize(pages);
    const std::string limit = "PRAGMA max_page_count = " + std::to_string(now + 8);
    ASSERT_EQ(sqlite3_exec(store.Connection(), limit.c_str(), nullptr, nullptr, nullptr),
              SQLITE_OK);
    const std::atomic<bool> cancel{false};
    summary = ScanCollection(store, cancel, {});
  }
  EXPECT_EQ(summary.Failure,
            "O disco da coleção está cheio: a leitura parou. O que já foi lido continua na "
            "coleção.");
  // How many tracks fit in the spare pages is not fixed, so only the bounds are checked: the first
  // hundred must survive, and not all 1500 can be in.
  EXPECT_GE(summary.Tracks, 100);
  EXPECT_LT(summary.Tracks, 1500);

  CollectionStore store(database());
  EXPECT_TRUE(store.Notice().empty());
  // The count reported by the stopped scan must match what is stored, so tracks whose writing
  // failed are not counted.
  EXPECT_EQ(store.TrackCount(), summary.Tracks);
  // Each file name holds "faixa", so the search must find as many tracks as the table holds. This
  // shows that the search did not fall out of step when the disk filled up.
  EXPECT_EQ(store.Query({"faixa", CollectionColumn::File, false}).size(),
            static_cast<std::size_t>(summary.Tracks));
  const Scan rest = scan();
  EXPECT_EQ(rest.summary.Tracks, 1500);
  // The next scan adds just the missing ones. Had the first stopped at 160 tracks, this one would
  // add 1340.
  EXPECT_EQ(rest.summary.Added, 1500 - summary.Tracks);
}

TEST_F(CollectionScanTest, TheBackgroundScanReportsOnTheMainThreadAndFinishesLast) {
  MakeTrack(music() + "/a.wav");
  MakeTrack(music() + "/b.wav");
  addFolder(music());
  // This folder is never made, so the scan has a notice to give as well as progress.
  addFolder(scratch_.path() + "/unplugged");
  VirtualScheduler scheduler;
  std::vector<std::string> events;
  CollectionScanEvents handlers;
  handlers.OnProgress = [&](const ScanProgress& p) { events.push_back(ScanProgressText(p)); };
  handlers.OnNotice = [&](const std::string&) { events.push_back("notice"); };
  handlers.OnFinished = [&](const ScanSummary& s) {
    events.push_back("finished " + std::to_string(s.Added));
  };
  CollectionScan background(scheduler, handlers);
  background.Start(database());
  EXPECT_TRUE(background.Running());
  // Waits for the worker thread, but its reports stay queued until the scheduler runs, so `events`
  // must still be empty after it.
  background.WaitForWorker();
  EXPECT_TRUE(events.empty());
  // Virtual time moves on by one delivery interval, enough to hand over everything that is
  // waiting, with the finish last.
  scheduler.advance(CollectionScan::kDeliveryIntervalMs);
  EXPECT_EQ(events, (std::vector<std::string>{"notice", "Lendo 2 de 2", "finished 2"}));
  EXPECT_FALSE(background.Running());
}

TEST_F(CollectionScanTest, TheTrackCountTakesInWhatAnotherConnectionWroteDuringTheScan) {
  MakeTrack(music() + "/a.wav");
  MakeTrack(music() + "/b.wav");
  addFolder(music());
  scan();
  CollectionStore store(database());
  CollectionStore other(database());
  // Once the walk is done and the stored tracks were read, another connection adds a track
  // outside the scanned folders.
  bool written = false;
  ScanListener listener;
  listener.OnProgress = [&](const ScanProgress& progress) {
    // Acts once, on a report that has reached its total. A report of 0 of 0 also passes Done <
    // Total, so it is excluded separately; otherwise the track could be written too early.
    if (written || progress.Done < progress.Total || progress.Total == 0) return;
    CollectionTrack track;
    track.Path = scratch_.path() + "/elsewhere/c.wav";
    track.Format = "WAV";
    // SQLite allows one writer at a time, so this succeeds only if the scan holds no write
    // transaction while it reports progress.
    other.PutTrack(track);
    written = true;
  };
  const std::atomic<bool> cancel{false};
  const ScanSummary summary = ScanCollection(store, cancel, listener);
  EXPECT_TRUE(written);
  EXPECT_EQ(summary.Added + summary.Updated + summary.Removed, 0);
  // Two scanned tracks and the one from the other connection. Adding the scan's own changes to the
  // count it started with would give 2.
  EXPECT_EQ(summary.Tracks, 3);
}

TEST_F(CollectionScanTest, TheBackgroundScanKeepsItsCollectionOpenAndSeesWhatChangedBetweenScans) {
  MakeTrack(music() + "/a.wav");
  addFolder(music());
  VirtualScheduler scheduler;
  std::vector<std::string> finished;
  CollectionScanEvents handlers;
  handlers.OnFinished = [&](const ScanSummary& s) {
    finished.push_back(std::to_string(s.Tracks) + " " + std::to_string(s.Added) + " " +
                       std::to_string(s.Removed));
  };
  CollectionScan background(scheduler, handlers);
  // Start, wait, then advance: each step needs the one before it, and OnFinished is called in the
  // last.
  const auto scanInBackground = [&] {
    background.Start(database());
    background.WaitForWorker();
    scheduler.advance(CollectionScan::kDeliveryIntervalMs);
  };
  scanInBackground();
  // Between the scans the console's own connection adds a folder and a file goes.
  MakeTrack(scratch_.path() + "/more/m.wav");
  addFolder(scratch_.path() + "/more");
  // music() is now empty but still the same folder as before, so its track counts as removed and
  // is not kept as on a missing drive.
  std::filesystem::remove(music() + "/a.wav");
  scanInBackground();
  scanInBackground();
  // Tracks, added, removed. The second scan gains m.wav and loses a.wav, so the total stays at 1;
  // the third finds nothing to do.
  EXPECT_EQ(finished, (std::vector<std::string>{"1 1 0", "1 1 1", "1 0 0"}));
}

TEST_F(CollectionScanTest, ACancelledScanSaysSoAndTakesNothingMore) {
  MakeTrack(music() + "/a.wav");
  addFolder(music());
  CollectionStore store(database());
  // Set before the scan begins, so there is no race over how far it gets: not even the one waiting
  // file may be taken.
  const std::atomic<bool> cancel{true};
  const ScanSummary summary = ScanCollection(store, cancel, {});
  EXPECT_TRUE(summary.Cancelled);
  EXPECT_EQ(summary.Added, 0);
  EXPECT_EQ(store.TrackCount(), 0);
}

}  // namespace
}  // namespace turnova
