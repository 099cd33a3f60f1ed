/*
 * Feeds single MIDI messages to a ControlInput, made from a binding and the kind of its action,
 * and checks the event that read gives: steps for a relative action, a fraction from 0 to 1 for a
 * continuous one, its mere presence for a button. An input remembers earlier messages, so the
 * order of the reads within a test matters. SoftTakeover is tested apart from it: accept is asked
 * with the knob's place and the control's, and taken tells it the value the control was given.
 */
#include <gtest/gtest.h>

#include "controllers/control_input.h"

namespace turnova {
namespace {

// Leaves lsb at its default; the test of a fourteen-bit control sets it itself.
InputBinding binding(std::uint8_t status, std::uint8_t data1, const char* action,
                     Encoding encoding = Encoding::Absolute) {
  InputBinding b;
  b.status = status;
  b.data1 = data1;
  b.action = action;
  b.encoding = encoding;
  return b;
}

// Gives 0 both for an event of zero steps and for no event, so a case that expects 0 accepts
// either.
int stepsOf(const std::optional<ControlEvent>& event) {
  return event && std::holds_alternative<Steps>(*event) ? std::get<Steps>(*event).count : 0;
}

// The fallback of -1 lies outside 0 to 1, so a missing event or one of another kind cannot pass
// for a position.
double fractionOf(const std::optional<ControlEvent>& event) {
  return event && std::holds_alternative<Position>(*event) ? std::get<Position>(*event).fraction
                                                           : -1;
}

struct RelativeCase {
  Encoding encoding;
  std::uint8_t value;
  int steps;
};

class RelativeEncodings : public testing::TestWithParam<RelativeCase> {};

TEST_P(RelativeEncodings, GiveTheStepsTheirValueMeans) {
  ControlInput input(binding(0xB0, 20, "deckA.jog", GetParam().encoding), ActionKind::Relative);
  EXPECT_EQ(stepsOf(input.read({0xB0, 20, GetParam().value})), GetParam().steps);
}

// The signed encoding is seven-bit two's complement: 127 means 127 - 128 = -1, and 64 means 64 -
// 128 = -64. The offset encoding counts from 64: 65 gives 1, 63 gives -1 and 0 gives -64.
INSTANTIATE_TEST_SUITE_P(Values, RelativeEncodings,
                         testing::Values(RelativeCase{Encoding::RelativeSigned, 1, 1},
                                         RelativeCase{Encoding::RelativeSigned, 5, 5},
                                         RelativeCase{Encoding::RelativeSigned, 127, -1},
                                         RelativeCase{Encoding::RelativeSigned, 64, -64},
                                         RelativeCase{Encoding::RelativeSigned, 0, 0},
                                         RelativeCase{Encoding::RelativeOffset, 65, 1},
                                         RelativeCase{Encoding::RelativeOffset, 63, -1},
                                         RelativeCase{Encoding::RelativeOffset, 64, 0},
                                         RelativeCase{Encoding::RelativeOffset, 0, -64}));

// The first value has nothing to be compared with, so it only sets the reference. After that each
// step count is the difference from the value before: 63 - 60 = 3, then 61 - 63 = -2.
TEST(ControlInput, AbsoluteKnobOnARelativeActionStepsByHowFarItTurned) {
  ControlInput input(binding(0xB0, 20, "catalog.scroll"), ActionKind::Relative);
  EXPECT_EQ(stepsOf(input.read({0xB0, 20, 60})), 0);
  EXPECT_EQ(stepsOf(input.read({0xB0, 20, 63})), 3);
  EXPECT_EQ(stepsOf(input.read({0xB0, 20, 61})), -2);
}

TEST(ControlInput, FourteenBitControlIsReadOnItsLowByte) {
  InputBinding b = binding(0xB0, 1, "crossfader");
  b.lsb = 33;
  ControlInput input(b, ActionKind::Continuous);
  // Until a low byte has come, the high byte alone moves the control.
  EXPECT_DOUBLE_EQ(fractionOf(input.read({0xB0, 1, 127})), 1.0);
  // The low byte joins the high byte already held: (127 << 7) + 127 = 16383, the full range.
  EXPECT_DOUBLE_EQ(fractionOf(input.read({0xB0, 33, 127})), 1.0);
  // From then on the high byte waits for its low byte.
  EXPECT_FALSE(input.read({0xB0, 1, 64}).has_value());
  EXPECT_DOUBLE_EQ(fractionOf(input.read({0xB0, 33, 0})), (64 << 7) / 16383.0);
  // A low byte alone is enough to move the control, as the high byte of 64 is still held: 8192
  // becomes 8193.
  EXPECT_DOUBLE_EQ(fractionOf(input.read({0xB0, 33, 1})), ((64 << 7) + 1) / 16383.0);
}

TEST(ControlInput, PitchBendIsFourteenBits) {
  ControlInput input(binding(0xE1, 0, "deckB.frequency"), ActionKind::Continuous);
  // A pitch bend is matched by its status alone, channel included, because both data bytes carry
  // the value.
  EXPECT_TRUE(matches(input.binding(), {0xE1, 5, 6}));
  EXPECT_FALSE(matches(input.binding(), {0xE0, 5, 6}));
  EXPECT_DOUBLE_EQ(fractionOf(input.read({0xE1, 0x7F, 0x7F})), 1.0);
  // The low seven bits come first in a pitch bend, so 0 and 0x40 make 0x40 << 7 = 8192, just over
  // the middle.
  EXPECT_DOUBLE_EQ(fractionOf(input.read({0xE1, 0, 0x40})), 8192 / 16383.0);
}

// A note's release has a status of its own, 0x80, which does not match the binding. A control
// change uses 0xB0 for both press and release, so there the value 0 has to be read as the release.
TEST(ControlInput, ButtonIsPressedByItsNoteOnAndNotByItsRelease) {
  ControlInput note(binding(0x90, 11, "deckA.play"), ActionKind::Button);
  EXPECT_TRUE(note.read({0x90, 11, 100}).has_value());
  EXPECT_FALSE(matches(note.binding(), {0x80, 11, 0}));
  ControlInput change(binding(0xB0, 11, "deckA.play"), ActionKind::Button);
  EXPECT_TRUE(change.read({0xB0, 11, 127}).has_value());
  EXPECT_FALSE(change.read({0xB0, 11, 0}).has_value());
}

TEST(SoftTakeover, AKnobAwayFromTheControlWaitsUntilItReachesIt) {
  SoftTakeover takeover;
  const double control = 0.5;
  EXPECT_FALSE(takeover.accept(0.1, control));
  EXPECT_FALSE(takeover.accept(0.3, control));
  // 0.49 is near enough to 0.5 to count as reaching it, where 0.3 was not.
  EXPECT_TRUE(takeover.accept(0.49, control));
  takeover.taken(0.49);
  // The control still stands where the knob put it, so even a leap to 0.9 is accepted.
  EXPECT_TRUE(takeover.accept(0.9, 0.49));
}

// Neither value is near 0.5, but 0.2 and 0.7 lie on either side of it. Without this rule a knob
// turned fast, whose messages skip the values between, would never take hold.
TEST(SoftTakeover, AKnobThatJumpsPastTheControlTakesIt) {
  SoftTakeover takeover;
  EXPECT_FALSE(takeover.accept(0.2, 0.5));
  EXPECT_TRUE(takeover.accept(0.7, 0.5));
}

TEST(SoftTakeover, TheControlMovedElsewhereLetsGoOfTheKnob) {
  SoftTakeover takeover;
  EXPECT_TRUE(takeover.accept(0.5, 0.5));
  takeover.taken(0.5);
  // The mouse moves the control to 0.9; the knob at 0.51 no longer drives it.
  EXPECT_FALSE(takeover.accept(0.51, 0.9));
  // The knob takes the control again by the same rule as at the start, here by coming within 0.01
  // of it.
  EXPECT_TRUE(takeover.accept(0.89, 0.9));
}

}  // namespace
}  // namespace turnova
