/*
 * Joins a folder and a file name into one address and blanks a range of the numbered catalog
 * slots.
 */
#include "ui/library/catalog.h"

#include <algorithm>

namespace turnova {

std::string catalog_address(const std::string& folder, const std::string& name) {
  std::string address = folder;
  if (address.empty() || address.back() != '/') address += '/';
  address += name;
  return address;
}

void Catalog::Clear(std::uint16_t start, std::uint16_t end) {
  const int first = std::max<int>(start, 1);
  // `end` is included; a start past it clears nothing.
  const int last = std::min<int>(end, kCatalogCapacity);
  for (int number = first; number <= last; ++number) (*this)[number] = CatalogEntry{};
}

}  // namespace turnova
