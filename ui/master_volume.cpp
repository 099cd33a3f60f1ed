#include "ui/master_volume.h"

#include <algorithm>
#include <array>

namespace turnova {
namespace {

constexpr int kLoudest = 15;
constexpr int kCentre = kCentredBalance;

// The share of the level kept on the side a balance position turns down, in hundredths.
int balanceShare(int balance) {
  constexpr std::array<int, 12> kShares = {100, 12, 20, 40, 60, 80, 100, 80, 60, 40, 20, 12};
  return balance >= 1 && balance <= 11 ? kShares[static_cast<std::size_t>(balance)] : 100;
}

// How far apart two volumes are: the squares of the sides' differences, so that a line without
// balance comes nearest at the level between its sides.
std::int64_t distance(std::uint32_t a, std::uint32_t b) {
  const auto side = [](std::uint32_t x, std::uint32_t y) {
    const std::int64_t difference = static_cast<std::int64_t>(x) - static_cast<std::int64_t>(y);
    return difference * difference;
  };
  return side(a & 0xFFFF, b & 0xFFFF) + side(a >> 16, b >> 16);
}

}  // namespace

std::uint32_t balanced_volume(int level, int balance) {
  int left = level;
  int right = level;
  if (balance < kCentre) right = level * balanceShare(balance) / 100;
  if (balance > kCentre) left = level * balanceShare(balance) / 100;
  left = std::max(left, 1);
  right = std::max(right, 1);
  // Both sides at the lowest level silence the line.
  if (left == 1 && right == 1) return 0;
  return static_cast<std::uint32_t>(left * 4096 - 1) |
         (static_cast<std::uint32_t>(right * 4096 - 1) << 16);
}

LineSetting line_setting(std::uint32_t volume, std::optional<int> balance) {
  // The positions in the order they win a tie: the present one, then outwards from the centre.
  constexpr std::array<int, 11> kFromCentre = {6, 5, 7, 4, 8, 3, 9, 2, 10, 1, 11};
  const int present = balance.value_or(kCentre);
  LineSetting best{0, present};
  std::int64_t nearest = distance(balanced_volume(best.level, best.balance), volume);
  const auto consider = [&](int level, int position) {
    const std::int64_t d = distance(balanced_volume(level, position), volume);
    if (d < nearest) {
      nearest = d;
      best = {level, position};
    }
  };
  for (int level = 0; level <= kLoudest; ++level) {
    consider(level, present);
    if (!balance) continue;
    for (const int position : kFromCentre) consider(level, position);
  }
  return best;
}

}  // namespace turnova
