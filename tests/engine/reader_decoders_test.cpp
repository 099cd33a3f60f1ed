/*
 * Switches the decoders on, off, off again and back on, checking their availability after each
 * step; they stay on at the end.
 */
#include <gtest/gtest.h>

#include "engine/audioio.h"

namespace turnova {
namespace {

TEST(Decoders, AvailableOnlyBetweenInitializeAndRelease) {
  InitializeDecoders();
  EXPECT_TRUE(DecodersAvailable());
  ReleaseDecoders();
  EXPECT_FALSE(DecodersAvailable());
  ReleaseDecoders();  // a second release is harmless
  EXPECT_FALSE(DecodersAvailable());
  InitializeDecoders();
  EXPECT_TRUE(DecodersAvailable());
}

}  // namespace
}  // namespace turnova
