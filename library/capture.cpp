/*
 * Fills the catalog with the matching files of one directory or of a drive's upper levels.
 * capture_drive first gathers paths through the directory list, then gives each to procura_files;
 * capture_directory scans just the list's current directory. The caller's `Count` is the number of
 * the last entry filled and carries over from scan to scan. Meeting a limit sets a flag in the
 * Capture and ends the work early; the flags are not reset here, so one already set on entry stops
 * the loops that test it.
 */
#include "library/capture.h"

#include <vector>

#include "library/blanks.h"
#include "library/directory_reading.h"

namespace turnova {
namespace {

void progress(const Capture& capture, int position, int maximum) {
  if (capture.events.OnProgress) capture.events.OnProgress(position, maximum);
}

}  // namespace

std::string capture_mask(bool wav, bool mp3, bool clips) {
  if (clips) return "*.avi;*.mpg";
  std::string mask;
  if (wav) mask += ";*.wav";
  if (mp3) mask += ";*.Mp3";
  return mask;
}

void procura_files(Capture& capture, std::int32_t& Count, const std::string& Mask,
                   const std::string& Directory) {
  // The list's own directory is plain already. A given one is made plain, which drops the "/" that
  // capture_drive adds: "/mnt/a/" is stored as "/mnt/a".
  const std::string directory =
      Directory.empty() ? capture.directories.Directory() : plain_directory(Directory);
  capture.files.Show(directory, trim_blanks(Mask));
  if (!capture.files.Error().empty() && capture.events.OnSkipped)
    capture.events.OnSkipped(directory, capture.files.Error());
  for (const std::string& name : capture.files.Names()) {
    // Tested before counting up, so entry 10000 is still filled and the flag is set only when one
    // more file turns up; exactly 10000 files leave it false.
    if (Count >= kCatalogCapacity) {
      capture.catalogFull = true;
      return;
    }
    ++Count;
    CatalogEntry& entry = capture.catalog[Count];
    entry.Counter = std::to_string(Count);
    entry.Folder = directory;
    entry.DisplayName = name;
    entry.Address = catalog_address(directory, name);
  }
}

void capture_drive(Capture& capture, const std::string& root, const std::string& mask,
                   std::int32_t& Count) {
  DirectoryList& list = capture.directories;
  list.SetDrive(root);
  list.SetDirectory(root);
  const std::string drive = list.Directory();
  std::vector<std::string> topLevel;
  // Copied out first, because each SetDirectory below rebuilds the list. Item 0, the root itself,
  // is skipped here and heads `scanList` instead.
  for (int k = 1; k < list.Count(); ++k) topLevel.push_back(list.Path(k));
  const int total = static_cast<int>(topLevel.size());

  std::vector<std::string> scanList{drive};
  progress(capture, 0, total);
  for (int k = 1; k <= total && !capture.scanListFull; ++k) {
    list.SetDirectory(topLevel[static_cast<std::size_t>(k - 1)]);
    // Begins at the current directory's own item, so "/mnt" is added first and "/mnt/a" after it,
    // while the root above is not added again.
    for (int item = list.DirectoryIndex(); item < list.Count(); ++item) {
      if (scanList.size() >= static_cast<std::size_t>(kCatalogCapacity)) {
        capture.scanListFull = true;
        break;
      }
      scanList.push_back(list.Path(item));
    }
    progress(capture, k, total);
  }

  const int scans = static_cast<int>(scanList.size());
  // The gauge starts over: the first run counted top-level directories, this one counts
  // directories to scan.
  progress(capture, 0, scans);
  for (int k = 1; k <= scans && !capture.catalogFull; ++k) {
    progress(capture, k, scans);
    procura_files(capture, Count, mask, scanList[static_cast<std::size_t>(k - 1)] + "/");
  }
}

void capture_directory(Capture& capture, const std::string& directory, const std::string& mask,
                       std::int32_t& Count) {
  // The empty name passed below makes procura_files use the directory set here. An empty
  // `directory` changes nothing in the list, so its present directory is scanned.
  capture.directories.SetDirectory(directory);
  procura_files(capture, Count, mask, {});
}

}  // namespace turnova
