#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace turnova {

// How many files one capture can hold; a capture stops adding there.
constexpr int kCatalogCapacity = 10000;

// One captured file.
struct CatalogEntry {
  // The entry's number as plain decimal text (1, 2, 3 ...).
  std::string Counter;
  // The directory the file was listed in; only the root "/" ends in "/".
  std::string Folder;
  // The file name with its extension, without directory.
  std::string DisplayName;
  // The full path.
  std::string Address;
};

// The full path of `name` listed in `folder`: one "/" between them, none doubled after "/".
std::string catalog_address(const std::string& folder, const std::string& name);

// Whether the file at `address` plays as a video clip: its last three characters are "avi" or
// "mpg", in any case.
bool is_clip_address(const std::string& address);

// The entries of the last capture, numbered 1 to kCatalogCapacity.
class Catalog {
 public:
  Catalog() : entries_(kCatalogCapacity) {}

  // Entry `number`, 1 to kCatalogCapacity; std::out_of_range otherwise.
  CatalogEntry& operator[](int number) { return entries_.at(index(number)); }
  const CatalogEntry& operator[](int number) const { return entries_.at(index(number)); }

  // Empties every field of the entries `start` to `end`, both included and clamped to the
  // catalog; nothing when `end` is below `start`.
  void Clear(std::uint16_t start, std::uint16_t end);

 private:
  static std::size_t index(int number) { return static_cast<std::size_t>(number - 1); }

  std::vector<CatalogEntry> entries_;
};

}  // namespace turnova
