/*
 * Joins folder and name into an address, tells clips by the address's last characters and empties
 * catalog entries by number.
 */
#include "library/catalog.h"

#include <algorithm>
#include <cctype>

namespace turnova {

std::string catalog_address(const std::string& folder, const std::string& name) {
  std::string address = folder;
  if (address.empty() || address.back() != '/') address += '/';
  address += name;
  return address;
}

bool is_clip_address(const std::string& address) {
  // An address shorter than 3 characters is taken whole; the subtraction would otherwise wrap
  // below zero.
  std::string last = address.substr(address.size() - std::min<std::size_t>(address.size(), 3));
  for (char& c : last) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return last == "AVI" || last == "MPG";
}

void Catalog::Clear(std::uint16_t start, std::uint16_t end) {
  // Clamped because operator[] throws outside 1 to 10000: 0 to 65535 clears the whole catalog.
  const int first = std::max<int>(start, 1);
  const int last = std::min<int>(end, kCatalogCapacity);
  for (int number = first; number <= last; ++number) (*this)[number] = CatalogEntry{};
}

}  // namespace turnova
